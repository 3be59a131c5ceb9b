// Builds Nintendo DS ROM images for tests, benchmarks and the demo.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct RomLayout {
  std::string headerTitle = "TILEGARDEN";  // up to 12 bytes
  std::string gameCode = "ATGE";           // up to 4 bytes
  uint32_t usedSize = 0x4000;
  uint8_t unitCode = 0;        // bit 1: DSi area present
  uint32_t totalUsedSize = 0;  // used size with the DSi area
  int64_t fileSize = 0x8000;   // the image is padded with 0xFF up to this
  int32_t bannerOffset = 0x1000;
  uint8_t capacityShift = 0;  // header byte 0x14: capacity 128 KiB << this
  // A 136-byte download-play signature right behind the used size, as
  // retail images have (recognisable bytes, none of them 0xFF).
  bool signature = false;
  // The halfword the banner starts with: its version, which gives its size.
  uint16_t bannerVersion = 1;
  // Little-endian 32-bit words put at these file offsets once the rest is
  // built (header fields, file table entries), before the header is sealed.
  std::map<size_t, uint32_t> words;
  // Whether the header carries its CRC-16 at 0x15E, as every ROM image does;
  // false leaves the bytes there as they are (zero).
  bool headerChecksum = true;
  // Title slots by language ("english", "french", "german", "italian",
  // "spanish"), as UTF-16 code units.
  std::map<std::string, std::u16string> titles = {{"english", u"Tile Garden\nKit Games"}};
  // The banner's icon as it stores it (at 0x20 and 0x220): all zero, a
  // transparent icon, unless set (PaintIcon).
  std::array<uint8_t, 512> iconBitmap{};
  std::array<uint16_t, 16> iconPalette{};
};

// Gives the layout an icon: colourAt(x, y) is the palette index (0 to 15) of
// each pixel, palette the 15-bit BGR colours.
void PaintIcon(RomLayout& layout, const std::function<int(int x, int y)>& colourAt,
               const std::array<uint16_t, 16>& palette);

// An image with one English title, 0x4000 bytes in use, padded to fileSize.
RomLayout TitledRom(const std::u16string& title, const std::string& gameCode,
                    int64_t fileSize = 0x8000);

// A retail-like image: used data, the 136-byte signature, then 0xFF fill up
// to its capacity (128 KiB << capacityShift), which is its size.
RomLayout RetailRom(uint32_t usedSize, uint8_t capacityShift);

std::vector<uint8_t> BuildRom(const RomLayout& layout);
// Stores the header's CRC-16 at 0x15E, for tests that change header bytes of
// a built image (which needs at least 0x160 bytes).
void SealHeader(std::vector<uint8_t>& image);
// Writes the image; returns false when the file cannot be written.
bool WriteRom(const std::string& path, const RomLayout& layout);
// Writes an image as it is, for tests that change bytes of a built one.
bool WriteImage(const std::string& path, const std::vector<uint8_t>& image);
