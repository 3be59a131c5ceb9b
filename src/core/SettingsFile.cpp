#include "core/SettingsFile.h"

#include "core/IniFile.h"
#include "core/TrimSetup.h"
#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/System.h"

namespace {

const char kSettingsName[] = "NDSTolvane.ini";
const char kSettingsFolder[] = "NDS Kavrel";
const char kSection[] = "Options";

}  // namespace

std::string GetSettingsFileName(const std::string& programFolder) {
  // Without a known folder a bare name would land in the current folder.
  if (!programFolder.empty()) {
    const std::string beside =
        platform::IncludeTrailingPathDelimiter(programFolder) + kSettingsName;
    if (platform::FileExists(beside)) return beside;
  }
  const std::string appData = GetSpecialFolderPath(nullptr, CSIDL_APPDATA);
  // Likewise, no settings file in the file system's root.
  if (appData.empty()) return std::string();
  return platform::IncludeTrailingPathDelimiter(appData) + kSettingsFolder + platform::kPathDelim +
         kSettingsName;
}

namespace {

// What this process last read from or wrote to a settings file. A save
// writes only the keys that differ from it, the ones the action changed, so
// a value someone edited by hand meanwhile stays as they wrote it.
struct KnownSettings {
  std::string fileName;
  TTrimSetup values;
};
KnownSettings* Known() {
  static KnownSettings known;
  return &known;
}
void Remember(const std::string& fileName, const TTrimSetup& values) {
  *Known() = {fileName, values};
}

// The settings file the start-up could not read, already reported: later
// saves that fail for the same reason say nothing more.
std::string& Unreadable() {
  static std::string fileName;
  return fileName;
}

// The keys of the section, in the order a first start writes them, and the
// field each one holds.
struct Key {
  const char* name;
  bool TTrimSetup::*flag = nullptr;
  uint8_t TTrimSetup::*byte = nullptr;
  std::string TTrimSetup::*text = nullptr;
};
const Key kKeys[] = {
    {"SecureTrim", &TTrimSetup::SecureTrim},
    {"Mode", nullptr, &TTrimSetup::Mode},
    {"CopyDest", nullptr, nullptr, &TTrimSetup::CopyDest},
    {"IncludeSubDirs", &TTrimSetup::IncludeSubDirs},
    {"NamePattern", nullptr, nullptr, &TTrimSetup::NamePattern},
    {"RenameROM", &TTrimSetup::RenameROM},
    {"RenameLang", nullptr, nullptr, &TTrimSetup::RenameLang},
    {"AppendLang", &TTrimSetup::AppendLang},
    {"UnicodeNames", &TTrimSetup::UnicodeNames},
    {"DatFile", nullptr, nullptr, &TTrimSetup::DatFile},
};

bool Same(const Key& k, const TTrimSetup& a, const TTrimSetup& b) {
  return k.flag ? a.*k.flag == b.*k.flag : k.byte ? a.*k.byte == b.*k.byte : a.*k.text == b.*k.text;
}

bool SameSetup(const TTrimSetup& a, const TTrimSetup& b) {
  for (const Key& k : kKeys)
    if (!Same(k, a, b)) return false;
  return true;
}

void ReadSetup(const TIniFile& ini, TTrimSetup& setup) {
  const TTrimSetup defaults;
  for (const Key& k : kKeys) {
    if (k.flag)
      setup.*k.flag = ini.ReadBool(kSection, k.name, defaults.*k.flag);
    else if (k.byte)  // a byte field: 258 reads as 2, -1 as 255
      setup.*k.byte =
          static_cast<uint8_t>(ini.ReadInteger(kSection, k.name, defaults.*k.byte) & 0xFF);
    else
      setup.*k.text = ini.ReadString(kSection, k.name, defaults.*k.text);
  }
}

// Writes the keys whose values differ between before and after (all of
// them with all), in one save.
void WriteChanged(TIniFile& ini, const TTrimSetup& before, const TTrimSetup& after, bool all) {
  TIniFile::Batch batch(ini);
  for (const Key& k : kKeys) {
    if (!all && Same(k, before, after)) continue;
    if (k.flag)
      ini.WriteBool(kSection, k.name, after.*k.flag);
    else if (k.byte)
      ini.WriteInteger(kSection, k.name, after.*k.byte);
    else
      ini.WriteString(kSection, k.name, after.*k.text);
  }
}

}  // namespace

void LoadTrimSetup(const std::string& fileName, TTrimSetup& setup, bool readOnly) {
  TIniFile ini(fileName, readOnly);
  if (!ini.LoadError().empty()) {
    setup = TTrimSetup();
    throw platform::EFOpenError(ini.LoadError());
  }
  ReadSetup(ini, setup);
  Remember(fileName, setup);
}

bool TrimSettingIsSaved(const std::string& fileName, const std::string& key) {
  TIniFile ini(fileName, /*readOnly=*/true);
  // No value holds a line break: this one stands for none.
  return ini.ReadString(kSection, key, "\n") != "\n";
}

void SaveTrimSetup(const std::string& fileName, const TTrimSetup& setup) {
  // A file that is not there gets every key, as at a first start.
  const bool fresh = platform::NothingAt(fileName);
  const KnownSettings& known = *Known();
  const bool knownFile = !fresh && known.fileName == fileName;
  if (knownFile && SameSetup(known.values, setup)) return;  // nothing changed
  {
    // Read afresh: every line stays as it is on disk now.
    TIniFile ini(fileName);
    if (!ini.LoadError().empty() && Unreadable() == fileName) return;  // told at start-up
    TTrimSetup before;
    if (!knownFile) ReadSetup(ini, before);
    WriteChanged(ini, knownFile ? known.values : before, setup, fresh);
    if (!ini.SaveError().empty()) throw platform::EWriteError(ini.SaveError());
  }
  Remember(fileName, setup);
}

void InitTrimSetup(const std::string& fileName) {
  if (fileName.empty()) {
    TrimSetup = TTrimSetup();
    return;
  }
  platform::ForceDirectories(platform::ExtractFilePath(fileName));
  if (!platform::NothingAt(fileName)) {
    // Read only: the window never rewrites a file it has only read.
    try {
      LoadTrimSetup(fileName, TrimSetup, /*readOnly=*/true);
    } catch (const std::exception& e) {
      Unreadable() = fileName;
      throw platform::EFOpenError(std::string(e.what()) +
                                  "\r\nThe default settings are used, and changes are not saved, "
                                  "until it can be read; the file is left as it is.");
    }
  } else {
    TrimSetup = TTrimSetup();
    SaveTrimSetup(fileName, TrimSetup);
  }
}
