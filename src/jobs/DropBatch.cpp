#include "jobs/DropBatch.h"

#include <memory>

#include "core/FileSearch.h"
#include "core/Trace.h"
#include "core/TrimSetup.h"
#include "jobs/BatchRun.h"
#include "jobs/BatchProgress.h"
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

int TrimDropList(const TDropList& list, TrimView& view, const BatchOptions& options) {
  BatchRun run(list, view, options);
  int success = 0;
  TraceLog("---");
  TraceLog("New trim job: " + std::to_string(run.count) + " Files");
  TraceLog("---");
  StartBatch(run.count, view);
  for (const TDropList::Entry& entry : list) {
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
  EndBatch(success, run.count, view);
  return success;
}

int TrimDropList(const std::vector<std::string>& fileList, TrimView& view,
                 const BatchOptions& options) {
  return TrimDropList(TDropList(fileList), view, options);
}

int TrimDrop(const TDropList& list, TrimView& view, const BatchOptions& options) {
  std::unique_ptr<TDatFile> dat;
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
