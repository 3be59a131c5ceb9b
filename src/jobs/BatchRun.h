// One batch while it runs: the state each of its steps receives.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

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
  // A dry run's copy folder that is missing and that the real run makes.
  std::string folderToMake;

  // Where the entry lies: the folder of a found file, held open while the
  // batch works in it, and its name there.
  platform::FileInFolder Place(const TDropList::Entry& entry);

  // A folder whose files the batch is about to handle: the renames a run
  // that was stopped began there are finished first, once.
  void SeeFolder(const std::string& folder);
  // A folder the batch is about to write a copy into: the partial copies an
  // earlier run left there are removed first, once.
  void WritingInto(const std::string& folder);
  // A folder whose files the batch changed (cut, renamed or written).
  void Changed(const std::string& folder);
  // Makes what the batch changed durable on each file system it changed,
  // before the summary says that it is done. Raises EWriteError where a
  // file system refuses.
  void MakeDurable();

 private:
  const std::string* heldPath_ = nullptr;
  std::unique_ptr<platform::TFolder> held_;
  std::string lastSeen_, lastWritten_, lastChanged_;
  std::set<std::string> seen_, written_;
  std::vector<std::string> changed_;
};

// Before the summary: what the batch changed made durable; an error there
// is the batch's (raised where the batch stops at errors).
void FinishBatch(BatchRun& run);

}  // namespace batch
