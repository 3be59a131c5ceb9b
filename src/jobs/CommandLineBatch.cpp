/*
 * Takes each argument through checksum, trim and rename before turning to the next. Exceptions are
 * not caught here, so the first error also skips the files after it and the summary.
 */
#include "jobs/CommandLineBatch.h"

#include "core/DropList.h"
#include "core/NDSRom.h"
#include "core/TrimSetup.h"
#include "jobs/BatchLedger.h"
#include "jobs/BatchProgress.h"
#include "jobs/ChecksumJob.h"
#include "jobs/DatFile.h"
#include "jobs/RomRename.h"
#include "jobs/TargetName.h"
#include "platform/Paths.h"

using namespace batch;
using platform::ExtractFilePath;

void TrimCommandLine(const std::vector<std::string>& args, TrimView& view) {
  if (args.empty()) return;
  const int count = static_cast<int>(args.size());
  int success = 0;
  const TDropList sources(args);
  BatchLedger ledger(sources, /*dryRun=*/false);
  // With renaming off the DAT is not opened, so a bad DatFile setting cannot stop the batch.
  const std::unique_ptr<TDatFile> dat = TrimSetup.RenameROM ? ReadDatSetting(TrimSetup.DatFile)
                                                             : nullptr;
  StartBatch(count, view);
  for (int k = 1; k <= count; ++k) {
    const std::string& arg = args[static_cast<size_t>(k - 1)];
    FileReport report;
    report.source = arg;
    std::string newName, unnamed;
    // The digests must be taken before TrimInPlace shortens the file, since a DAT entry describes
    // the dump as it was.
    if (dat) report.datName = DatGameOf(ChecksumFile(arg), *dat);
    {
      TNDSRom rom(arg);
      report.sizeBefore = rom.SizeAtOpen();
      view.SetHint(StatusLine(k, count, rom.HeaderTitle()));
      view.ProcessMessages();
      rom.SetSecureTrim(TrimSetup.SecureTrim);
      // A file that is no ROM image keeps its name; a banner behind the cut
      // is read before it.
      if (TrimSetup.RenameROM && rom.TargetUsable())
        newName = ExtractFilePath(arg) +
                  TitleName(rom, ExtractFilePath(arg), Naming{true, report.datName}, &unnamed);
      report.result = rom.TrimInPlace();
      report.sizeAfter = rom.FileSize();
    }
    // The block above has ended, so the ROM object is destroyed before its file is renamed.
    GiveTitleName(arg, newName, unnamed, ledger, report);
    FinishFile(report, view, success);
  }
  EndBatch(success, count, view);
}
