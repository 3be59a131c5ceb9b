#include "jobs/DropBatch.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "core/NDSRom.h"
#include "core/TrimSetup.h"
#include "core/TitleName.h"
#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/FileStream.h"
#include "platform/FindFiles.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

using platform::ExtractFileName;
using platform::ExtractFilePath;

namespace {

const char kRomExt[] = ".nds";
const char kRomPattern[] = "*.nds";
const char kSaveExt[] = ".sav";

std::string StatusLine(int number, int count, const std::string& title) {
  return platform::Format(StatusFormat, {int64_t{number}, int64_t{count}, title});
}

// The ROM's title name; empty when it gets none, and *unnamed says why. The
// ASCII rule names even an empty title, as it always has.
std::string TitleName(const TNDSRom& rom, std::string* unnamed) {
  const std::string title = GetGameTitle(&rom, TrimSetup.RenameLang, TrimSetup.UnicodeNames);
  if (TrimSetup.UnicodeNames && title.empty()) {
    *unnamed = "its title has no character a file name may hold";
    return std::string();
  }
  return ComposeTitleName(title, GetRomLanguage(rom.GameCode()), TrimSetup.AppendLang);
}

// Where a leading dot hides a file, a title name that starts with one would
// make the ROM seem to vanish.
bool HiddenName(const std::string& name) {
  return platform::kLeadingDotHides && !name.empty() && name[0] == '.';
}

std::string HiddenNameMessage(const std::string& name) {
  return "its title name \"" + name + "\" would hide the file";
}

// The new file's path in the copy modes; every mode above tmNewFileTrim
// copies into CopyDest. A title name that would hide the copy gives way to
// the name the copy has without renaming, and *note says why.
std::string ComposeTarget(const TNDSRom& rom, uint8_t mode, const std::string& source,
                          std::string* note) {
  const bool intoCopyDest = mode != tmNewFileTrim;
  const std::string folder = intoCopyDest
                                 ? platform::IncludeTrailingPathDelimiter(TrimSetup.CopyDest)
                                 : ExtractFilePath(source);
  if (TrimSetup.RenameROM) {
    std::string unnamed;
    const std::string title = TitleName(rom, &unnamed);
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

// Paths compared as the file system compares names: absolute, with "." and
// ".." folded and delimiters single, so that "roms/a.nds" and
// "./roms/../roms/a.nds" in one drop are one name.
std::string PathKey(const std::string& path) {
  const std::string full = platform::ExpandFileName(path);
  std::vector<std::string> parts;
  // The drive ("C:") of a Windows path is never folded away.
  const size_t keep = platform::IsPathDelimiter(full, 0) ? 0 : 1;
  for (size_t start = 0; start <= full.size();) {
    size_t end = start;
    while (end < full.size() && !platform::IsPathDelimiter(full, end)) ++end;
    const std::string part = full.substr(start, end - start);
    if (part == "..") {
      if (parts.size() > keep) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    start = end + 1;
  }
  std::string key = keep ? std::string() : std::string(1, platform::kPathDelim);
  for (size_t i = 0; i < parts.size(); ++i)
    key += (i ? std::string(1, platform::kPathDelim) : "") + parts[i];
  return platform::kNamesIgnoreCase ? platform::AsciiLowerCase(key) : key;
}

// What one batch has written and renamed so far, so that it never writes
// over its own sources or its own copies, and so that a dry run predicts
// what the real run would do with the names it takes on the way.
class BatchLedger {
 public:
  BatchLedger(const TDropList& sources, bool dryRun)
      : sources_(sources), dryRun_(dryRun) {}

  bool DryRun() const { return dryRun_; }

  // Why a copy of source must not be written to target; empty when it may.
  // A target that is the source itself is left to the create error.
  std::string CopyRefusal(const std::string& source, const std::string& target) {
    const auto planned = planned_.find(PathKey(target));
    if (planned != planned_.end()) return WrittenBefore(target, planned->second);
    platform::FileId id;
    if (!platform::GetFileId(target, id)) return std::string();
    const auto written = written_.find(id);
    if (written != written_.end()) return WrittenBefore(target, written->second);
    if (!SourceIds().count(id)) return std::string();
    platform::FileId own;
    if (platform::GetFileId(source, own) && own == id) return std::string();
    return "not written: " + Quote(target) + " is one of this batch's sources";
  }

  void CopyWritten(const std::string& source, const std::string& target) {
    planned_[PathKey(target)] = source;
    platform::FileId id;
    if (!dryRun_ && platform::GetFileId(target, id)) written_[id] = source;
  }

  // Whether a rename to path finds the name taken, counting the renames a
  // dry run has only planned.
  bool NameTaken(const std::string& path) const {
    const std::string key = PathKey(path);
    if (taken_.count(key)) return true;
    if (vacated_.count(key)) return false;
    return platform::KindOf(path) != platform::EntryKind::kNone;
  }

  void Renamed(const std::string& from, const std::string& to, bool isRom) {
    if (dryRun_) {
      taken_.erase(PathKey(from));
      vacated_.insert(PathKey(from));
      vacated_.erase(PathKey(to));
      taken_.insert(PathKey(to));
    } else if (isRom) {
      // Still one of the sources under its new name.
      renamedSources_.push_back(to);
      platform::FileId id;
      if (sourceIdsKnown_ && platform::GetFileId(to, id)) sourceIds_.insert(id);
    }
    if (isRom) return;
    auto fromIndex = saves_.find(PathKey(platform::ExtractFilePath(from)));
    if (fromIndex != saves_.end()) {
      auto& names =
          fromIndex->second.names[platform::AsciiLowerCase(platform::ExtractFileName(from))];
      names.erase(std::remove(names.begin(), names.end(), platform::ExtractFileName(from)),
                  names.end());
    }
    auto toIndex = saves_.find(PathKey(platform::ExtractFilePath(to)));
    if (toIndex != saves_.end())
      toIndex->second.names[platform::AsciiLowerCase(platform::ExtractFileName(to))].push_back(
          platform::ExtractFileName(to));
  }

  // The save files of a ROM: its base name with ".sav" beside it, found
  // without regard to letter case; the exact spelling wins where it exists.
  // *error: why the folder could not be searched, 0 when it could.
  std::vector<std::string> SavesOf(const std::string& rom, int* error) {
    const std::string folder = ExtractFilePath(rom);
    const std::string want = ExtractBaseName(rom) + kSaveExt;
    FolderSaves& saves = SaveIndex(folder);
    *error = saves.error;
    const auto& names = saves.names[platform::AsciiLowerCase(want)];
    std::vector<std::string> found;
    for (const std::string& name : names) {
      if (name == want) return {folder + name};
      found.push_back(folder + name);
    }
    return found;
  }

 private:
  struct FolderSaves {
    int error = 0;
    // Lower-cased name to the names in the folder that fold to it.
    std::map<std::string, std::vector<std::string>> names;
  };

  // One read of a folder serves every ROM in it.
  FolderSaves& SaveIndex(const std::string& folder) {
    auto [it, added] = saves_.try_emplace(PathKey(folder));
    if (added) {
      FolderSaves& saves = it->second;
      for (const platform::FoundEntry e : platform::FindEntries(folder, "*.sav", &saves.error))
        if (!e.isDirectory)
          saves.names[platform::AsciiLowerCase(std::string(e.name))].emplace_back(e.name);
    }
    return it->second;
  }

  // Asked for only once a target exists.
  const std::set<platform::FileId>& SourceIds() {
    if (!sourceIdsKnown_) {
      sourceIdsKnown_ = true;
      platform::FileId id;
      for (const TDropList::Entry& source : sources_)
        if (platform::GetFileId(source.Path(), id)) sourceIds_.insert(id);
      for (const std::string& source : renamedSources_)
        if (platform::GetFileId(source, id)) sourceIds_.insert(id);
    }
    return sourceIds_;
  }

  std::string WrittenBefore(const std::string& target, const std::string& source) const {
    return "not written: " + Quote(target) + (dryRun_ ? " would be" : " was") + " written from " +
           Quote(source) + " earlier in this batch";
  }

  const TDropList& sources_;
  const bool dryRun_;
  bool sourceIdsKnown_ = false;
  std::set<platform::FileId> sourceIds_;
  std::vector<std::string> renamedSources_;
  std::map<std::string, std::string> planned_;       // target key -> source
  std::map<platform::FileId, std::string> written_;  // target -> source
  std::set<std::string> taken_, vacated_;            // dry runs' renames
  std::map<std::string, FolderSaves> saves_;         // folder key -> .sav names
};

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

// Gives a ROM trimmed in place its title name, and its save file the
// matching one; a dry run says what would happen. The ROM keeps its name
// when its save cannot follow, so the two never part.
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

// After a ROM is trimmed in place: its title name, or why it gets none.
void GiveTitleName(const std::string& source, const std::string& newName,
                   const std::string& unnamed, BatchLedger& ledger, FileReport& report) {
  if (!unnamed.empty())
    RefuseRename(report, unnamed);
  else if (!newName.empty())
    RenameRom(source, newName, ledger, report);
}

// What opening the source for writing would raise, for dry runs: asked of
// the file the dry run has open (without keeping anyone out).
void CheckWritable(const TNDSRom& rom, const std::string& source) {
  if (const int reason = rom.WriteAccessError())
    throw platform::EFOpenError("Cannot open file \"" +
                                platform::ExpandFileName(platform::Trim(source)) + "\". " +
                                platform::SysErrorMessage(reason));
}

// What writing the copy would raise, for dry runs. The source is held here
// too, so a target that is the source is refused as in the real run.
void CheckTargetCreatable(const std::string& target) {
  const std::string folder = ExtractFilePath(target).empty() ? "." : ExtractFilePath(target);
  int reason = platform::ReplaceError(target);
  if (!reason && !platform::DirectoryExists(folder)) reason = platform::kPathNotFound;
  // The copy is made beside the target, then takes its name.
  if (!reason) reason = platform::WriteAccessError(folder);
  if (reason)
    throw platform::EFCreateError("Cannot create file \"" + platform::ExpandFileName(target) +
                                  "\". " + platform::SysErrorMessage(reason));
}

// Why --lossless-only leaves a ROM as it is.
std::string LossMessage(const TCutReport& cut) {
  return platform::Format(
      "not lossless: %d of the %d bytes to cut are not 0xFF fill, the first at offset 0x%x",
      {cut.notFill, cut.length, cut.firstNotFill});
}

// Trims (or restores) one file of the drop list and fills in its report.
TTrimResult TrimOne(const std::string& source, bool plainFile, platform::FileInFolder at,
                    int number, int count, TrimView& view, const BatchOptions& options,
                    BatchLedger& ledger, FileReport& report) {
  // Taken once per file: a copy opens its source for reading only, so a
  // read-only ROM or medium can still be copied.
  const uint8_t mode = TrimSetup.Mode;
  const bool inPlace = mode == tmDirectTrim;
  // A dry run in place only looks, and lets writers in, so that it can then
  // ask whether the real run could open the file for writing.
  const platform::OpenMode openMode = options.dryRun && inPlace ? platform::OpenMode::kPeek
                                      : options.dryRun || !inPlace
                                          ? platform::OpenMode::kOpenReadDenyWrite
                                          : platform::OpenMode::kOpenReadWriteDenyWrite;
  TTrimResult result;
  std::string newName, unnamed;
  {
    TNDSRom rom(source, openMode, plainFile, at);
    if (openMode == platform::OpenMode::kPeek) CheckWritable(rom, source);
    report.sizeBefore = rom.SizeAtOpen();
    if (view.ShowsStatusLine()) view.SetHint(StatusLine(number, count, rom.HeaderTitle()));
    if (Tracing()) TraceLog("CurFile: " + ExtractFileName(source));
    view.ProcessMessages();
    rom.SetSecureTrim(TrimSetup.SecureTrim);
    const bool restore = options.restore;
    // Why this file is left as it is, where the header or the cut says so.
    std::string refusal;
    if (restore) {
      refusal = rom.RestoreRefusal();
    } else if (rom.TargetUsable() && (options.losslessOnly || options.examineCut)) {
      // Dry runs read it too: the prediction is the real run's.
      const TCutReport cut = rom.ExamineCut();
      report.lossless = cut.Lossless() ? 1 : 0;
      if (options.losslessOnly && !cut.Lossless()) refusal = LossMessage(cut);
    }
    if (!refusal.empty() || (!restore && !rom.TargetUsable())) {
      // No ROM image (or a size no trim may apply), a cut that would lose
      // data, or an image that cannot be restored: nothing is cut, padded,
      // written, replaced or renamed.
      result = trFailed;
      report.message = refusal;
      report.sizeAfter = inPlace ? rom.FileSize() : -1;
    } else if (inPlace && restore) {
      // Never renamed: it takes back the size it had, not a new name.
      result = options.dryRun ? rom.PlanRestore() : rom.RestoreInPlace();
      report.sizeAfter = options.dryRun ? rom.Capacity() : rom.FileSize();
    } else if (inPlace) {
      result = options.dryRun ? rom.PlanTrimInPlace() : rom.TrimInPlace();
      report.sizeAfter = options.dryRun ? rom.PlannedSize(true) : rom.FileSize();
      if (TrimSetup.RenameROM) newName = ExtractFilePath(source) + TitleName(rom, &unnamed);
    } else {
      std::string note;
      const std::string target = ComposeTarget(rom, mode, source, &note);
      report.message = ledger.CopyRefusal(source, target);
      const int64_t copySize = restore ? rom.Capacity() : rom.PlannedSize(false);
      if (!report.message.empty()) {
        result = trFailed;
      } else if (options.dryRun) {
        CheckTargetCreatable(target);
        result = restore ? rom.PlanRestore() : rom.PlanTrimToFile();
        report.sizeAfter = copySize;
      } else {
        result = restore ? rom.RestoreToFile(target) : rom.TrimToFile(target);
        if (result != trFailed) report.sizeAfter = copySize;
      }
      if (report.message.empty() && result != trFailed) {
        report.target = target;
        report.message = note;
        ledger.CopyWritten(source, target);
      }
    }
    if (restore && result == trAlreadyTrimmed)
      report.message = "already at its capacity" +
                       (report.message.empty() ? std::string() : "; " + report.message);
  }  // the source is closed before it may be renamed

  GiveTitleName(source, newName, unnamed, ledger, report);
  return result;
}

void StartBatch(int count, TrimView& view) {
  view.SetGaugeMax(count);
  view.SetGaugeProgress(0);
}

// Shows and traces one file's result and steps the gauge; an error shows no
// result.
void FinishFile(const FileReport& report, TrimView& view, int& success) {
  if (report.kind == FileReport::Kind::kResult) {
    view.SetHint(ResultText(report.result));
    if (Tracing()) TraceLog(ResultTrace(report.result));
    if (report.result == trOK) ++success;
  }
  view.FileDone(report);
  view.SetGaugeProgress(view.GaugeProgress() + 1);
  view.ProcessMessages();
}

void EndBatch(int success, int count, TrimView& view) {
  view.SetHint(SummaryText(success, count));
  view.SetGaugeProgress(0);
}

}  // namespace

bool PrepareDropList(std::vector<std::string>* fileList, TDropList* out,
                     std::vector<SearchError>* unread) {
  TraceLog("New file drop event.");
  if (!fileList) {
    TraceLog("Invalid file list.");
    return false;
  }
  if (fileList->empty()) {
    TraceLog("Empty file list retrieved.");
    return false;
  }
  TraceLog("Cleaning file list...");
  // The named files go to the list at once, the folders are searched after
  // them; *fileList is emptied on the way, so a large drop is held once.
  std::vector<std::string> folders;
  TDropList list;
  for (std::string& path : *fileList) {
    const platform::EntryKind kind = platform::KindOf(path);
    if (kind == platform::EntryKind::kFolder)
      folders.push_back(std::move(path));
    else if (kind != platform::EntryKind::kFile ||
             platform::AsciiLowerCase(platform::ExtractFileExt(path)) == kRomExt)
      list.AddNamed(path);
    std::string().swap(path);
  }
  fileList->clear();
  TraceLog("Checking for directories...");
  if (list.Empty() && folders.empty()) return false;

  const size_t named = list.Size();
  for (const std::string& folder : folders) {
    TraceLog("Dir detected: " + folder + "...");
    const size_t before = list.Size();
    SearchFiles(folder, list, kRomPattern, TrimSetup.IncludeSubDirs, unread);
    TraceLog(std::to_string(list.Size() - before) + " new files added.");
  }
  TraceLog("Dir search complete: " + std::to_string(list.Size() - named) +
           " files added to list");
  *out = std::move(list);
  return true;
}

int TrimDropList(const TDropList& list, TrimView& view, const BatchOptions& options) {
  const int count = static_cast<int>(list.Size());
  int success = 0;
  BatchLedger ledger(list, options.dryRun);
  TraceLog("---");
  TraceLog("New trim job: " + std::to_string(count) + " Files");
  TraceLog("---");
  StartBatch(count, view);

  // The folder the files are in is held while the batch works in it.
  const std::string* heldPath = nullptr;
  std::unique_ptr<platform::TFolder> held;
  int number = 0;
  for (const TDropList::Entry& entry : list) {
    ++number;
    if (entry.folder != heldPath) {
      heldPath = entry.folder;
      held.reset();
      if (heldPath) held = std::make_unique<platform::TFolder>(*heldPath);
    }
    const platform::FileInFolder at{held.get(), entry.name.data()};
    FileReport report;
    report.source = entry.Path();
    if (options.stopOnError) {
      report.result = TrimOne(report.source, entry.plainFile, at, number, count, view, options,
                              ledger, report);
    } else {
      try {
        report.result = TrimOne(report.source, entry.plainFile, at, number, count, view, options,
                                ledger, report);
      } catch (const std::exception& e) {
        report.kind = FileReport::Kind::kError;
        report.message = e.what();
        report.target.clear();
        report.renameRefused = false;
        report.sizeAfter = -1;
      }
    }
    FinishFile(report, view, success);
  }
  EndBatch(success, count, view);
  return success;
}

int TrimDropList(const std::vector<std::string>& fileList, TrimView& view,
                 const BatchOptions& options) {
  return TrimDropList(TDropList(fileList), view, options);
}

void FileDropTargetFileDrop(std::vector<std::string>* fileList, TrimView& view,
                            const BatchOptions& options) {
  TDropList list;
  if (!PrepareDropList(fileList, &list)) return;
  TrimDropList(list, view, options);
}

void TrimCommandLine(const std::vector<std::string>& args, TrimView& view) {
  if (args.empty()) return;
  const int count = static_cast<int>(args.size());
  int success = 0;
  const TDropList sources(args);
  BatchLedger ledger(sources, /*dryRun=*/false);
  StartBatch(count, view);
  for (int k = 1; k <= count; ++k) {
    const std::string& arg = args[static_cast<size_t>(k - 1)];
    FileReport report;
    report.source = arg;
    std::string newName, unnamed;
    {
      TNDSRom rom(arg);
      report.sizeBefore = rom.SizeAtOpen();
      view.SetHint(StatusLine(k, count, rom.HeaderTitle()));
      view.ProcessMessages();
      rom.SetSecureTrim(TrimSetup.SecureTrim);
      report.result = rom.TrimInPlace();
      report.sizeAfter = rom.FileSize();
      // A file that is no ROM image keeps its name.
      if (TrimSetup.RenameROM && rom.TargetUsable())
        newName = ExtractFilePath(arg) + TitleName(rom, &unnamed);
    }
    GiveTitleName(arg, newName, unnamed, ledger, report);
    FinishFile(report, view, success);
  }
  EndBatch(success, count, view);
}
