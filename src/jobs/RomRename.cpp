#include "jobs/RomRename.h"

#include "core/TitleName.h"
#include "jobs/NameMoves.h"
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

// Whether `to` is free for `from`: not taken, or taken by that very file
// where the folder ignores letter case and only the case changes.
bool FreeFor(const BatchLedger& ledger, const std::string& from, const std::string& to) {
  if (!ledger.NameTaken(to)) return true;
  if (!CaseOnly(from, to)) return false;
  // Where the folder ignores case, the other case can only name the file
  // itself (a FUSE file system may give the two names two inodes).
  return ledger.IgnoresCase(ExtractFilePath(to)) || platform::IsSameFile(from, to);
}

std::string QuotedList(const std::vector<std::string>& paths) {
  std::string names;
  for (const std::string& path : paths) names += (names.empty() ? "" : ", ") + Quote(path);
  return names;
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
  // The ROM first, then each save that follows it, beside it and in the
  // launchers' saves folder: all of them or none.
  std::vector<NameMove> moves = {{source, newName}};
  for (const BatchLedger::SavePlace& place : ledger.SavePlacesOf(source)) {
    if (place.error)
      return RefuseRename(report, "its folder could not be searched for its save file: " +
                                      platform::SysErrorMessage(place.error));
    if (place.saves.size() > 1)
      return RefuseRename(report, "it has several save files: " + QuotedList(place.saves));
    if (place.saves.empty()) continue;
    // Whichever ROM came first would take the other's save along.
    const std::vector<std::string> others = ledger.RomsSharingSaves(source);
    if (!others.empty())
      return RefuseRename(report, "its save file " + Quote(place.saves[0]) + " belongs to " +
                                      QuotedList(others) + " as well");
    const std::string newSave = place.folder + ExtractBaseName(newName) + kSaveExt;
    if (ExtractFileName(place.saves[0]) == ExtractFileName(newSave)) continue;
    if (!FreeFor(ledger, place.saves[0], newSave))
      return RefuseRename(report, "its save file's new name " + Quote(newSave) + " exists");
    moves.push_back({place.saves[0], newSave});
  }

  if (ledger.DryRun()) {
    for (const NameMove& m : moves) {
      const std::string folder = ExtractFilePath(m.to).empty() ? "." : ExtractFilePath(m.to);
      if (const int e = platform::WriteAccessError(folder))
        return RefuseRename(report, platform::SysErrorMessage(e));
    }
  } else {
    bool undone = true;
    const int failed = MoveTogether(ExtractFilePath(source), moves,
                                    ledger.IgnoresCase(ExtractFilePath(newName)), &undone);
    if (failed == -2)
      return RefuseRename(report,
                          "the record of its renames cannot be written in its folder "
                          "(another run may be renaming there)");
    if (failed == 0)
      return RefuseRename(report, platform::SysErrorMessage(platform::LastSystemError()));
    if (failed > 0) {
      const std::string why = "its save file " + Quote(moves[failed].from) + " could not follow: " +
                              platform::SysErrorMessage(platform::LastSystemError());
      if (undone) return RefuseRename(report, why);
      // Not all could go back: the record lets the next run finish them.
      report.renameRefused = true;
      report.message = "renamed in part, but " + why;
      return;
    }
  }
  ledger.Renamed(source, newName, true);
  for (size_t k = 1; k < moves.size(); ++k) ledger.Renamed(moves[k].from, moves[k].to, false);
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
