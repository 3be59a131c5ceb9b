#include "jobs/DatFile.h"

#include <cctype>

#include "platform/Errors.h"
#include "platform/TextFile.h"
#include "platform/Xml.h"

namespace {

// The value in lower case when it is count hex digits, else empty.
std::string HexValue(const std::string* value, size_t count) {
  if (!value || value->size() != count) return {};
  std::string out;
  for (char c : *value) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return {};
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// Decimal digits only, as DATs write sizes; else empty.
std::string SizeValue(const std::string* value) {
  if (!value || value->empty() || value->size() > 19) return {};
  for (char c : *value)
    if (c < '0' || c > '9') return {};
  const size_t first = value->find_first_not_of('0');
  return first == std::string::npos ? "0" : value->substr(first);
}

}  // namespace

TDatFile::TDatFile(const std::string& fileName) {
  const std::string text =
      platform::ReadFileBytes(fileName, static_cast<size_t>(TDatFile::kMaxFileSize));
  bool root = false;
  bool inGame = false;
  platform::ReadXmlElements(text, [&](const platform::TXmlElement& e) {
    if (e.depth == 0) {
      if (e.name != "datafile")
        throw platform::EConvertError("no Logiqx DAT: the document is <" + e.name +
                                      ">, not <datafile>");
      root = true;
    } else if (e.depth == 1) {
      // "machine" is the newer name of a game in the same format.
      inGame = e.name == "game" || e.name == "machine";
      if (inGame) {
        const std::string* name = e.Attribute("name");
        games_.push_back(name ? *name : std::string());
      }
    } else if (e.depth == 2 && inGame && e.name == "rom") {
      AddRom(games_.size() - 1, e.Attribute("sha1"), e.Attribute("crc"), e.Attribute("size"));
    }
  });
  if (!root) throw platform::EConvertError("no Logiqx DAT: the document has no <datafile>");
}

void TDatFile::AddRom(size_t game, const std::string* sha1, const std::string* crc,
                      const std::string* size) {
  const std::string sha1Digits = HexValue(sha1, 40);
  if (!sha1Digits.empty()) {
    bySha1_.emplace(sha1Digits, game);  // the first game listed keeps it
    ++romCount_;
    return;
  }
  const std::string crcDigits = HexValue(crc, 8);
  const std::string sizeDigits = SizeValue(size);
  if (crcDigits.empty() || sizeDigits.empty()) return;
  byCrcAndSize_.emplace(crcDigits + ":" + sizeDigits, game);
  ++romCount_;
}

const std::string* TDatFile::Match(const platform::TDigestSet& digests, int64_t size) const {
  const auto bySha1 = bySha1_.find(digests.sha1);
  if (bySha1 != bySha1_.end()) return &games_[bySha1->second];
  const auto byCrc = byCrcAndSize_.find(digests.crc32 + ":" + std::to_string(size));
  if (byCrc != byCrcAndSize_.end()) return &games_[byCrc->second];
  return nullptr;
}
