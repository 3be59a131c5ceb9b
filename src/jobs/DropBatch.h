// A drop's batch: the list made from the dropped paths, then every file in it trimmed.
#pragma once

#include <string>
#include <vector>

#include "core/DropList.h"
#include "core/FileSearch.h"
#include "jobs/BatchOptions.h"
#include "jobs/TrimView.h"

// Stage one: drops non-ROM files, replaces folders by the ROM files in them,
// and moves what is left from *fileList to *list (named files first, then
// each folder's ROMs). Returns false when the handler ends here (no list,
// nothing left after cleaning); true when the trim loop follows, even for
// an empty list. Folders that could not be searched are listed in *unread,
// and files left out (named files that are no .nds files, links the search
// found) in *skipped, where given.
bool PrepareDropList(std::vector<std::string>* fileList, TDropList* list,
                     std::vector<SearchError>* unread = nullptr,
                     std::vector<SkippedFile>* skipped = nullptr);

// Stage two: trims every entry following TrimSetup. Returns the number of
// files trimmed (trOK). Errors propagate when options.stopOnError is set.
// A copy never replaces one of the batch's sources or a file the batch has
// written: that file fails, and the batch goes on.
int TrimDropList(const TDropList& list, TrimView& view,
                 const BatchOptions& options = BatchOptions());
// The same for files named as they are.
int TrimDropList(const std::vector<std::string>& fileList, TrimView& view,
                 const BatchOptions& options = BatchOptions());

// Stage two as the drop window runs it: ROMs that are renamed take the
// names of the DAT the settings name, read once for the batch.
int TrimDrop(const TDropList& list, TrimView& view, const BatchOptions& options = BatchOptions());

// Both stages, as the drop window runs them for one drop.
void FileDropTargetFileDrop(std::vector<std::string>* fileList, TrimView& view,
                            const BatchOptions& options = BatchOptions());
