// The copy folder of a batch that writes its copies there: made at the
// batch's start where it is missing, the last level only, so that a
// mistyped path never grows a tree of folders.
#pragma once

#include <stdexcept>
#include <string>

#include "jobs/BatchOptions.h"
#include "jobs/TrimView.h"

// The copy folder cannot be made: nothing was done.
class ECopyFolderError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct CopyFolder {
  std::string path;      // as TrimSetup names it, without a trailing delimiter
  bool made = false;     // made now, by this batch
  bool planned = false;  // missing: a dry run would make it
};

// For a batch that copies into TrimSetup.CopyDest: makes the folder where
// it is missing and its parent is there, and tells the view once ("made the
// copy folder ..."; a dry run: "would make ..."). Raises ECopyFolderError
// naming the missing parent, or the reason it cannot be made.
CopyFolder PrepareCopyFolder(TrimView& view, const BatchOptions& options);
