#include "core/BannerIcon.h"

#include <algorithm>

#include "core/NDSRom.h"

namespace {

// Five bits to eight, so that 31 is full 255.
uint32_t Widen(uint32_t five) {
  return five << 3 | five >> 2;
}

}  // namespace

TIconPixels DecodeBannerIcon(const TBannerIcon& icon) {
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) {
    const uint32_t c = icon.palette[2 * i] | uint32_t{icon.palette[2 * i + 1]} << 8;
    colours[i] = i == 0 ? 0
                        : 0xFF000000 | Widen(c & 31) << 16 | Widen((c >> 5) & 31) << 8 |
                              Widen((c >> 10) & 31);
  }
  TIconPixels pixels{};
  for (int tile = 0; tile < 16; ++tile)
    for (int row = 0; row < 8; ++row)
      for (int pair = 0; pair < 4; ++pair) {
        const uint8_t b = icon.bitmap[tile * 32 + row * 4 + pair];
        const int x = (tile % 4) * 8 + pair * 2, y = (tile / 4) * 8 + row;
        pixels[y * kIconSide + x] = colours[b & 15];
        pixels[y * kIconSide + x + 1] = colours[b >> 4];
      }
  return pixels;
}

std::shared_ptr<const TBannerIcon> GetBannerIcon(const TNDSRom& rom) {
  if (!rom.HasBanner() || !rom.IsRomImage()) return nullptr;
  TRomBanner banner;
  rom.GetBanner(banner);
  auto icon = std::make_shared<TBannerIcon>();
  std::copy_n(banner.begin() + kIconBitmap, icon->bitmap.size(), icon->bitmap.begin());
  std::copy_n(banner.begin() + kIconPalette, icon->palette.size(), icon->palette.begin());
  return icon;
}
