#include "jobs/TrimFile.h"

#include "core/NDSRom.h"
#include "core/Trace.h"
#include "core/TrimSetup.h"
#include "jobs/BatchProgress.h"
#include "jobs/ChecksumJob.h"
#include "jobs/RomRename.h"
#include "jobs/TargetName.h"
#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/Format.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

using platform::ExtractFileName;
using platform::ExtractFilePath;

namespace batch {

namespace {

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

}  // namespace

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
  const bool datOnly = options.namesFrom && options.datNamesOnly;
  // The whole file is read for it, before the ROM is held.
  if (options.namesFrom && (TrimSetup.RenameROM || datOnly))
    report.datName = DatGameOf(ChecksumFile(source, plainFile), *options.namesFrom);
  const Naming naming{datOnly ? !report.datName.empty() : bool(TrimSetup.RenameROM),
                      report.datName, datOnly};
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
      // The banner may lie behind the cut: the name is read first, as the
      // dry run reads it.
      if (naming.rename)
        newName = ExtractFilePath(source) + TitleName(rom, ExtractFilePath(source), naming, &unnamed);
      result = options.dryRun ? rom.PlanTrimInPlace() : rom.TrimInPlace();
      report.sizeAfter = options.dryRun ? rom.PlannedSize(true) : rom.FileSize();
    } else {
      std::string note;
      const std::string target = ComposeTarget(rom, mode, source, naming, &note);
      const platform::FileInFolder place = ledger.TargetPlace(target);
      platform::NameUse seen;
      report.message = ledger.CopyRefusal(source, target, place, seen);
      const int64_t copySize = restore ? rom.Capacity() : rom.PlannedSize(false);
      if (!report.message.empty()) {
        result = trFailed;
      } else if (options.dryRun) {
        CheckTargetCreatable(target);
        result = restore ? rom.PlanRestore() : rom.PlanTrimToFile();
        report.sizeAfter = copySize;
      } else {
        result = restore ? rom.RestoreToFile(target, seen, place)
                         : rom.TrimToFile(target, seen, place);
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

}  // namespace batch
