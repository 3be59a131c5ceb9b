/*
 * Trims dropped or command-line ROMs in place or into new files, and can rename them by title. For
 * a drop, PrepareDropList rewrites the caller's vector and TrimDropList sends its entries through
 * TrimOne, which fills a FileReport; TrimCommandLine has a shorter loop of its own that trims in
 * place. Both loops share StartBatch, FinishFile and EndBatch, which keep the gauge and the
 * success count. The settings are read from the global TrimSetup while the batch runs, so they
 * must not change under it.
 */
#include "jobs/DropJob.h"

#include <memory>

#include "core/NDSRom.h"
#include "core/TrimSetup.h"
#include "core/UnitFunctions.h"
#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

using platform::ExtractFileName;
using platform::ExtractFilePath;

namespace {

// Written in lower case because extensions are lowered before they are compared with it.
const char kRomExt[] = ".nds";
const char kRomPattern[] = "*.nds";

std::string StatusLine(int number, int count, const std::string& title) {
  return platform::Format(StatusFormat, {int64_t{number}, int64_t{count}, title});
}

// Gives a bare file name, which callers append to a folder path that already ends in its
// delimiter. It reads from the ROM, so it has to be called while the ROM is open.
std::string TitleName(const TNDSRom& rom) {
  return ComposeTitleName(GetGameTitle(&rom, TrimSetup.RenameLang), GetRomLanguage(rom.GameCode()),
                          TrimSetup.AppendLang);
}

// The new file's path in the copy modes; every mode above tmNewFileTrim
// copies into CopyDest.
std::string ComposeTarget(const TNDSRom& rom, uint8_t mode, const std::string& source) {
  // TrimOne deals with tmDirectTrim before it calls this; that mode would be taken for a copy into
  // CopyDest here.
  const bool intoCopyDest = mode != tmNewFileTrim;
  const std::string folder = intoCopyDest
                                 ? platform::IncludeTrailingPathDelimiter(TrimSetup.CopyDest)
                                 : ExtractFilePath(source);
  // The title name comes before the pattern and the old name, in both kinds of folder.
  if (TrimSetup.RenameROM) return folder + TitleName(rom);
  if (!intoCopyDest)
    return folder + platform::Format(TrimSetup.NamePattern, {ExtractBaseName(source)});
  return folder + ExtractFileName(source);
}

// The save file follows the ROM's new name, whether or not the ROM moved.
void MoveSaveFile(const std::string& oldRom, const std::string& newRom) {
  // For "roms/a.nds" this looks for "roms/a.sav". The rename does not replace, so a save already
  // under the new name stays and the old one keeps its name; the outcome is not reported.
  const std::string oldSave = ExtractFilePath(oldRom) + ExtractBaseName(oldRom) + ".sav";
  if (platform::FileExists(oldSave))
    platform::RenameNoReplace(oldSave, ExtractFilePath(newRom) + ExtractBaseName(newRom) + ".sav");
}

// What opening the source for writing would raise, for dry runs.
void CheckWritable(const std::string& source) {
  // Zero means that access is granted; any other value is the system's error code and becomes the
  // message text.
  if (const int reason = platform::WriteAccessError(platform::Trim(source)))
    throw platform::EFOpenError("Cannot open file \"" + platform::ExpandFileName(source) + "\". " +
                                platform::SysErrorMessage(reason));
}

// What creating the target would raise, for dry runs.
void CheckTargetCreatable(const std::string& source, const std::string& target) {
  // A target without a path lies in the current folder, which needs a name before it can be
  // tested.
  const std::string folder = ExtractFilePath(target).empty() ? "." : ExtractFilePath(target);
  int reason = 0;
  // The order matters: the source itself exists and may well be writable, so the last test alone
  // would let it pass as a target. That last test asks the file when there is one, and otherwise
  // the folder that would receive it.
  if (platform::IsSameFile(source, target))
    reason = platform::kSharingViolation;
  else if (platform::DirectoryExists(target))
    reason = platform::kIsAFolder;
  else if (!platform::DirectoryExists(folder))
    reason = platform::kPathNotFound;
  else
    reason = platform::WriteAccessError(platform::FileExists(target) ? target : folder);
  if (reason)
    throw platform::EFCreateError("Cannot create file \"" + platform::ExpandFileName(target) +
                                  "\". " + platform::SysErrorMessage(reason));
}

// Trims one file of the drop list and fills in its report.
TTrimResult TrimOne(const std::string& source, int number, int count, TrimView& view,
                    const BatchOptions& options, FileReport& report) {
  // Taken before anything is opened or cut, since a trim in place changes this very file.
  report.sizeBefore = platform::FileSizeOf(source);
  TTrimResult result;
  bool renameSource = false;
  std::string newName;
  // The real run opens every source for writing; a dry run asks first,
  // before its own read-only handle could stand in the way.
  if (options.dryRun) CheckWritable(source);
  {
    // The second argument opens the ROM read-only for a dry run. The enclosing block sets the
    // lifetime: the handle is gone before the rename below.
    auto rom = std::make_unique<TNDSRom>(source, options.dryRun);
    view.SetHint(StatusLine(number, count, rom->HeaderTitle()));
    TraceLog("CurFile: " + ExtractFileName(source));
    view.ProcessMessages();
    // Has to come before the trim or plan calls, which work with this choice.
    rom->SetSecureTrim(TrimSetup.SecureTrim);
    const uint8_t mode = TrimSetup.Mode;
    if (!rom->TargetUsable()) {
      // No ROM image (or a size no trim may apply): nothing is cut, written,
      // replaced or renamed.
      result = trFailed;
      // A direct trim leaves the file at its size, while a copy mode has made no file to measure,
      // which -1 stands for.
      report.sizeAfter = mode == tmDirectTrim ? rom->FileSize() : -1;
    } else if (mode == tmDirectTrim) {
      result = options.dryRun ? rom->PlanTrimInPlace() : rom->TrimInPlace();
      report.sizeAfter = options.dryRun ? rom->PlannedSize(true) : rom->FileSize();
      // The name is worked out now because it needs the open ROM, and the rename waits because it
      // needs the closed file. The trim's result plays no part in this choice.
      if (TrimSetup.RenameROM) {
        renameSource = true;
        newName = ExtractFilePath(source) + TitleName(*rom);
      }
    } else {
      const std::string target = ComposeTarget(*rom, mode, source);
      if (options.dryRun) {
        // Raises if the target could not be created, so no plan is made and no target is reported.
        CheckTargetCreatable(source, target);
        result = rom->PlanTrimToFile();
        report.sizeAfter = rom->PlannedSize(false);
      } else {
        if (platform::FileExists(target)) platform::EraseFile(target);
        result = rom->TrimToFile(target);
        report.sizeAfter = platform::FileSizeOf(target);
      }
      report.target = target;
    }
  }  // the source is closed before it may be renamed

  if (renameSource) {
    // A dry run names the target only when neither a file nor a folder has that name, as the real
    // rename does not replace. Save files are not looked at here.
    if (options.dryRun) {
      if (!platform::FileExists(newName) && !platform::DirectoryExists(newName))
        report.target = newName;
    } else {
      if (platform::RenameNoReplace(source, newName)) report.target = newName;
      MoveSaveFile(source, newName);
    }
  }
  return result;
}

void StartBatch(int count, TrimView& view) {
  view.SetGaugeMax(count);
  view.SetGaugeProgress(0);
}

// Shows and traces one file's result and steps the gauge; an error shows no
// result.
void FinishFile(const FileReport& report, TrimView& view, int& success) {
  // Errors skip the hint and the count but still reach FileDone and step the gauge, so the gauge
  // arrives at count even when files fail.
  if (report.kind == FileReport::Kind::kResult) {
    view.SetHint(ResultText(report.result));
    TraceLog(ResultTrace(report.result));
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

// Works on the caller's vector in two passes: {a.txt, dir, b.nds} first becomes {dir, b.nds}, then
// {b.nds, ROMs found in dir}. The result is still true when the folders hold no ROMs and the list
// ends up empty.
bool PrepareDropList(std::vector<std::string>* fileList) {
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
  // The index stands still after an erase, because the next entry has moved into the freed place.
  for (size_t i = 0; i < fileList->size();) {
    const std::string& entry = (*fileList)[i];
    // Only existing files are judged by extension. Folders stay for the second pass, and missing
    // paths stay so that trimming them reports the error.
    if (IsExistingFile(entry) &&
        platform::AsciiLowerCase(platform::ExtractFileExt(entry)) != kRomExt)
      fileList->erase(fileList->begin() + static_cast<std::ptrdiff_t>(i));
    else
      ++i;
  }
  TraceLog("Checking for directories...");
  if (fileList->empty()) return false;

  // Found files are kept apart until the loop ends, so they are not themselves tested for being
  // folders.
  std::vector<std::string> collected;
  for (size_t i = 0; i < fileList->size();) {
    const std::string entry = (*fileList)[i];
    if (!IsExistingDir(entry)) {
      ++i;
      continue;
    }
    TraceLog("Dir detected: " + entry + "...");
    std::vector<std::string> found;
    SearchFiles(entry, found, kRomPattern, TrimSetup.IncludeSubDirs);
    collected.insert(collected.end(), found.begin(), found.end());
    TraceLog(std::to_string(found.size()) + " new files added.");
    fileList->erase(fileList->begin() + static_cast<std::ptrdiff_t>(i));
  }
  TraceLog("Dir search complete: " + std::to_string(collected.size()) + " files added to list");
  fileList->insert(fileList->end(), collected.begin(), collected.end());
  return true;
}

int TrimDropList(const std::vector<std::string>& fileList, TrimView& view,
                 const BatchOptions& options) {
  const int count = static_cast<int>(fileList.size());
  int success = 0;
  TraceLog("---");
  TraceLog("New trim job: " + std::to_string(count) + " Files");
  TraceLog("---");
  StartBatch(count, view);

  for (int i = 0; i < count; ++i) {
    FileReport report;
    report.source = fileList[static_cast<size_t>(i)];
    if (options.stopOnError) {
      report.result = TrimOne(report.source, i + 1, count, view, options, report);
    } else {
      try {
        report.result = TrimOne(report.source, i + 1, count, view, options, report);
      } catch (const std::exception& e) {
        // TrimOne may have set a target or size before it threw; both are reset, while sizeBefore
        // stays for the report.
        report.kind = FileReport::Kind::kError;
        report.message = e.what();
        report.target.clear();
        report.sizeAfter = -1;
      }
    }
    FinishFile(report, view, success);
  }
  EndBatch(success, count, view);
  return success;
}

void FileDropTargetFileDrop(std::vector<std::string>* fileList, TrimView& view,
                            const BatchOptions& options) {
  // The caller's vector is left holding the expanded list, not the paths that were dropped.
  if (PrepareDropList(fileList)) TrimDropList(*fileList, view, options);
}

// Trims in place whatever TrimSetup.Mode says, and takes the arguments as they are: folders are
// not searched and extensions not checked. Nothing is caught here, so an exception ends the loop
// and leaves the remaining files alone.
void TrimCommandLine(const std::vector<std::string>& args, TrimView& view) {
  if (args.empty()) return;
  const int count = static_cast<int>(args.size());
  int success = 0;
  StartBatch(count, view);
  for (int k = 1; k <= count; ++k) {
    const std::string& arg = args[static_cast<size_t>(k - 1)];
    FileReport report;
    report.source = arg;
    report.sizeBefore = platform::FileSizeOf(arg);
    std::string newName;
    // Declared outside the block because it is decided while the ROM is open and acted on once it
    // is closed.
    bool rename;
    {
      auto rom = std::make_unique<TNDSRom>(arg);
      view.SetHint(StatusLine(k, count, rom->HeaderTitle()));
      view.ProcessMessages();
      rom->SetSecureTrim(TrimSetup.SecureTrim);
      report.result = rom->TrimInPlace();
      report.sizeAfter = rom->FileSize();
      // A file that is no ROM image keeps its name.
      rename = TrimSetup.RenameROM && rom->TargetUsable();
      if (rename) newName = ExtractFilePath(arg) + TitleName(*rom);
    }
    if (rename) {
      if (platform::RenameNoReplace(arg, newName)) report.target = newName;
      MoveSaveFile(arg, newName);
    }
    FinishFile(report, view, success);
  }
  EndBatch(success, count, view);
}
