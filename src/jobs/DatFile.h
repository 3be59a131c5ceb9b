// A dump database in Logiqx XML or in the clrmamepro text format, told apart
// by how the file begins: games and the checksums of their ROM files. Only
// what matching needs is kept, in binary: a game's name once (in one text
// for all), and for each usable ROM entry its SHA-1, or its CRC32 and size.
// A game without a usable entry takes no room at all, so a DAT costs memory
// in proportion to the entries it can match, whatever else it holds.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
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
  // used: unreadable, too large, of neither format, not well-formed XML, no
  // <datafile>, or text that does not follow the clrmamepro format.
  explicit TDatFile(const std::string& fileName);

  // The name it was read by.
  const std::string& FileName() const { return fileName_; }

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

  void ReadXml(const std::function<size_t(char*, size_t)>& source);
  void ReadText(const std::function<size_t(char*, size_t)>& source);
  // The entries of a game go in as they come, numbered for the game at
  // hand; the game itself only once it has one.
  void AddRom(std::optional<std::string_view> sha1, std::optional<std::string_view> crc,
              std::optional<std::string_view> size);
  void EndGame(const std::string& name);

  std::string fileName_;
  size_t gameEntries_ = 0;  // of the game at hand
  std::string names_;
  std::vector<NameSpan> games_;
  std::vector<Sha1Entry> bySha1_;       // sorted once read
  std::vector<CrcEntry> byCrcAndSize_;  // sorted once read
};

// The DATs of a run in the order given: a ROM is looked up in each, and the
// first that knows it names it.
class TDatFiles {
 public:
  // Reads the file after the others; raises as TDatFile does.
  void Add(const std::string& fileName) { dats_.emplace_back(fileName); }
  size_t Size() const { return dats_.size(); }
  std::vector<TDatFile>::const_iterator begin() const { return dats_.begin(); }
  std::vector<TDatFile>::const_iterator end() const { return dats_.end(); }

 private:
  std::vector<TDatFile> dats_;
};

// The DATs a setting names, ';' between them, read for one batch; none for
// an empty setting. Raises as TDatFile does, a refused text naming its file.
std::unique_ptr<TDatFiles> ReadDatSetting(const std::string& setting);
