#include "jobs/DropBatch.h"

#include <memory>

#include "core/FileSearch.h"
#include "core/Trace.h"
#include "core/TrimSetup.h"
#include "jobs/BatchProgress.h"
#include "jobs/BatchRun.h"
#include "jobs/CopyFolder.h"
#include "jobs/CopyRoom.h"
#include "jobs/DatFile.h"
#include "jobs/TrimFile.h"
#include "platform/FileOps.h"
#include "platform/FindFiles.h"
#include "platform/Paths.h"
#include "platform/Strings.h"

using namespace batch;

namespace {

const char kRomPattern[] = "*.nds";

}  // namespace

bool PrepareDropList(std::vector<std::string>* fileList, TDropList* out,
                     std::vector<SearchError>* unread, std::vector<SkippedFile>* skipped) {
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
    else if (skipped)
      skipped->push_back({std::move(path), "not a .nds file: only ROM images named *.nds are trimmed"});
    std::string().swap(path);
  }
  fileList->clear();
  TraceLog("Checking for directories...");
  if (list.Empty() && folders.empty()) return false;

  const size_t named = list.Size();
  for (const std::string& folder : folders) {
    TraceLog("Dir detected: " + folder + "...");
    const size_t before = list.Size();
    SearchFiles(folder, list, kRomPattern, TrimSetup.IncludeSubDirs, unread, skipped);
    TraceLog(std::to_string(list.Size() - before) + " new files added.");
  }
  TraceLog("Dir search complete: " + std::to_string(list.Size() - named) + " files added to list");
  *out = std::move(list);
  return true;
}

namespace {

// Keeps a plan's reports and shows nothing.
class PlanView : public TrimView {
 public:
  void SetHint(const std::string&) override {}
  void SetGaugeMax(int) override {}
  void SetGaugeProgress(int progress) override { progress_ = progress; }
  int GaugeProgress() const override { return progress_; }
  void ProcessMessages() override {}
  void FileDone(const FileReport& report) override { reports.push_back(report); }
  bool ShowsStatusLine() const override { return false; }
  std::vector<FileReport> reports;

 private:
  int progress_ = 0;
};

}  // namespace

int TrimDropList(const TDropList& list, TrimView& view, const BatchOptions& options) {
  // A batch that writes copies learns first whether they fit, from a quick
  // dry run of itself; the dry run says the same as the real one.
  // Most batches are judged by their sources' sizes alone.
  const bool copies =
      !options.sizesOnly && !options.commandLineFiles && TrimSetup.Mode != tmDirectTrim;
  const bool intoCopyFolder = !options.commandLineFiles && TrimSetup.Mode != tmDirectTrim &&
                              TrimSetup.Mode != tmNewFileTrim;
  const CopyFolder folder = intoCopyFolder ? PrepareCopyFolder(view, options) : CopyFolder();
  try {
    if (copies && (options.restore ||
                   !CopiesSurelyFit(list, TrimSetup.Mode == tmNewFileTrim ? std::string()
                                                                          : TrimSetup.CopyDest))) {
      BatchOptions plan = options;
      plan.dryRun = true;
      plan.sizesOnly = true;
      plan.stopOnError = false;
      plan.examineCut = false;
      PlanView planned;
      TrimDropList(list, planned, plan);
      CheckRoom(planned.reports);
    }
  } catch (...) {
    // Nothing copied: the folder made for the copies goes again.
    if (folder.made) platform::RemoveEmptyFolder(folder.path);
    throw;
  }
  BatchRun run(list, view, options);
  if (folder.planned) run.folderToMake = folder.path;
  int success = 0;
  TraceLog("---");
  TraceLog("New trim job: " + std::to_string(run.count) + " Files");
  TraceLog("---");
  StartBatch(run.count, view);
  for (const TDropList::Entry& entry : list) {
    if (options.stopRequested && options.stopRequested()) break;
    ++run.number;
    FileReport report;
    report.source = entry.Path();
    if (options.stopOnError) {
      report.result = TrimOne(entry, run, report);
    } else {
      try {
        report.result = TrimOne(entry, run, report);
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
  FinishBatch(run);
  EndBatch(success, run.count, view);
  return success;
}

int TrimDropList(const std::vector<std::string>& fileList, TrimView& view,
                 const BatchOptions& options) {
  return TrimDropList(TDropList(fileList), view, options);
}

int TrimDrop(const TDropList& list, TrimView& view, const BatchOptions& options) {
  std::unique_ptr<TDatFiles> dat;
  BatchOptions withDat = options;
  if (!withDat.namesFrom && TrimSetup.RenameROM) {
    dat = ReadDatSetting(TrimSetup.DatFile);
    withDat.namesFrom = dat.get();
  }
  return TrimDropList(list, view, withDat);
}

void FileDropTargetFileDrop(std::vector<std::string>* fileList, TrimView& view,
                            const BatchOptions& options) {
  TDropList list;
  if (PrepareDropList(fileList, &list)) TrimDrop(list, view, options);
}
