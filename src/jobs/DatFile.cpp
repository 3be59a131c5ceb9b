#include "jobs/DatFile.h"

#include "platform/Strings.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "platform/ClrmameproReader.h"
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

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

[[noreturn]] void NotADat(const std::string& why, long line) {
  throw platform::EConvertError("not a DAT: " + why + " (line " + std::to_string(line) + ")");
}

// How a DAT begins tells its format: '<' (or UTF-16) for XML, a block such
// as "clrmamepro (" or "game (" for the text format. head is its start, the
// whole file where whole.
bool IsTextFormat(std::string_view head, bool whole) {
  const std::string_view two = head.substr(0, 2);
  if (two == "\xFF\xFE" || two == "\xFE\xFF" || two == std::string_view("<\0", 2) ||
      two == std::string_view("\0<", 2))
    return false;
  size_t at = head.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  long line = 1;
  for (bool afterCr = false; at < head.size() && IsBlank(head[at]); ++at) {
    if (head[at] == '\r' || (head[at] == '\n' && !afterCr)) ++line;
    afterCr = head[at] == '\r';
  }
  if (at == head.size()) {
    // Blanks beyond what was looked at are left to the XML reader, as
    // before the text format was read.
    if (!whole) return false;
    NotADat(at == 0 ? "the file is empty" : "the file holds nothing but blanks", line);
  }
  if (head[at] == '<') return false;
  size_t word = at;
  while (word < head.size() && head[word] >= 'a' && head[word] <= 'z') ++word;
  const std::string_view key = head.substr(at, word - at);
  size_t open = word;
  while (open < head.size() && IsBlank(head[open])) ++open;
  if (open > word && open < head.size() && head[open] == '(' &&
      (key == "clrmamepro" || key == "game" || key == "machine" || key == "resource"))
    return true;
  NotADat(
      "it begins with neither '<' (Logiqx XML) nor \"clrmamepro (\" or \"game (\" (the "
      "clrmamepro text format)",
      line);
}

}  // namespace

TDatFile::TDatFile(const std::string& fileName) : fileName_(fileName) {
  // Read in pieces as the reader needs them: a DAT's text is never held whole.
  platform::TFileStream file(fileName, platform::OpenMode::kPeek);
  if (file.Size() > kMaxFileSize) throw platform::EReadError(TooLargeMessage(fileName));
  int64_t total = 0;
  const auto read = [&](char* buffer, size_t size) {
    const size_t n = file.Read(buffer, size);
    total += static_cast<int64_t>(n);
    // It may be growing while we read.
    if (total > kMaxFileSize) throw platform::EReadError(TooLargeMessage(fileName));
    return n;
  };
  // Its first piece tells the format, and goes to the reader first.
  std::string head(64 * 1024, '\0');
  size_t held = 0;
  bool whole = false;
  while (held < head.size() && !whole) {
    const size_t n = read(&head[held], head.size() - held);
    held += n;
    whole = n == 0;
  }
  head.resize(held);
  size_t given = 0;
  const auto source = [&](char* buffer, size_t size) {
    if (given == head.size()) return read(buffer, size);
    const size_t n = std::min(size, head.size() - given);
    std::memcpy(buffer, head.data() + given, n);
    given += n;
    return n;
  };
  if (IsTextFormat(head, whole))
    ReadText(source);
  else
    ReadXml(source);
  // Sorted with the game last, so the first game listed comes first.
  std::sort(bySha1_.begin(), bySha1_.end(), [](const Sha1Entry& a, const Sha1Entry& b) {
    return std::tie(a.sha1, a.game) < std::tie(b.sha1, b.game);
  });
  std::sort(byCrcAndSize_.begin(), byCrcAndSize_.end(), [](const CrcEntry& a, const CrcEntry& b) {
    return std::tie(a.crc, a.size, a.game) < std::tie(b.crc, b.size, b.game);
  });
}

