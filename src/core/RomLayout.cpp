#include "core/RomLayout.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/Format.h"

namespace rom {

namespace {

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// A part of the image: where the header keeps its offset and its size.
struct Part {
  const char* what;
  size_t offsetField;
  size_t sizeField;
};

const Part kParts[] = {
    {"ARM9 binary", 0x20, 0x2C},        {"ARM7 binary", 0x30, 0x3C},
    {"file name table", 0x40, 0x44},    {"file allocation table", 0x48, 0x4C},
    {"ARM9 overlay table", 0x50, 0x54}, {"ARM7 overlay table", 0x58, 0x5C},
};

// Behind the DS header's first 0x180 bytes, on DSi-enhanced and DSi-only
// images.
const Part kDsiParts[] = {
    {"ARM9i binary", 0x1C0, 0x1CC},
    {"ARM7i binary", 0x1D0, 0x1DC},
    {"NTR digest region", 0x1E0, 0x1E4},
    {"TWL digest region", 0x1E8, 0x1EC},
    {"digest sector hash table", 0x1F0, 0x1F4},
    {"digest block hash table", 0x1F8, 0x1FC},
};

constexpr size_t kUnitCode = 0x12;
constexpr size_t kArm9Offset = 0x20, kArm9Size = 0x2C;
constexpr size_t kFatOffset = 0x48, kFatSize = 0x4C;
constexpr size_t kBannerOffset = 0x68;
constexpr uint32_t kArm9FooterMagic = 0xDEC00621;
constexpr int64_t kArm9FooterSize = 12;
constexpr int64_t kSmallestBanner = 0x840;

// The banner's size follows its version, the halfword it starts with. An
// unknown version is taken for the smallest banner.
int64_t BannerSize(uint16_t version) {
  switch (version) {
    case 0x0002:
      return 0x940;
    case 0x0003:
      return 0xA40;
    case 0x0103:
      return 0x23C0;
    default:
      return kSmallestBanner;
  }
}

}  // namespace

uint16_t Crc16(const uint8_t* data, size_t count, uint16_t crc) {
  // Eight bytes a step through eight tables (slicing by 8): every ROM of a
  // batch is checked, and a byte at a time the header's 350 bytes cost as
  // much as the system calls of a trim.
  static const auto kTables = [] {
    std::array<std::array<uint16_t, 256>, 8> t{};
    for (unsigned byte = 0; byte < 256; ++byte) {
      uint16_t value = static_cast<uint16_t>(byte);
      for (int bit = 0; bit < 8; ++bit) value = (value & 1) ? (value >> 1) ^ 0xA001 : value >> 1;
      t[0][byte] = value;
    }
    for (size_t k = 1; k < 8; ++k)
      for (unsigned byte = 0; byte < 256; ++byte)
        t[k][byte] = static_cast<uint16_t>((t[k - 1][byte] >> 8) ^ t[0][t[k - 1][byte] & 0xFF]);
    return t;
  }();
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const uint8_t* p = data + i;
    crc = static_cast<uint16_t>(kTables[7][(p[0] ^ crc) & 0xFF] ^
                                kTables[6][(p[1] ^ (crc >> 8)) & 0xFF] ^ kTables[5][p[2]] ^
                                kTables[4][p[3]] ^ kTables[3][p[4]] ^ kTables[2][p[5]] ^
                                kTables[1][p[6]] ^ kTables[0][p[7]]);
  }
  for (; i < count; ++i)
    crc = static_cast<uint16_t>((crc >> 8) ^ kTables[0][(crc ^ data[i]) & 0xFF]);
  return crc;
}

uint16_t HeaderChecksum(const uint8_t* header) {
  return Crc16(header, kHeaderChecksum);
}

uint16_t StoredHeaderChecksum(const uint8_t* header) {
  return static_cast<uint16_t>(header[kHeaderChecksum] | header[kHeaderChecksum + 1] << 8);
}

std::string HeaderChecksumRefusal(const uint8_t* header) {
  const uint16_t computed = HeaderChecksum(header);
  const uint16_t stored = StoredHeaderChecksum(header);
  if (computed == stored) return std::string();
  return platform::Format("not a ROM image: its header checksum is 0x%.4x, the header says 0x%.4x",
                          {int64_t{computed}, int64_t{stored}});
}

