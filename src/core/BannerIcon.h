// The game's icon in a ROM's banner: 32 × 32 pixels of 4 bits in 8 × 8
// tiles, 4 × 4 tiles row by row, each tile's pixels row by row with the low
// nibble the left pixel; a palette of 16 BGR555 colours whose colour 0 is
// transparent. The banner copy that titles are read from holds it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

class TNDSRom;

constexpr int kIconSide = 32;
constexpr size_t kIconBitmap = 0x20;    // in the banner, 512 bytes
constexpr size_t kIconPalette = 0x220;  // in the banner, 32 bytes

// The icon as the banner stores it: a twelfth of its decoded size, so that
// a batch's record can keep one for every file.
struct TBannerIcon {
  std::array<uint8_t, 512> bitmap;
  std::array<uint8_t, 32> palette;
};

// 0xAARRGGBB, row by row from the top left; transparent pixels are 0, all
// others opaque.
using TIconPixels = std::array<uint32_t, kIconSide * kIconSide>;
TIconPixels DecodeBannerIcon(const TBannerIcon& icon);

// The icon of the ROM's banner (the one copy of it the ROM reads); null for
// a file without a banner or that is no ROM image by its header.
std::shared_ptr<const TBannerIcon> GetBannerIcon(const TNDSRom& rom);