void TDatFile::ReadXml(const std::function<size_t(char*, size_t)>& source) {
  platform::TXmlReader xml(source);
  xml.NextElement();  // a document without an element is refused by the reader
  if (xml.Name() != "datafile")
    throw platform::EConvertError("no Logiqx DAT: the document is <" + xml.Name() +
                                  ">, not <datafile>");
  std::string gameName;
  bool inGame = false;
  while (xml.NextElement()) {
    if (xml.Depth() == 1) {
      if (inGame) EndGame(gameName);
      // "machine" is the newer name of a game in the same format.
      inGame = xml.Name() == "game" || xml.Name() == "machine";
      if (inGame) gameName = xml.Attribute("name").value_or(std::string_view());
      continue;
    }
    if (xml.Depth() == 2 && inGame && xml.Name() == "rom")
      AddRom(xml.Attribute("sha1"), xml.Attribute("crc"), xml.Attribute("size"));
  }
  if (inGame) EndGame(gameName);
}

void TDatFile::ReadText(const std::function<size_t(char*, size_t)>& source) {
  using Item = platform::TClrmameproReader::Item;
  platform::TClrmameproReader text(source);
  // The game at hand and its rom at hand; keys may come in any order, the
  // game's name after its roms too, and the first of a key given twice counts.
  bool inGame = false, inRom = false;
  std::optional<std::string> gameName;
  std::optional<std::string> sha1, crc, size;
  while (text.Next()) {
    const int depth = text.Depth();
    const std::string& key = text.Key();
    switch (text.Kind()) {
      case Item::kGroup:
        if (depth == 0) {
          inGame = key == "game" || key == "machine" || key == "resource";
          gameName.reset();
        } else if (key == "game" || key == "machine" || key == "resource" || key == "clrmamepro") {
          // Never inside another group: a ')' is missing before it, and
          // the line of this one says where.
          text.Refuse("\"" + key + " (\" inside another group: a ')' is missing before it");
        } else if (depth == 1 && inGame && key == "rom") {
          inRom = true;
          sha1.reset();
          crc.reset();
          size.reset();
        }
        break;
      case Item::kValue:
        if (depth == 1 && inGame && key == "name" && !gameName) gameName = text.Value();
        if (depth != 2 || !inRom) break;
        if (key == "sha1" && !sha1)
          sha1 = text.Value();
        else if (key == "crc" && !crc)
          crc = text.Value();
        else if (key == "size" && !size)
          size = text.Value();
        break;
      case Item::kGroupEnd:
        if (depth == 1 && inRom) {
          inRom = false;
          AddRom(sha1, crc, size);
        } else if (depth == 0 && inGame) {
          inGame = false;
          EndGame(gameName.value_or(std::string()));
        }
        break;
    }
  }
}

void TDatFile::AddRom(std::optional<std::string_view> sha1Text,
                      std::optional<std::string_view> crcText,
                      std::optional<std::string_view> sizeText) {
  const auto game = static_cast<uint32_t>(games_.size());
  Sha1Entry sha1{};
  if (sha1Text && ParseHex(*sha1Text, sha1.sha1.data(), sha1.sha1.size())) {
    sha1.game = game;
    bySha1_.push_back(sha1);
  } else {
    CrcEntry crc{};
    if (!crcText || !sizeText || !ParseCrc(*crcText, crc.crc) || !ParseSize(*sizeText, crc.size))
      return;
    crc.game = game;
    byCrcAndSize_.push_back(crc);
  }
  ++gameEntries_;
}

void TDatFile::EndGame(const std::string& name) {
  if (gameEntries_ == 0) return;
  games_.push_back({static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(name.size())});
  names_ += name;
  gameEntries_ = 0;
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

std::unique_ptr<TDatFiles> ReadDatSetting(const std::string& setting) {
  auto dats = std::make_unique<TDatFiles>();
  for (size_t start = 0; start <= setting.size();) {
    const size_t end = std::min(setting.find(';', start), setting.size());
    const std::string fileName = platform::Trim(setting.substr(start, end - start));
    start = end + 1;
    if (fileName.empty()) continue;
    try {
      dats->Add(fileName);
    } catch (const platform::EConvertError& e) {
      // The other errors name the file already.
      throw platform::EConvertError("DAT file \"" + platform::ExpandFileName(fileName) +
                                    "\": " + e.what());
    }
  }
  if (dats->Size() == 0) return nullptr;
  return dats;
}
