#include "jobs/RomRename.h"

#include "core/TitleName.h"
#include "jobs/TargetName.h"
#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

using platform::ExtractFileName;
using platform::ExtractFilePath;

namespace batch {

namespace {

void RefuseRename(FileReport& report, const std::string& why) {
  report.renameRefused = true;
  report.message = "not renamed: " + why;
}

// The new name differs from the old one in letter case only.
bool CaseOnly(const std::string& from, const std::string& to) {
  return ExtractFileName(from) != ExtractFileName(to) &&
         platform::SameTextAscii(ExtractFileName(from), ExtractFileName(to));
}

// Whether `to` is free for `from`: not taken, or taken by that very file
// where names ignore letter case and only the case changes.
bool FreeFor(const BatchLedger& ledger, const std::string& from, const std::string& to) {
  return !ledger.NameTaken(to) || (CaseOnly(from, to) && platform::IsSameFile(from, to));
}

// Renames without replacing. A change of letter case only goes through a
// hidden name in between: where names ignore case, the new name would count
// as taken by the file itself.
bool MoveName(const std::string& from, const std::string& to) {
  if (!CaseOnly(from, to)) return platform::RenameNoReplace(from, to);
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    const std::string between = platform::TemporarySibling(from, attempt);
    if (!platform::RenameNoReplace(from, between)) {
      if (platform::KindOf(between) != platform::EntryKind::kNone) continue;
      return false;
    }
    if (platform::RenameNoReplace(between, to)) return true;
    const int reason = platform::LastSystemError();
    platform::RenameNoReplace(between, from);
    platform::SetLastSystemError(reason);
    return false;
  }
  return false;
}

}  // namespace

void RenameRom(const std::string& source, const std::string& newName, BatchLedger& ledger,
               FileReport& report) {
  if (ExtractFileName(source) == ExtractFileName(newName)) return;  // named so already
  if (HiddenName(ExtractFileName(newName)))
    return RefuseRename(report, HiddenNameMessage(ExtractFileName(newName)));
  if (!FreeFor(ledger, source, newName)) {
    // Another name of the same file (a hard link, a short name) is no clash.
    if (platform::IsSameFile(source, newName)) return;
    return RefuseRename(report, Quote(newName) + " exists");
  }
  int searchError = 0;
  const std::vector<std::string> saves = ledger.SavesOf(source, &searchError);
  if (searchError)
    return RefuseRename(report, "its folder could not be searched for its save file: " +
                                    platform::SysErrorMessage(searchError));
  if (saves.size() > 1) {
    std::string names;
    for (const std::string& save : saves) names += (names.empty() ? "" : ", ") + Quote(save);
    return RefuseRename(report, "it has several save files: " + names);
  }
  if (!saves.empty()) {
    // Whichever ROM came first would take the other's save along.
    const std::vector<std::string> others = ledger.RomsSharingSaves(source);
    if (!others.empty()) {
      std::string names;
      for (const std::string& rom : others) names += (names.empty() ? "" : ", ") + Quote(rom);
      return RefuseRename(report, "its save file " + Quote(saves[0]) + " belongs to " + names +
                                      " as well");
    }
  }
  const std::string newSave = ExtractFilePath(newName) + ExtractBaseName(newName) + kSaveExt;
  const bool moveSave = !saves.empty() && ExtractFileName(saves[0]) != ExtractFileName(newSave);
  if (moveSave && !FreeFor(ledger, saves[0], newSave))
    return RefuseRename(report, "its save file's new name " + Quote(newSave) + " exists");

  if (ledger.DryRun()) {
    const std::string folder = ExtractFilePath(newName).empty() ? "." : ExtractFilePath(newName);
    if (const int e = platform::WriteAccessError(folder))
      return RefuseRename(report, platform::SysErrorMessage(e));
  } else {
    if (!MoveName(source, newName))
      return RefuseRename(report, platform::SysErrorMessage(platform::LastSystemError()));
    if (moveSave && !MoveName(saves[0], newSave)) {
      const std::string why = "its save file " + Quote(saves[0]) + " could not follow: " +
                              platform::SysErrorMessage(platform::LastSystemError());
      if (MoveName(newName, source)) return RefuseRename(report, why);
      // It could not go back either: say where it is.
      ledger.Renamed(source, newName, true);
      report.target = newName;
      report.renameRefused = true;
      report.message = "renamed, but " + why;
      return;
    }
  }
  ledger.Renamed(source, newName, true);
  if (moveSave) ledger.Renamed(saves[0], newSave, false);
  report.target = newName;
}

void GiveTitleName(const std::string& source, const std::string& newName,
                   const std::string& unnamed, BatchLedger& ledger, FileReport& report) {
  if (!unnamed.empty())
    RefuseRename(report, unnamed);
  else if (!newName.empty())
    RenameRom(source, newName, ledger, report);
}

}  // namespace batch
