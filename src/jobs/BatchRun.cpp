#include "jobs/BatchRun.h"

#include <algorithm>

#include "jobs/NameMoves.h"
#include "jobs/TargetName.h"
#include "platform/FileOps.h"
#include "platform/Paths.h"

namespace batch {

BatchRun::BatchRun(const TDropList& files, TrimView& view, const BatchOptions& options)
    : view(view),
      options(options),
      ledger(files, options.dryRun),
      count(static_cast<int>(files.Size())) {}

platform::FileInFolder BatchRun::Place(const TDropList::Entry& entry) {
  if (entry.folder != heldPath_) {
    heldPath_ = entry.folder;
    held_.reset();
    if (heldPath_) held_ = std::make_unique<platform::TFolder>(*heldPath_);
  }
  return {held_.get(), entry.name.data(), entry.folder != nullptr};
}

namespace {

std::string Names(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

}  // namespace

namespace {

// A folder as the names in it are made: with its delimiter; empty for the
// current folder.
std::string AsFolder(const std::string& folder) {
  return folder.empty() ? folder : platform::IncludeTrailingPathDelimiter(folder);
}

}  // namespace

void BatchRun::SeeFolder(const std::string& given) {
  if (given == lastSeen_ && !seen_.empty()) return;
  lastSeen_ = given;
  const std::string folder = AsFolder(given);
  if (!seen_.insert(PathKey(folder.empty() ? "." : folder, ledger.Base())).second) return;
  if (platform::NothingAt(folder + kMoveRecordName)) return;
  std::string left;
  const std::vector<std::string> done =
      FinishInterruptedMoves(folder, ledger.IgnoresCase(folder), options.dryRun, &left);
  if (!left.empty())
    view.Notice("left the renames that a run which was stopped began in " +
                Quote(folder.empty() ? "." : folder) + " as they are, and their record " +
                kMoveRecordName + " with them: " + left);
  if (done.empty()) return;
  if (!options.dryRun) Changed(folder);
  view.Notice(std::string(options.dryRun ? "would finish" : "finished") +
              " the renames that a run which was stopped began in " +
              Quote(folder.empty() ? "." : folder) + ": " + Names(done));
}

void BatchRun::WritingInto(const std::string& given) {
  if (given == lastWritten_ && !written_.empty()) return;
  lastWritten_ = given;
  const std::string folder = AsFolder(given);
  if (!written_.insert(PathKey(folder.empty() ? "." : folder, ledger.Base())).second) return;
  const std::vector<std::string> removed =
      platform::RemoveAbandonedPartials(folder, options.dryRun);
  if (removed.empty()) return;
  view.Notice(std::string(options.dryRun ? "would remove " : "removed ") +
              std::to_string(removed.size()) +
              (removed.size() == 1 ? " partial copy" : " partial copies") +
              " that an earlier run left in " + Quote(folder.empty() ? "." : folder) + ": " +
              Names(removed));
}

void BatchRun::Changed(const std::string& folder) {
  if (options.dryRun || (folder == lastChanged_ && !changed_.empty())) return;
  lastChanged_ = folder;
  if (std::find(changed_.begin(), changed_.end(), folder) == changed_.end())
    changed_.push_back(folder);
}

void BatchRun::MakeDurable() {
  if (!changed_.empty()) platform::SyncFileSystems(changed_);
}

void FinishBatch(BatchRun& run) {
  try {
    run.MakeDurable();
  } catch (const std::exception& e) {
    if (run.options.stopOnError) throw;
    run.view.BatchError(e.what());
  }
}

}  // namespace batch
