#include "jobs/ChecksumJob.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "core/NDSRom.h"
#include "core/RomLayout.h"
#include "platform/FileStream.h"

namespace {

constexpr size_t kBlock = size_t{4} << 20;

}  // namespace

ChecksumReport ChecksumFile(const std::string& fileName, bool knownPlainFile,
                            platform::FileInFolder at) {
  ChecksumReport report;
  report.source = fileName;
  platform::TFileStream stream(fileName, platform::OpenMode::kOpenReadDenyWrite, knownPlainFile,
                               at);
  // Two buffers, taken in turn: one is read while MD5 of the other goes on
  // (they outlive the digests, which may still be reading one). Kept for
  // the batch: a new pair each file would cost their pages afresh.
  static thread_local std::vector<unsigned char> buffers[2] = {std::vector<unsigned char>(kBlock),
                                                               std::vector<unsigned char>(kBlock)};
  platform::TDigests digests;
  // The header fields lie in the first 0x214 bytes; a shorter file reads as
  // zeros there.
  std::vector<unsigned char> head(0x220, 0);
  int64_t total = 0;
  for (int turn = 0;; turn ^= 1) {
    std::vector<unsigned char>& buffer = buffers[turn];
    const size_t n = stream.Read(buffer.data(), buffer.size());
    if (n == 0) break;
    if (total < static_cast<int64_t>(head.size()))
      std::copy_n(buffer.begin(), std::min(n, head.size() - static_cast<size_t>(total)),
                  head.begin() + total);
    digests.Update(buffer.data(), n);
    total += static_cast<int64_t>(n);
  }
  report.size = total;

  // The restored image starts with the same bytes: its digests go on from a
  // copy of these, fed the fill alone.
  // The rules of --restore, on the header's figures.
  const int32_t used =
      rom::UsedSizeOf(rom::LoadU32(&head[rom::kUsedSize]), head[rom::kUnitCode],
                      rom::LoadU32(&head[static_cast<size_t>(rom::kTotalUsedSize)]));
  // A file that is no ROM image is not restored either.
  report.restoredReason = rom::HeaderChecksumRefusal(head.data());
  report.headerChecksumMatches = report.restoredReason.empty();
  if (report.headerChecksumMatches)
    report.restoredReason = rom::RestoreRefusal(used, head[rom::kCapacity], total);
  if (report.restoredReason.empty()) {
    const int64_t capacity = rom::CapacityOf(head[rom::kCapacity]);
    std::unique_ptr<platform::TDigests> restored = digests.Clone();
    restored->UpdateFill(0xFF, static_cast<uint64_t>(capacity - total));
    report.hasRestored = true;
    report.restoredSize = capacity;
    report.restored = restored->Finish();
  }
  report.asIs = digests.Finish();
  return report;
}

DatGame DatGameOf(const ChecksumReport& report, const TDatFiles& dats) {
  for (const TDatFile& dat : dats) {
    std::optional<std::string_view> game;
    if (report.hasRestored) game = dat.Match(report.restored, report.restoredSize);
    if (!game) game = dat.Match(report.asIs, report.size);
    // A game without a name names nothing: the next DAT may.
    if (game && !game->empty()) return {std::string(*game), dat.FileName()};
  }
  return {};
}

int ChecksumDropList(const TDropList& list, ChecksumView& view, const TDatFiles* dats) {
  view.ChecksumsStart(static_cast<int>(list.Size()), dats ? static_cast<int>(dats->Size()) : 0);
  int read = 0;
  for (const TDropList::Entry& entry : list) {
    const std::string source = entry.Path();
    ChecksumReport report;
    try {
      report = ChecksumFile(source, entry.plainFile, {nullptr, nullptr, entry.folder != nullptr});
      ++read;
      if (dats) {
        report.datChecked = true;
        DatGame game = DatGameOf(report, *dats);
        report.datMatch = std::move(game.name);
        report.datFile = std::move(game.datFile);
        report.datMatched = !report.datMatch.empty();
      }
    } catch (const std::exception& e) {
      report = ChecksumReport();
      report.source = source;
      report.error = e.what();
    }
    view.ChecksumDone(report);
  }
  return read;
}
