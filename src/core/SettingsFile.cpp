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

void ReadSetup(const TIniFile& ini, TTrimSetup& setup) {
  const TTrimSetup defaults;
  setup.SecureTrim = ini.ReadBool(kSection, "SecureTrim", defaults.SecureTrim);
  // A byte field: 258 reads as 2, -1 as 255.
  setup.Mode = static_cast<uint8_t>(ini.ReadInteger(kSection, "Mode", defaults.Mode) & 0xFF);
  setup.CopyDest = ini.ReadString(kSection, "CopyDest", defaults.CopyDest);
  setup.IncludeSubDirs = ini.ReadBool(kSection, "IncludeSubDirs", defaults.IncludeSubDirs);
  setup.NamePattern = ini.ReadString(kSection, "NamePattern", defaults.NamePattern);
  setup.RenameROM = ini.ReadBool(kSection, "RenameROM", defaults.RenameROM);
  setup.RenameLang = ini.ReadString(kSection, "RenameLang", defaults.RenameLang);
  setup.AppendLang = ini.ReadBool(kSection, "AppendLang", defaults.AppendLang);
  setup.UnicodeNames = ini.ReadBool(kSection, "UnicodeNames", defaults.UnicodeNames);
}

// Writes the keys whose values differ between before and after (all of
// them with all), in the order a first start writes them.
void WriteChanged(TIniFile& ini, const TTrimSetup& before, const TTrimSetup& after, bool all) {
  if (all || before.SecureTrim != after.SecureTrim)
    ini.WriteBool(kSection, "SecureTrim", after.SecureTrim);
  if (all || before.Mode != after.Mode) ini.WriteInteger(kSection, "Mode", after.Mode);
  if (all || before.CopyDest != after.CopyDest)
    ini.WriteString(kSection, "CopyDest", after.CopyDest);
  if (all || before.IncludeSubDirs != after.IncludeSubDirs)
    ini.WriteBool(kSection, "IncludeSubDirs", after.IncludeSubDirs);
  if (all || before.NamePattern != after.NamePattern)
    ini.WriteString(kSection, "NamePattern", after.NamePattern);
  if (all || before.RenameROM != after.RenameROM)
    ini.WriteBool(kSection, "RenameROM", after.RenameROM);
  if (all || before.RenameLang != after.RenameLang)
    ini.WriteString(kSection, "RenameLang", after.RenameLang);
  if (all || before.AppendLang != after.AppendLang)
    ini.WriteBool(kSection, "AppendLang", after.AppendLang);
  if (all || before.UnicodeNames != after.UnicodeNames)
    ini.WriteBool(kSection, "UnicodeNames", after.UnicodeNames);
}

bool SameSetup(const TTrimSetup& a, const TTrimSetup& b) {
  return a.SecureTrim == b.SecureTrim && a.Mode == b.Mode && a.CopyDest == b.CopyDest &&
         a.IncludeSubDirs == b.IncludeSubDirs && a.NamePattern == b.NamePattern &&
         a.RenameROM == b.RenameROM && a.RenameLang == b.RenameLang &&
         a.AppendLang == b.AppendLang && a.UnicodeNames == b.UnicodeNames;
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
