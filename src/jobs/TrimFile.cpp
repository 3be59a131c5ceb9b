#include "jobs/TrimFile.h"

#include <utility>

#include "core/BannerIcon.h"
#include "core/NDSRom.h"
#include "core/TitleName.h"
#include "core/Trace.h"
#include "core/TrimSetup.h"
#include "jobs/BatchOptions.h"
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
// In a dry run, whether the copy could be written; where the batch makes
// the folder, that it will be.
void CheckTargetCreatable(const std::string& target, const std::string& folderToMake) {
  const std::string folder = ExtractFilePath(target).empty() ? "." : ExtractFilePath(target);
  if (!folderToMake.empty() && folder == platform::IncludeTrailingPathDelimiter(folderToMake))
    return;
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

// The note that tells what a trim without the margin costs.
const char kSignatureNote[] =
    "download play will no longer work: its signature behind the used size is cut "
    "(the 512-byte margin keeps it)";

void AddNote(FileReport& report, const std::string& note) {
  report.message += (report.message.empty() ? "" : "; ") + note;
}

// The same file reached again by another name: handled once.
TTrimResult SameFileAgain(FileReport& report, const std::string& earlier) {
  report.message = "the same file as " + Quote(earlier) + ", handled earlier in this batch";
  return trAlreadyTrimmed;
}

TTrimResult TrimSource(const std::string& source, bool plainFile, platform::FileInFolder at,
                       BatchRun& run, FileReport& report) {
  const BatchOptions& options = run.options;
  BatchLedger& ledger = run.ledger;
  TrimView& view = run.view;
  // Taken once per file: a copy opens its source for reading only, so a
  // read-only ROM or medium can still be copied.
  const uint8_t mode = options.commandLineFiles ? uint8_t{tmDirectTrim} : TrimSetup.Mode;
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
  // The whole file is read for it, before the ROM is held; a file that is
  // no ROM image is named after nothing.
  if (options.namesFrom && (TrimSetup.RenameROM || datOnly)) {
    const ChecksumReport sums = ChecksumFile(source, plainFile, at);
    if (sums.headerChecksumMatches || options.ignoreHeaderChecksum) {
      DatGame game = DatGameOf(sums, *options.namesFrom);
      report.datName = std::move(game.name);
      report.datFile = std::move(game.datFile);
    }
  }
  const Naming naming{datOnly ? !report.datName.empty() : bool(TrimSetup.RenameROM), report.datName,
                      datOnly};
  {
    TNDSRom rom(source, openMode, plainFile, at);
    const std::string earlier = ledger.SameFileAs(rom.Id(), source, !at.found);
    if (!earlier.empty()) {
      report.datName.clear();
      report.datFile.clear();
      return SameFileAgain(report, earlier);
    }
    if (openMode == platform::OpenMode::kPeek) CheckWritable(rom, source);
    report.sizeBefore = rom.SizeAtOpen();
    rom.SetIgnoreHeaderChecksum(options.ignoreHeaderChecksum);
    if (view.ShowsBanner()) {
      // The banner the names and the layout check read, read once for all.
      report.icon = GetBannerIcon(rom);
      report.hasBanner = report.icon != nullptr;
      if (report.hasBanner)
        report.title = GetGameTitle(&rom, TrimSetup.RenameLang, TrimSetup.UnicodeNames);
      view.SetIcon(report.icon.get());
    }
    if (view.ShowsStatusLine()) view.SetHint(StatusLine(run.number, run.count, rom.HeaderTitle()));
    if (Tracing() && !options.commandLineFiles) TraceLog("CurFile: " + ExtractFileName(source));
    view.ProcessMessages();
    rom.SetSecureTrim(TrimSetup.SecureTrim);
    const bool restore = options.restore;
    // Why this file is left as it is, where the header, the image's layout
    // or the cut says so.
    std::string refusal = restore ? rom.RestoreRefusal() : rom.TrimRefusal();
    if (refusal.empty() && !restore && (options.losslessOnly || options.examineCut)) {
      // Dry runs read it too: the prediction is the real run's.
      const TCutReport cut = rom.ExamineCut();
      report.lossless = cut.Lossless() ? 1 : 0;
      if (options.losslessOnly && !cut.Lossless()) refusal = LossMessage(cut);
    }
    if (!refusal.empty()) {
      // No ROM image, an image whose header does not fit it, a cut that
      // would lose data, or an image that cannot be restored: nothing is
      // cut, padded, written, replaced or renamed.
      result = trFailed;
      // A file that is no ROM image is an error of the batch, not a ROM
      // that failed.
      if (!rom.IsRomImage()) report.kind = FileReport::Kind::kError;
      report.message = refusal;
      report.datName.clear();
      report.datFile.clear();
      report.sizeAfter = inPlace ? rom.FileSize() : -1;
    } else if (inPlace && restore) {
      // Never renamed: it takes back the size it had, not a new name.
      result = options.dryRun ? rom.PlanRestore() : rom.RestoreInPlace();
      report.sizeAfter = options.dryRun ? rom.Capacity() : rom.FileSize();
    } else if (inPlace) {
      // The name is read before the cut, as the dry run reads it.
      if (naming.rename)
        newName =
            ExtractFilePath(source) + TitleName(rom, ExtractFilePath(source), naming, &unnamed);
      result = options.dryRun ? rom.PlanTrimInPlace() : rom.TrimInPlace();
      report.sizeAfter = options.dryRun ? rom.PlannedSize(true) : rom.FileSize();
      if (result == trFailed) {
        // Found changed by another program: it keeps its name too.
        report.message = rom.TrimRefusal();
        newName.clear();
        unnamed.clear();
      }
      report.signatureCut = result == trOK && rom.CutsSignature();
    } else {
      std::string note;
      const std::string target = ComposeTarget(rom, mode, source, naming, &note);
      run.WritingInto(ExtractFilePath(target));
      const platform::FileInFolder place = ledger.TargetPlace(target);
      platform::NameUse seen;
      report.message = ledger.CopyRefusal(rom.Id(), target, place, seen);
      const int64_t copySize = restore ? rom.Capacity() : rom.PlannedSize(false);
      const TTrimResult plan = restore ? rom.PlanRestore() : rom.PlanTrimToFile();
      // A card refreshed with the same copies: what is there already is
      // neither written again nor replaced.
      const bool there = report.message.empty() && seen == platform::NameUse::kNames &&
                         plan != trFailed && rom.CopyIsAt(target, restore, options.sizesOnly);
      if (!report.message.empty()) {
        result = trFailed;
      } else if (there) {
        result = trOK;
        report.alreadyThere = true;
        report.sizeAfter = copySize;
      } else if (options.dryRun) {
        CheckTargetCreatable(target, run.folderToMake);
        result = plan;
        report.sizeAfter = copySize;
      } else {
        result =
            restore ? rom.RestoreToFile(target, seen, place) : rom.TrimToFile(target, seen, place);
        if (result != trFailed) {
          report.sizeAfter = copySize;
          run.Changed(ExtractFilePath(target));
        }
      }
      if (report.message.empty() && result == trFailed && !restore)
        report.message = rom.ShortCopyRefusal();
      if (report.message.empty() && result != trFailed) {
        report.target = target;
        report.message = note;
        report.replaced = !there && seen == platform::NameUse::kNames;
        ledger.CopyWritten(source, target, !there);
        report.signatureCut = !restore && !there && result == trOK && rom.CutsSignature();
      }
    }
    if (restore && result == trAlreadyTrimmed)
      report.message = "already at its capacity" +
                       (report.message.empty() ? std::string() : "; " + report.message);
    if (inPlace && result == trOK && !options.dryRun) run.Changed(ExtractFilePath(source));
  }  // the source is closed before it may be renamed

  GiveTitleName(source, newName, unnamed, ledger, report);
  if (!report.target.empty() && inPlace) run.Changed(ExtractFilePath(source));
  if (report.replaced)
    AddNote(report, options.dryRun ? "would replace an older file" : "replaced an older file");
  if (report.signatureCut) AddNote(report, kSignatureNote);
  return result;
}

}  // namespace

TTrimResult TrimOne(const TDropList::Entry& entry, BatchRun& run, FileReport& report) {
  const std::string& source = report.source;
  run.SeeFolder(entry.folder ? *entry.folder : ExtractFilePath(source));
  const platform::FileInFolder at = run.Place(entry);
  try {
    return TrimSource(source, entry.plainFile, at, run, report);
  } catch (const platform::EFOpenError&) {
    // Named once more after this batch gave it its title name.
    const std::string earlier = run.ledger.RenamedAwayFrom(source);
    if (earlier.empty()) throw;
    std::string name = source;  // source is report's own
    report = FileReport();
    report.source = std::move(name);
    return SameFileAgain(report, earlier);
  }
}

}  // namespace batch
