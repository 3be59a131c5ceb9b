#include "core/IniFile.h"

#include <exception>

#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/Strings.h"
#include "platform/TextFile.h"

using platform::SameTextAscii;
using platform::Trim;

namespace {

const char kByteOrderMark[] = "\xEF\xBB\xBF";

enum class LineKind { kBlank, kHeader, kEntry };

struct ParsedLine {
  LineKind kind;
  std::string name;   // section name of a header, key of an entry
  std::string value;  // value of an entry
};

ParsedLine ParseLine(const std::string& line) {
  const std::string t = Trim(line);
  if (t.empty()) return {LineKind::kBlank, {}, {}};
  if (t[0] == '[') {
    // A header without "]" has the empty name.
    const size_t close = t.find(']');
    if (close == std::string::npos) return {LineKind::kHeader, {}, {}};
    return {LineKind::kHeader, Trim(t.substr(1, close - 1)), {}};
  }
  const size_t eq = t.find('=');
  if (eq == std::string::npos) return {LineKind::kEntry, {}, {}};
  return {LineKind::kEntry, Trim(t.substr(0, eq)), Trim(t.substr(eq + 1))};
}

// An empty key never matches: a line without "=" is never found.
bool KeyMatches(const ParsedLine& p, const std::string& key) {
  return !key.empty() && SameTextAscii(p.name, key);
}

}  // namespace

TIniFile::TIniFile(const std::string& fileName, bool readOnly)
    : FCanSave(!readOnly), FFileName(fileName) {
  try {
    std::string data = platform::ReadFileBytes(fileName);
    // Notepad's "UTF-8 with BOM": the mark is no part of the first line,
    // and goes back in front of it when the file is saved.
    if (data.compare(0, 3, kByteOrderMark) == 0) {
      FByteOrderMark = true;
      data.erase(0, 3);
    }
    // The lines end at a NUL, but such a file is no text this store wrote:
    // saving would cut off whatever follows it.
    if (data.find('\0') != std::string::npos)
      FLoadError = "The file \"" + platform::ExpandFileName(fileName) +
                   "\" holds a NUL byte: it is no text file.";
    FLines = platform::SplitLines(data);
  } catch (const std::exception& e) {
    FLines.clear();
    // A missing file is simply empty; one that is there but unreadable must
    // not be replaced by the few lines written since.
    if (!platform::NothingAt(fileName)) FLoadError = e.what();
  }
  if (!FLoadError.empty()) FCanSave = false;
}

TIniFile::~TIniFile() {
  UpdateFile();
}

std::string TIniFile::ReadValue(const std::string& section, const std::string& key,
                                const std::string& defaultValue) const {
  bool inSection = false;
  for (const std::string& line : FLines) {
    const ParsedLine p = ParseLine(line);
    if (p.kind == LineKind::kHeader)
      inSection = SameTextAscii(p.name, section);
    else if (p.kind == LineKind::kEntry && inSection && KeyMatches(p, key))
      return p.value;
  }
  return defaultValue;
}

void TIniFile::WriteValue(const std::string& section, const std::string& key,
                          const std::string& value) {
  // The format has no escapes: a line break would split the entry (and could
  // write other keys), a NUL would end the file where it is read. Such a
  // value is not written; the key keeps what it had.
  const std::string breaks("\r\n\0", 3);
  if ((section + key + value).find_first_of(breaks) != std::string::npos) {
    FRefusedWrite = "The value of " + key + " cannot be saved in \"" +
                    platform::ExpandFileName(FFileName) + "\": it holds a line break or a NUL.";
    FSaveError = FRefusedWrite;
    return;
  }
  bool foundSection = false;
  for (size_t i = 0; i < FLines.size(); ++i) {
    const ParsedLine p = ParseLine(FLines[i]);
    if (p.kind == LineKind::kHeader) {
      if (SameTextAscii(p.name, section)) {
        foundSection = true;
      } else if (foundSection) {
        FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(i), key + "=" + value);
        return;
      }
    } else if (p.kind == LineKind::kEntry && foundSection && KeyMatches(p, key)) {
      FLines[i] = p.name + "=" + value;
      return;
    }
  }
  if (!foundSection) FLines.push_back("[" + Trim(section) + "]");
  FLines.push_back(key + "=" + value);
}

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  return ReadValue(section, key, defaultValue);
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  WriteValue(section, key, value);
  Written();
}

int32_t TIniFile::ReadInteger(const std::string& section, const std::string& key,
                              int32_t defaultValue) const {
  int32_t value = 0;
  if (platform::TryStrToInt(Trim(ReadValue(section, key, platform::IntToStr(defaultValue))), value))
    return value;
  return defaultValue;
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int32_t value) {
  WriteValue(section, key, platform::IntToStr(value));
  Written();
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
  const std::string v = Trim(ReadValue(section, key, "-1"));
  if (v == "1") return true;
  if (v == "0") return false;
  // "-1", and any other text, reads as the default.
  return defaultValue;
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteValue(section, key, value ? "1" : "0");
  Written();
}

void TIniFile::Written() {
  if (FBatchDepth > 0)
    FBatchWritten = true;
  else
    UpdateFile();
}

TIniFile::Batch::~Batch() {
  if (--FIni.FBatchDepth == 0 && FIni.FBatchWritten) {
    FIni.FBatchWritten = false;
    FIni.UpdateFile();
  }
}

void TIniFile::UpdateFile() {
  if (!FCanSave) {
    if (!FLoadError.empty())
      FSaveError = "Not saved, so as not to lose what it holds: " + FLoadError;
    return;
  }
  try {
    if (FResetAttributes) platform::SetArchiveOnlyAttributes(FFileName);
    std::string data = FByteOrderMark ? kByteOrderMark : "";
    for (const std::string& line : FLines) data += line + "\r\n";
    platform::WriteFileBytes(FFileName, data);
    FSaveError = FRefusedWrite;
  } catch (const std::exception& e) {
    // The old file stays whole; the next save tries again.
    FSaveError = e.what();
  }
}
