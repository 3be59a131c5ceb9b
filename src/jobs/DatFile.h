// A dump database in Logiqx XML: games and the checksums of their ROM files.
// Only what matching needs is kept, in binary: a game's name once (in one
// text for all), and for each usable ROM entry its SHA-1, or its CRC32 and
// size. A game without a usable entry takes no room at all, so a DAT costs
// memory in proportion to the entries it can match, whatever else it holds.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Digest.h"

class TDatFile {
 public:
  // Larger files are refused: the largest known DATs are a few megabytes.
  static constexpr int64_t kMaxFileSize = int64_t{64} << 20;

  // Reads the file. Raises platform::EPlatformError saying why it cannot be
  // used: unreadable, too large, not well-formed XML, or no <datafile>.
  explicit TDatFile(const std::string& fileName);

  // The game one of whose ROM entries has these checksums; the first one
  // listed when several do. An entry with a sha1 is matched by it alone,
  // one without by crc and size.
  std::optional<std::string_view> Match(const platform::TDigestSet& digests, int64_t size) const;
  // Usable ROM entries: with a SHA-1, or with a CRC32 and a size.
  size_t RomCount() const { return bySha1_.size() + byCrcAndSize_.size(); }

 private:
  struct Sha1Entry {
    std::array<uint8_t, 20> sha1;
    uint32_t game;  // games_ index; the lower, the earlier listed
  };
  struct CrcEntry {
    uint32_t crc;
    uint32_t game;
    uint64_t size;
  };
  struct NameSpan {
    uint32_t at, size;  // in names_
  };

  std::string names_;
  std::vector<NameSpan> games_;
  std::vector<Sha1Entry> bySha1_;       // sorted once read
  std::vector<CrcEntry> byCrcAndSize_;  // sorted once read
};

// The DAT a setting names, read for one batch; none for an empty setting.
// Raises as the constructor does.
std::unique_ptr<TDatFile> ReadDatSetting(const std::string& fileName);
