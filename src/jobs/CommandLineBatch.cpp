#include "jobs/CommandLineBatch.h"

#include "core/DropList.h"
#include "core/TrimSetup.h"
#include "jobs/BatchLedger.h"
#include "jobs/BatchProgress.h"
#include "jobs/DatFile.h"
#include "jobs/TrimFile.h"

using namespace batch;

void TrimCommandLine(const std::vector<std::string>& args, TrimView& view) {
  if (args.empty()) return;
  const int count = static_cast<int>(args.size());
  int success = 0;
  const TDropList sources(args);
  BatchLedger ledger(sources, /*dryRun=*/false);
  const std::unique_ptr<TDatFile> dat = TrimSetup.RenameROM ? ReadDatSetting(TrimSetup.DatFile)
                                                             : nullptr;
  // A file the window is started with is cut in place, whatever the mode;
  // what a drop refuses, this refuses alike.
  BatchOptions options;
  options.commandLineFiles = true;
  options.namesFrom = dat.get();
  StartBatch(count, view);
  int number = 0;
  for (const std::string& arg : args) {
    FileReport report;
    report.source = arg;
    report.result = TrimOne(arg, false, {}, ++number, count, view, options, ledger, report);
    FinishFile(report, view, success);
  }
  EndBatch(success, count, view);
}
