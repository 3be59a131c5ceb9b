// A dump database in Logiqx XML: games and the checksums of their ROM files.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Digest.h"

class TDatFile {
 public:
  // Larger files are refused: the largest known DATs are a few megabytes.
  static constexpr int64_t kMaxFileSize = int64_t{64} << 20;

  // Reads the file. Raises platform::EPlatformError saying why it cannot be
  // used: unreadable, too large, not well-formed XML, or no <datafile>.
  explicit TDatFile(const std::string& fileName);

  // The game one of whose ROM entries has these checksums, or nullptr. An
  // entry with a sha1 is matched by it alone, one without by crc and size.
  const std::string* Match(const platform::TDigestSet& digests, int64_t size) const;
  size_t RomCount() const { return romCount_; }

 private:
  void AddRom(size_t game, const std::string* sha1, const std::string* crc,
              const std::string* size);

  std::vector<std::string> games_;
  std::unordered_map<std::string, size_t> bySha1_;
  std::unordered_map<std::string, size_t> byCrcAndSize_;  // "crc32:size"
  size_t romCount_ = 0;
};
