// One batch while it runs: the state each of its steps receives.
#pragma once

#include <memory>
#include <string>

#include "core/DropList.h"
#include "jobs/BatchLedger.h"
#include "jobs/BatchOptions.h"
#include "jobs/TrimView.h"
#include "platform/FileStream.h"

namespace batch {

class BatchRun {
 public:
  BatchRun(const TDropList& files, TrimView& view, const BatchOptions& options);
  BatchRun(const BatchRun&) = delete;
  BatchRun& operator=(const BatchRun&) = delete;

  TrimView& view;
  const BatchOptions& options;
  // What the batch has written and renamed so far.
  BatchLedger ledger;
  const int count;  // the files of the batch
  int number = 0;   // the file at hand, counted from 1

  // Where the entry lies: the folder of a found file, held open while the
  // batch works in it, and its name there.
  platform::FileInFolder Place(const TDropList::Entry& entry);

 private:
  const std::string* heldPath_ = nullptr;
  std::unique_ptr<platform::TFolder> held_;
};

}  // namespace batch
