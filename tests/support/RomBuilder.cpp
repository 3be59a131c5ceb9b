#include "support/RomBuilder.h"
#include "support/TestDir.h"

#include "core/RomLayout.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Lowest byte first: 0x4000 is stored as 00 40 00 00. The caller makes sure that four bytes fit at
// the offset.
void StoreU32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Slots lie 0x100 bytes apart, room for 128 UTF-16 units, and the last one ends at 0x840, the
// banner's size. An unknown language falls into the English slot.
size_t SlotOffset(const std::string& language) {
  if (language == "french") return 0x440;
  if (language == "german") return 0x540;
  if (language == "italian") return 0x640;
  if (language == "spanish") return 0x740;
  return 0x340;
}

}  // namespace

RomLayout TitledRom(const std::u16string& title, const std::string& gameCode, int64_t fileSize) {
  RomLayout s;
  s.titles = {{"english", title}};
  s.gameCode = gameCode;
  s.usedSize = 0x4000;
  s.fileSize = fileSize;
  return s;
}

RomLayout RetailRom(uint32_t usedSize, uint8_t capacityShift) {
  RomLayout s;
  s.usedSize = usedSize;
  s.capacityShift = capacityShift;
  // The 64-bit operand keeps large shifts from overflowing int. Shift 0 gives 131072 bytes, shift
  // 2 gives 524288.
  s.fileSize = int64_t{128 * 1024} << capacityShift;
  s.signature = true;
  return s;
}

std::vector<uint8_t> BuildRom(const RomLayout& layout) {
  size_t size = static_cast<size_t>(layout.fileSize);
  std::vector<uint8_t> d(size, 0xFF);
  // The header (and whatever fits of it) starts zeroed, as real headers do.
  // 0x1000 bytes: the DSi extension of the header lies behind the first 512.
  std::vector<uint8_t> header(0x1000, 0);
  std::memcpy(&header[0], layout.headerTitle.data(),
              std::min<size_t>(12, layout.headerTitle.size()));
  std::memcpy(&header[12], layout.gameCode.data(), std::min<size_t>(4, layout.gameCode.size()));
  header[0x12] = layout.unitCode;
  header[0x14] = layout.capacityShift;
  StoreU32(header, 0x68, static_cast<uint32_t>(layout.bannerOffset));
  StoreU32(header, 0x80, layout.usedSize);
  StoreU32(header, 0x210, layout.totalUsedSize);
  std::memcpy(d.data(), header.data(), std::min(size, header.size()));
  // Recognisable content between header and used size.
  for (size_t i = header.size(); i < size && i < layout.usedSize; ++i)
    d[i] = static_cast<uint8_t>(i * 7);
  if (layout.signature)
    for (size_t i = 0; i < 136 && layout.usedSize + i < size; ++i)
      d[layout.usedSize + i] = static_cast<uint8_t>(0x40 + i % 64);
  if (layout.bannerOffset > 0) {
    std::vector<uint8_t> banner(0x840, 0);
    banner[0] = static_cast<uint8_t>(layout.bannerVersion);
    banner[1] = static_cast<uint8_t>(layout.bannerVersion >> 8);
    for (const auto& [language, text] : layout.titles) {
      size_t at = SlotOffset(language);
      for (size_t k = 0; k < text.size() && k < 128; ++k) {
        banner[at + 2 * k] = static_cast<uint8_t>(text[k] & 0xFF);
        banner[at + 2 * k + 1] = static_cast<uint8_t>(text[k] >> 8);
      }
    }
    std::copy(layout.iconBitmap.begin(), layout.iconBitmap.end(), banner.begin() + 0x20);
    for (size_t i = 0; i < 16; ++i) {
      banner[0x220 + 2 * i] = static_cast<uint8_t>(layout.iconPalette[i]);
      banner[0x221 + 2 * i] = static_cast<uint8_t>(layout.iconPalette[i] >> 8);
    }
    for (size_t i = 0; i < banner.size(); ++i) {
      size_t at = static_cast<size_t>(layout.bannerOffset) + i;
      if (at < size) d[at] = banner[i];
    }
  }
  for (const auto& [at, word] : layout.words)
    if (at + 4 <= size) StoreU32(d, at, word);
  if (layout.headerChecksum && d.size() >= 0x160) SealHeader(d);
  return d;
}

void PaintIcon(RomLayout& layout, const std::function<int(int x, int y)>& colourAt,
               const std::array<uint16_t, 16>& palette) {
  // Tiles of 8 x 8, four to a row; two pixels a byte, the left one low.
  layout.iconBitmap.fill(0);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const size_t at = (y / 8 * 4 + x / 8) * 32 + (y % 8) * 4 + (x % 8) / 2;
      layout.iconBitmap[at] |= static_cast<uint8_t>((colourAt(x, y) & 15) << (x % 2 ? 4 : 0));
    }
  layout.iconPalette = palette;
}

void SealHeader(std::vector<uint8_t>& image) {
  const uint16_t crc = rom::HeaderChecksum(image.data());
  image[rom::kHeaderChecksum] = static_cast<uint8_t>(crc);
  image[rom::kHeaderChecksum + 1] = static_cast<uint8_t>(crc >> 8);
}

bool WriteRom(const std::string& path, const RomLayout& layout) {
  return WriteImage(path, BuildRom(layout));
}

bool WriteImage(const std::string& path, const std::vector<uint8_t>& image) {
  return WriteAll(path, std::string(image.begin(), image.end()));
}
