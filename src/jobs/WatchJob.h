// Watching folders: what is in them is trimmed first, as a run over them
// would trim it; then every .nds file that arrives (written and closed, or
// moved in; in their subfolders too where the settings include them) is
// trimmed as a drop of it would be, once nobody writes it any more, by the
// same settings and options, until a stop is requested (SIGINT, SIGTERM)
// or no watched folder is left. A file is never taken twice as it is:
// what the batches wrote, renamed or handled is known by its identity and
// version, so neither a copy, a new name nor a trim of ours comes back as
// an arrival, and nor does a file in the copy folder.
#pragma once

#include <string>
#include <vector>

#include "core/FileSearch.h"
#include "jobs/BatchOptions.h"
#include "jobs/TrimView.h"

// What a watch tells besides each batch's files.
class WatchView : public TrimView {
 public:
  // Found while looking for ROMs: a link left alone, a folder that could
  // not be read (or watched).
  virtual void FileSkipped(const SkippedFile& /*skipped*/) {}
  virtual void FolderUnread(const SearchError& /*error*/) {}
  // Before each batch, the first included.
  virtual void PassStarts() {}
  // The batch over what was there at the start has ended.
  virtual void FirstPassDone() {}
  // The watch has begun; then, each folder named that went away.
  virtual void Watching(const std::vector<std::string>& /*folders*/, bool /*subfolders*/) {}
  virtual void FolderGone(const std::string& /*folder*/) {}
};

struct WatchTimes {
  // A name is looked at this long after the last change reported of it
  // (and a file only once it has not changed meanwhile).
  int settleMs = 500;
  // A file still being written is looked at again this often.
  int pollMs = 1000;
  // A file whose writers the system cannot tell of is taken once it has
  // stayed the same this long.
  int quietMs = 5000;
};

enum class WatchEnd { kStopped, kNoFolderLeft };

// Watches the folders, each of which must be one, then runs the first
// batch and the batches of what arrives; options apply to each, and each
// ends after its file at hand once a stop is requested. A folder that
// cannot be watched raises EOSError before anything is trimmed.
WatchEnd WatchFolders(const std::vector<std::string>& folders, WatchView& view,
                      const BatchOptions& options, const WatchTimes& times = WatchTimes());
