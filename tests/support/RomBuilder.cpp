#include "support/RomBuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

void StoreU32(std::vector<uint8_t>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

size_t SlotOffset(const std::string& language) {
  if (language == "french") return 0x440;
  if (language == "german") return 0x540;
  if (language == "italian") return 0x640;
  if (language == "spanish") return 0x740;
  return 0x340;
}

}  // namespace

RomSpec TitledRom(const std::u16string& title, const std::string& gameCode, int64_t fileSize) {
  RomSpec s;
  s.titles = {{"english", title}};
  s.gameCode = gameCode;
  s.usedSize = 0x4000;
  s.fileSize = fileSize;
  return s;
}

std::vector<uint8_t> BuildRom(const RomSpec& spec) {
  size_t size = static_cast<size_t>(spec.fileSize);
  std::vector<uint8_t> d(size, 0xFF);
  // The header (and whatever fits of it) starts zeroed, as real headers do.
  // 0x1000 bytes: the DSi extension of the header lies behind the first 512.
  std::vector<uint8_t> header(0x1000, 0);
  std::memcpy(&header[0], spec.headerTitle.data(), std::min<size_t>(12, spec.headerTitle.size()));
  std::memcpy(&header[12], spec.gameCode.data(), std::min<size_t>(4, spec.gameCode.size()));
  header[0x12] = spec.unitCode;
  StoreU32(header, 0x68, static_cast<uint32_t>(spec.bannerOffset));
  StoreU32(header, 0x80, spec.usedSize);
  StoreU32(header, 0x210, spec.totalUsedSize);
  std::memcpy(d.data(), header.data(), std::min(size, header.size()));
  // Recognisable content between header and used size.
  for (size_t i = header.size(); i < size && i < spec.usedSize; ++i)
    d[i] = static_cast<uint8_t>(i * 7);
  if (spec.bannerOffset > 0) {
    std::vector<uint8_t> banner(0x840, 0);
    for (const auto& [language, text] : spec.titles) {
      size_t at = SlotOffset(language);
      for (size_t k = 0; k < text.size() && k < 128; ++k) {
        banner[at + 2 * k] = static_cast<uint8_t>(text[k] & 0xFF);
        banner[at + 2 * k + 1] = static_cast<uint8_t>(text[k] >> 8);
      }
    }
    for (size_t i = 0; i < banner.size(); ++i) {
      size_t at = static_cast<size_t>(spec.bannerOffset) + i;
      if (at < size) d[at] = banner[i];
    }
  }
  return d;
}

bool WriteRom(const std::string& path, const RomSpec& spec) {
  std::vector<uint8_t> d = BuildRom(spec);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(d.data(), 1, d.size(), f) == d.size();
  return std::fclose(f) == 0 && ok;
}
