// Room first: before a batch that writes copies writes any, whether they fit
// on each file system they go to.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/DropList.h"
#include "jobs/TrimView.h"

// The copies of a batch do not fit; nothing was written.
class ENoRoomError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Adds up what the planned copies (the reports of a dry run of the batch)
// will write on each file system, in whole blocks, and compares it with the
// room there, counting the partial copies of earlier runs that the batch
// will remove. Copies already at their targets take none; copies that share
// their source's blocks only what they add. Raises ENoRoomError for the
// first file system where they do not fit: "needs 3.2 GiB on /media/card,
// 2.1 GiB are free: nothing was copied".
void CheckRoom(const std::vector<FileReport>& plan);

// Whether the copies of these sources surely fit, judged without reading
// them: each copy is at most its source's size, and takes none where it may
// share the source's blocks. Copies go into folder where it is not empty,
// else beside their sources. False where that cannot be told: the batch is
// then planned and checked by CheckRoom.
bool CopiesSurelyFit(const TDropList& sources, const std::string& folder);

// A size as people read it: "100 bytes", "512.0 KiB", "3.2 GiB".
std::string SizeText(int64_t bytes);
