/*
 * Reads a DAT as a stream into two sorted tables, one by SHA-1 and one by CRC and size, which
 * Match searches by bisection. An entry goes into the CRC table only when it has no usable SHA-1.
 * Both tables refer to games by index, and the names lie end to end in one string. The tables are
 * filled and sorted in the constructor, and Match relies on that order.
 */
#include "jobs/DatFile.h"

#include "platform/Strings.h"

#include <algorithm>
#include <tuple>

#include "platform/Errors.h"
#include "platform/FileStream.h"
#include "platform/Paths.h"
#include "platform/XmlReader.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Exactly 2 * size hex digits, either case, into bytes.
bool ParseHex(std::string_view text, uint8_t* out, size_t size) {
  // The length is checked first, so the loop cannot run past the text. A bad digit leaves out
  // partly written; callers use it only after true.
  if (text.size() != 2 * size) return false;
  for (size_t i = 0; i < size; ++i) {
    const int high = HexDigit(text[2 * i]), low = HexDigit(text[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    out[i] = static_cast<uint8_t>(high << 4 | low);
  }
  return true;
}

bool ParseCrc(std::string_view text, uint32_t& crc) {
  uint8_t bytes[4];
  if (!ParseHex(text, bytes, 4)) return false;
  // The first digit pair is the highest byte: "1a2b3c4d" becomes 0x1a2b3c4d, whatever the
  // machine's byte order.
  crc = uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
  return true;
}

// Decimal digits only, as DATs write sizes.
bool ParseSize(std::string_view text, uint64_t& size) {
  if (text.empty()) return false;
  size = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before multiplying, as the product could wrap. After 1844674407370955161 a final 5
    // still fits and gives UINT64_MAX, while a 6 is refused.
    if (size > (UINT64_MAX - digit) / 10) return false;
    size = size * 10 + digit;
  }
  return true;
}

std::string TooLargeMessage(const std::string& fileName) {
  return "Cannot read file \"" + platform::ExpandFileName(fileName) + "\". It is larger than " +
         std::to_string(TDatFile::kMaxFileSize >> 20) + " MiB, too large for a DAT file.";
}

}  // namespace

TDatFile::TDatFile(const std::string& fileName) {
  // Read in pieces as the reader needs them: a DAT's text is never held whole.
  platform::TFileStream file(fileName, platform::OpenMode::kPeek);
  // Refuses a file that is too large at once, before any of it is parsed.
  if (file.Size() > kMaxFileSize) throw platform::EReadError(TooLargeMessage(fileName));
  int64_t total = 0;
  platform::TXmlReader xml([&](char* buffer, size_t size) {
    const size_t n = file.Read(buffer, size);
    total += static_cast<int64_t>(n);
    // It may be growing while we read.
    if (total > kMaxFileSize) throw platform::EReadError(TooLargeMessage(fileName));
    return n;
  });
  xml.NextElement();  // a document without an element is refused by the reader
  if (xml.Name() != "datafile")
    throw platform::EConvertError("no Logiqx DAT: the document is <" + xml.Name() +
                                  ">, not <datafile>");

  std::string gameName;  // of the game at hand, kept once it has a usable entry
  bool inGame = false;
  bool gameKept = false;
  while (xml.NextElement()) {
    // Depth 1 holds the children of <datafile>. One that is not a game clears inGame, so that the
    // elements inside it are passed over below.
    if (xml.Depth() == 1) {
      // "machine" is the newer name of a game in the same format.
      inGame = xml.Name() == "game" || xml.Name() == "machine";
      gameKept = false;
      if (inGame) gameName = xml.Attribute("name").value_or(std::string_view());
      continue;
    }
    if (xml.Depth() != 2 || !inGame || xml.Name() != "rom") continue;
    Sha1Entry sha1{};
    CrcEntry crc{};
    const auto sha1Text = xml.Attribute("sha1");
    // A missing or malformed SHA-1 falls back to the CRC, which counts only together with a valid
    // size. An entry with neither is skipped, not treated as an error.
    const bool bySha1 = sha1Text && ParseHex(*sha1Text, sha1.sha1.data(), sha1.sha1.size());
    if (!bySha1) {
      const auto crcText = xml.Attribute("crc");
      const auto sizeText = xml.Attribute("size");
      if (!crcText || !sizeText || !ParseCrc(*crcText, crc.crc) || !ParseSize(*sizeText, crc.size))
        continue;
    }
    if (!gameKept) {
      // The offset is the length of names_ before the name is added, so this must come first.
      // "Abc" and "De" give {0, 3} and {3, 2} over "AbcDe".
      games_.push_back(
          {static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(gameName.size())});
      names_ += gameName;
      gameKept = true;
    }
    const auto game = static_cast<uint32_t>(games_.size() - 1);
    if (bySha1) {
      sha1.game = game;
      bySha1_.push_back(sha1);
    } else {
      crc.game = game;
      byCrcAndSize_.push_back(crc);
    }
  }
  // Sorted with the game last, so the first game listed comes first.
  std::sort(bySha1_.begin(), bySha1_.end(), [](const Sha1Entry& a, const Sha1Entry& b) {
    return std::tie(a.sha1, a.game) < std::tie(b.sha1, b.game);
  });
  std::sort(byCrcAndSize_.begin(), byCrcAndSize_.end(), [](const CrcEntry& a, const CrcEntry& b) {
    return std::tie(a.crc, a.size, a.game) < std::tie(b.crc, b.size, b.game);
  });
}

// The view returned points into names_, so it must not outlive this object.
std::optional<std::string_view> TDatFile::Match(const platform::TDigestSet& digests,
                                                int64_t size) const {
  auto nameOf = [this](uint32_t game) {
    return std::string_view(names_).substr(games_[game].at, games_[game].size);
  };
  Sha1Entry sha1{};
  if (ParseHex(digests.sha1, sha1.sha1.data(), sha1.sha1.size())) {
    // The comparison leaves out the game, so lower_bound stops at the first of several equal
    // digests, which the sort made the game listed earliest.
    const auto at =
        std::lower_bound(bySha1_.begin(), bySha1_.end(), sha1,
                         [](const Sha1Entry& a, const Sha1Entry& b) { return a.sha1 < b.sha1; });
    if (at != bySha1_.end() && at->sha1 == sha1.sha1) return nameOf(at->game);
  }
  CrcEntry crc{};
  // A negative size means the size is unknown; cast to unsigned it would become a huge number, so
  // the CRC is not tried.
  if (size >= 0 && ParseCrc(digests.crc32, crc.crc)) {
    crc.size = static_cast<uint64_t>(size);
    const auto at = std::lower_bound(byCrcAndSize_.begin(), byCrcAndSize_.end(), crc,
                                     [](const CrcEntry& a, const CrcEntry& b) {
                                       return std::tie(a.crc, a.size) < std::tie(b.crc, b.size);
                                     });
    if (at != byCrcAndSize_.end() && at->crc == crc.crc && at->size == crc.size)
      return nameOf(at->game);
  }
  return std::nullopt;
}

std::unique_ptr<TDatFile> ReadDatSetting(const std::string& fileName) {
  // A setting of blanks alone counts as no DAT. Any other name must be readable, as the
  // constructor's exceptions pass through to the caller.
  if (platform::Trim(fileName).empty()) return nullptr;
  return std::make_unique<TDatFile>(platform::Trim(fileName));
}
