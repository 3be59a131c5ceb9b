#include "jobs/BatchRun.h"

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

}  // namespace batch
