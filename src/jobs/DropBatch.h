// The drop handler's two stages and the command-line batch.
#pragma once

#include <string>
#include <vector>

#include "core/DropList.h"
#include "core/TitleName.h"
#include "jobs/TrimView.h"

struct BatchOptions {
  // The window ends the batch at the first error; the terminal reports it
  // and goes on with the next file.
  bool stopOnError = true;
  // Open sources read-only and change nothing on disk; report the plan.
  bool dryRun = false;
  // Examine the bytes a trim would cut, and refuse (trFailed) a ROM whose
  // cut bytes are not all 0xFF fill: nothing is cut, written or renamed.
  bool losslessOnly = false;
  // Examine the cut and report it (FileReport::lossless) without refusing
  // anything; losslessOnly examines it too.
  bool examineCut = false;
  // Pad each image back to its chip capacity with 0xFF instead of trimming.
  // In place it is never renamed; copies are named as trimmed copies are.
  // The cut is not examined.
  bool restore = false;
};

// Stage one: drops non-ROM files, replaces folders by the ROM files in them,
// and moves what is left from *fileList to *list (named files first, then
// each folder's ROMs). Returns false when the handler ends here (no list,
// nothing left after cleaning); true when the trim loop follows, even for
// an empty list. Folders that could not be searched are listed in *unread
// where given.
bool PrepareDropList(std::vector<std::string>* fileList, TDropList* list,
                     std::vector<SearchError>* unread = nullptr);

// Stage two: trims every entry following TrimSetup. Returns the number of
// files trimmed (trOK). Errors propagate when options.stopOnError is set.
// A copy never replaces one of the batch's sources or a file the batch has
// written: that file fails, and the batch goes on.
int TrimDropList(const TDropList& list, TrimView& view,
                 const BatchOptions& options = BatchOptions());
// The same for files named as they are.
int TrimDropList(const std::vector<std::string>& fileList, TrimView& view,
                 const BatchOptions& options = BatchOptions());

// Both stages, as the drop window runs them for one drop.
void FileDropTargetFileDrop(std::vector<std::string>* fileList, TrimView& view,
                            const BatchOptions& options = BatchOptions());

// The start-up batch: every argument trimmed in place, then renamed with its
// save file when RenameROM is set. Errors end it.
void TrimCommandLine(const std::vector<std::string>& args, TrimView& view);
