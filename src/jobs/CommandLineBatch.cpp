#include "jobs/CommandLineBatch.h"

#include "core/DropList.h"
#include "core/TrimSetup.h"
#include "jobs/BatchProgress.h"
#include "jobs/BatchRun.h"
#include "jobs/DatFile.h"
#include "jobs/TrimFile.h"

using namespace batch;

void TrimCommandLine(const std::vector<std::string>& args, TrimView& view) {
  if (args.empty()) return;
  const TDropList sources(args);
  const std::unique_ptr<TDatFiles> dat =
      TrimSetup.RenameROM ? ReadDatSetting(TrimSetup.DatFile) : nullptr;
  // A file the window is started with is cut in place, whatever the mode;
  // what a drop refuses, this refuses alike.
  BatchOptions options;
  options.commandLineFiles = true;
  options.namesFrom = dat.get();
  BatchRun run(sources, view, options);
  int success = 0;
  StartBatch(run.count, view);
  for (const TDropList::Entry& entry : sources) {
    ++run.number;
    FileReport report;
    report.source = entry.Path();
    report.result = TrimOne(entry, run, report);
    FinishFile(report, view, success);
  }
  FinishBatch(run);
  EndBatch(success, run.count, view);
}
