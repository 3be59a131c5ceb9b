// Checksums of the ROMs of a drop list, as they are and as they would be
// restored (padded with 0xFF to their chip capacity), optionally looked up
// in a dump database. Nothing on disk is changed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/DropList.h"
#include "jobs/DatFile.h"
#include "platform/Digest.h"
#include "platform/FileStream.h"

struct ChecksumReport {
  std::string source;
  // Why the file could not be read; the checksums are unset then.
  std::string error;
  int64_t size = -1;  // as it is
  platform::TDigestSet asIs;
  bool hasRestored = false;
  int64_t restoredSize = -1;  // the chip capacity
  platform::TDigestSet restored;
  // Why there are no restored checksums (when hasRestored is false).
  std::string restoredReason;
  // Whether the header's CRC-16 matches it: a file whose does not is no ROM
  // image, or a damaged one.
  bool headerChecksumMatches = false;
  bool datChecked = false;  // a DAT was given and the file was read
  bool datMatched = false;
  std::string datMatch;  // the game's name
  std::string datFile;   // the DAT that names it, as given
};

class ChecksumView {
 public:
  virtual ~ChecksumView() = default;
  // Before the first file: how many there are, and how many DATs are given.
  virtual void ChecksumsStart(int count, int dats) = 0;
  virtual void ChecksumDone(const ChecksumReport& report) = 0;
};

// Reads each file once, opened read-only with writers kept out, and reports
// it; a file that cannot be read is reported and the rest go on. Returns
// the number of files read.
int ChecksumDropList(const TDropList& list, ChecksumView& view, const TDatFiles* dats = nullptr);

struct DatGame {
  std::string name;     // empty when no DAT lists it
  std::string datFile;  // the DAT that does, as given
};

// The game the first DAT that knows these checksums lists for them, by the
// restored image's first (DATs list whole dumps); none when none does.
DatGame DatGameOf(const ChecksumReport& report, const TDatFiles& dats);

// One file's report (without the DAT's verdict); raises what opening or
// reading the file raises. at.found: a file a search found, opened as
// such (a link there is refused).
ChecksumReport ChecksumFile(const std::string& fileName, bool knownPlainFile = false,
                            platform::FileInFolder at = {});