const char kSaveInImageMessage[] = "it keeps its save inside the image";

bool KeepsSaveInImage(const uint8_t* header) {
  return (header[kNandRomEnd] | header[kNandRomEnd + 1] | header[kNandRwStart] |
          header[kNandRwStart + 1]) != 0;
}

bool IsFill(const uint8_t* data, size_t count) {
  if (count == 0) return true;
  const uint8_t fill = data[0];
  if (fill != 0x00 && fill != 0xFF) return false;
  return std::all_of(data, data + count, [fill](uint8_t b) { return b == fill; });
}

std::string LayoutRefusal(const uint8_t* header, int64_t kept, int64_t usedSize, bool secure,
                          const ReadAt& read) {
  const auto past = [&](const std::string& what, int64_t end) {
    const std::string limit =
        secure ? platform::Format("past the used size 0x%x and the 512 bytes kept behind it",
                                  {usedSize})
               : platform::Format("past the used size 0x%x", {usedSize});
    return platform::Format("%s ends at 0x%x, ", {what, end}) + limit + ": not trimmed";
  };
  // Offset or size 0: the part is absent.
  const auto endOf = [&](const Part& part) -> int64_t {
    const uint32_t offset = U32(header + part.offsetField);
    const uint32_t size = U32(header + part.sizeField);
    return offset == 0 || size == 0 ? 0 : int64_t{offset} + size;
  };

  // What the header alone tells comes first: nothing is read for it.
  for (const Part& part : kParts)
    if (endOf(part) > kept) return past(std::string("its ") + part.what, endOf(part));
  const uint32_t bannerOffset = U32(header + kBannerOffset);
  if (bannerOffset != 0 && int64_t{bannerOffset} + kSmallestBanner > kept)
    return past("its banner", int64_t{bannerOffset} + kSmallestBanner);
  if (header[kUnitCode] & 0x02)
    for (const Part& part : kDsiParts)
      if (endOf(part) > kept) return past(std::string("its ") + part.what, endOf(part));

  const auto word = [&](int64_t at, size_t bytes) -> uint32_t {
    uint8_t b[4] = {};
    read(at, b, bytes);
    return U32(b);
  };
  // The footer behind the ARM9 binary, where one follows it and it is not
  // inside what is kept anyway.
  const Part arm9{"ARM9 binary", kArm9Offset, kArm9Size};
  const int64_t arm9End = endOf(arm9);
  if (arm9End != 0 && arm9End + kArm9FooterSize > kept && word(arm9End, 4) == kArm9FooterMagic)
    return past("the footer behind its ARM9 binary", arm9End + kArm9FooterSize);
  if (bannerOffset != 0) {
    const int64_t end =
        int64_t{bannerOffset} + BannerSize(static_cast<uint16_t>(word(bannerOffset, 2)));
    if (end > kept) return past("its banner", end);
  }

  // Every file the allocation table lists, as pairs of start and end.
  const uint32_t fatOffset = U32(header + kFatOffset);
  const uint32_t fatSize = U32(header + kFatSize) / 8 * 8;
  if (fatOffset == 0 || fatSize == 0) return std::string();
  int64_t lastEnd = 0;
  std::vector<uint8_t> table(std::min<size_t>(fatSize, 64 * 1024));
  for (uint32_t done = 0; done < fatSize;) {
    const size_t want = std::min<size_t>(table.size(), fatSize - done);
    const size_t got = read(int64_t{fatOffset} + done, table.data(), want) / 8 * 8;
    for (size_t i = 0; i < got; i += 8) {
      const uint32_t start = U32(&table[i]);
      const uint32_t end = U32(&table[i + 4]);
      if (start != 0 && end > start) lastEnd = std::max<int64_t>(lastEnd, end);
    }
    if (got < want) break;  // inside what is kept, so inside the file
    done += static_cast<uint32_t>(got);
  }
  if (lastEnd > kept) return past("its file table's last file", lastEnd);
  return std::string();
}

}  // namespace rom
