#include "jobs/TargetName.h"

#include "core/NDSRom.h"
#include "core/TitleName.h"
#include "core/TrimSetup.h"
#include "platform/FileOps.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

using platform::ExtractFileName;
using platform::ExtractFilePath;

namespace batch {

std::string TitleName(const TNDSRom& rom, const std::string& folder, const Naming& naming,
                      std::string* unnamed) {
  // A dump database's name says the region already: no letter is added.
  const std::string fromDat = NameFromText(naming.datName, TrimSetup.UnicodeNames);
  if (!fromDat.empty()) {
    const std::string fitted = FitTitle(fromDat, ".nds", platform::MaxNameLength(folder));
    if (!fitted.empty()) return fitted + ".nds";
  }
  if (naming.datOnly) {
    *unnamed = "its name in the DAT gives no file name here";
    return std::string();
  }
  if (!rom.HasBanner()) {
    *unnamed = "it has no title";
    return std::string();
  }
  const std::string title = GetGameTitle(&rom, TrimSetup.RenameLang, TrimSetup.UnicodeNames);
  if (title.empty()) {
    // A name of nothing but the region would start with a blank, and every
    // later ROM of that region would find it taken.
    if (TitleIsBlank(&rom, TrimSetup.RenameLang))
      *unnamed = "it has no title";
    else if (!TrimSetup.UnicodeNames && !GetGameTitle(&rom, TrimSetup.RenameLang, true).empty())
      *unnamed =
          "its title has no characters an ASCII name can hold: choose title names in every script";
    else
      *unnamed = "its title has no character a file name may hold";
    return std::string();
  }
  // The save's name is as long: ".sav" for ".nds".
  const std::string tail =
      ComposeTitleName("", GetRomLanguage(rom.GameCode()), TrimSetup.AppendLang);
  const std::string fitted = FitTitle(title, tail, platform::MaxNameLength(folder));
  if (fitted.empty()) {
    *unnamed = "its title name would be too long for a file name there";
    return std::string();
  }
  return fitted + tail;
}

bool HiddenName(const std::string& name) {
  // A name of just ".nds" is such a case where leading dots hide files.
  return platform::kLeadingDotHides && !name.empty() && name[0] == '.';
}

std::string HiddenNameMessage(const std::string& name) {
  return "its title name \"" + name + "\" would hide the file";
}

std::string ComposeTarget(const TNDSRom& rom, uint8_t mode, const std::string& source,
                          const Naming& naming, std::string* note) {
  const bool intoCopyDest = mode != tmNewFileTrim;
  // A CopyDest of blanks counts as unset. Raising here comes before any path is built, so copies
  // cannot land in a folder nobody chose.
  if (intoCopyDest && platform::Trim(TrimSetup.CopyDest).empty() &&
      !platform::kEmptyFolderIsDriveRoot)
    throw platform::EFCreateError("No folder for the copies is set: choose one in the options.");
  const std::string folder = intoCopyDest
                                 ? platform::IncludeTrailingPathDelimiter(TrimSetup.CopyDest)
                                 : ExtractFilePath(source);
  if (naming.rename) {
    std::string unnamed;
    // The length limit is that of the folder receiving the copy, not the source's. TitleName
    // writes unnamed only on refusal, so it must start out empty.
    const std::string title = TitleName(rom, folder, naming, &unnamed);
    if (unnamed.empty() && !HiddenName(title)) return folder + title;
    *note = "named as without renaming: " + (unnamed.empty() ? HiddenNameMessage(title) : unnamed);
  }
  if (!intoCopyDest)
    return folder + platform::Format(TrimSetup.NamePattern, {ExtractBaseName(source)});
  return folder + ExtractFileName(source);
}

std::string Quote(const std::string& path) {
  return "\"" + path + "\"";
}

}  // namespace batch
