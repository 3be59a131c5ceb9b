// How a batch runs: what it does with each file, and what it does on an error.
#pragma once

class TDatFiles;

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
  // The window's start-up files: each is trimmed in place whatever the Mode
  // setting says, and traced by its result only.
  bool commandLineFiles = false;
  // Pad each image back to its chip capacity with 0xFF instead of trimming.
  // In place it is never renamed; copies are named as trimmed copies are.
  // The cut is not examined.
  bool restore = false;
  // Dump databases whose game names name the ROMs they know, in place of
  // their titles, when renaming; read once for the whole batch.
  const TDatFiles* namesFrom = nullptr;
  // With namesFrom: the ROMs it knows are named after it whatever the
  // settings say, and the others keep their names.
  bool datNamesOnly = false;
  // Judge whether a copy is at its target already by the sizes alone: the
  // quick plan of a batch that counts the room it needs.
  bool sizesOnly = false;
  // Trim, restore and name files whose header checksum does not match, as
  // if they were ROM images: for a user who knows better, never a setting.
  bool ignoreHeaderChecksum = false;
  // Asked before each file: where it says yes (a watch told to stop), the
  // batch ends there, every file before it done whole and none after it
  // touched.
  bool (*stopRequested)() = nullptr;
};
