#include <gtest/gtest.h>

#include "core/BannerIcon.h"
#include "core/NDSRom.h"
#include "support/RomBuilder.h"
#include "support/TestDir.h"

namespace {

// A hand-made icon: in tile t (row by row, four to a row), at the tile's
// row t % 8 and byte t % 4, the low nibble is colour t (the left pixel) and
// the high nibble colour 15 - t. Every other byte is 0, colour 0, which is
// transparent whatever the palette holds there.
TEST(BannerIcon, EachTilePixelAndColourLandsWhereTheBannerPutsIt) {
  const uint16_t palette[16] = {0x7FFF, 0x001F, 0x03E0, 0x7C00, 0x0000, 0xFFFF, 0x4210, 0x0001,
                                0x0421, 0x0010, 0x0200, 0x4000, 0x001E, 0x03C0, 0x7800, 0x7FE0};
  // The same colours as ARGB: five bits widened to eight (31 is 255, 16 is
  // 0x84, 30 is 0xF7, 1 is 0x08), bit 15 ignored, colour 0 see-through.
  const uint32_t argb[16] = {0,          0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF000000, 0xFFFFFFFF,
                             0xFF848484, 0xFF080000, 0xFF080808, 0xFF840000, 0xFF008400, 0xFF000084,
                             0xFFF70000, 0xFF00F700, 0xFF0000F7, 0xFF00FFFF};
  TBannerIcon icon{};
  for (int i = 0; i < 16; ++i) {
    icon.palette[2 * i] = static_cast<uint8_t>(palette[i]);
    icon.palette[2 * i + 1] = static_cast<uint8_t>(palette[i] >> 8);
  }
  for (int t = 0; t < 16; ++t)
    icon.bitmap[t * 32 + (t % 8) * 4 + t % 4] = uint8_t(t | (15 - t) << 4);
  // Where each tile's byte lands: its left pixel.
  const struct {
    int x, y;
  } left[16] = {{0, 0},  {10, 1},  {20, 2},  {30, 3},  {0, 12}, {10, 13}, {20, 14}, {30, 15},
                {0, 16}, {10, 17}, {20, 18}, {30, 19}, {0, 28}, {10, 29}, {20, 30}, {30, 31}};

  const TIconPixels pixels = DecodeBannerIcon(icon);
  TIconPixels expected{};
  for (int t = 0; t < 16; ++t) {
    expected[left[t].y * 32 + left[t].x] = argb[t];
    expected[left[t].y * 32 + left[t].x + 1] = argb[15 - t];
  }
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      EXPECT_EQ(pixels[y * 32 + x], expected[y * 32 + x]) << "(" << x << ", " << y << ")";
}

// The icon comes from the banner the header points at; a file without one,
// or that is no ROM image, has none.
TEST(BannerIcon, ReadFromTheBannerTheHeaderPointsAt) {
  TestDir dir;
  const struct {
    const char* name;
    int32_t bannerOffset;
    bool headerChecksum;
    bool hasIcon;
  } cases[] = {
      {"banner at 0x1000", 0x1000, true, true},
      {"banner at 0x5000", 0x5000, true, true},
      {"no banner", 0, true, false},
      {"banner past the end", 0x9000, true, false},
      {"no ROM image", 0x1000, false, false},
  };
  for (const auto& c : cases) {
    RomLayout layout;
    layout.bannerOffset = c.bannerOffset;
    layout.headerChecksum = c.headerChecksum;
    PaintIcon(layout, [](int x, int y) { return x == 31 && y == 0 ? 3
                                                : y == 31         ? 1
                                                                  : 0; },
              {0, 0x001F, 0, 0x7C00});
    ASSERT_TRUE(WriteRom(dir / "icon.nds", layout));
    const TNDSRom rom(dir / "icon.nds", true);
    const std::shared_ptr<const TBannerIcon> icon = GetBannerIcon(rom);
    ASSERT_EQ(icon != nullptr, c.hasIcon) << c.name;
    if (!icon) continue;
    const TIconPixels pixels = DecodeBannerIcon(*icon);
    EXPECT_EQ(pixels[31], 0xFF0000FFu) << c.name;           // top right: blue
    EXPECT_EQ(pixels[31 * 32 + 5], 0xFFFF0000u) << c.name;  // bottom row: red
    EXPECT_EQ(pixels[16 * 32 + 16], 0u) << c.name;          // elsewhere none
  }
}

}  // namespace
