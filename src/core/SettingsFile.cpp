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

void LoadTrimSetup(const std::string& fileName, TTrimSetup& setup, bool readOnly) {
  const TTrimSetup defaults;
  TIniFile ini(fileName, readOnly);
  if (!ini.LoadError().empty()) {
    setup = defaults;
    throw platform::EFOpenError(ini.LoadError());
  }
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

void SaveTrimSetup(const std::string& fileName, const TTrimSetup& setup) {
  TIniFile ini(fileName);
  ini.WriteBool(kSection, "SecureTrim", setup.SecureTrim);
  ini.WriteInteger(kSection, "Mode", setup.Mode);
  ini.WriteString(kSection, "CopyDest", setup.CopyDest);
  ini.WriteBool(kSection, "IncludeSubDirs", setup.IncludeSubDirs);
  ini.WriteString(kSection, "NamePattern", setup.NamePattern);
  ini.WriteBool(kSection, "RenameROM", setup.RenameROM);
  ini.WriteString(kSection, "RenameLang", setup.RenameLang);
  ini.WriteBool(kSection, "AppendLang", setup.AppendLang);
  ini.WriteBool(kSection, "UnicodeNames", setup.UnicodeNames);
  if (!ini.SaveError().empty()) throw platform::EWriteError(ini.SaveError());
}

void InitTrimSetup(const std::string& fileName) {
  if (fileName.empty()) {
    TrimSetup = TTrimSetup();
    return;
  }
  platform::ForceDirectories(platform::ExtractFilePath(fileName));
  if (platform::KindOf(fileName) != platform::EntryKind::kNone) {
    try {
      LoadTrimSetup(fileName, TrimSetup);
    } catch (const std::exception& e) {
      throw platform::EFOpenError(std::string(e.what()) +
                                  "\r\nThe default settings are used until it can be read; the "
                                  "file is left as it is.");
    }
  } else {
    TrimSetup = TTrimSetup();
    SaveTrimSetup(fileName, TrimSetup);
  }
}
