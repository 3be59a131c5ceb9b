// Renames that belong together (a ROM and its save files), made all or
// none, with a record in their folder while they are made so that the next
// run finishes what a killed one began.
#pragma once

#include <string>
#include <vector>

namespace batch {

struct NameMove {
  std::string from, to;
};

// The new name differs from the old one in letter case only.
bool CaseOnly(const std::string& from, const std::string& to);

// Renames without replacing. Where only the letter case changes in a folder
// that ignores it, the new name is the file's own: renamed as such, and
// through a hidden name in between where the system keeps the old case.
bool MoveName(const std::string& from, const std::string& to, bool ignoresCase);

// Makes the moves, all in folder or below it, in their order. Where one
// fails, those made are taken back. Gives the index of the move that
// failed (the system's error set for it), or -1 when all were made;
// *undone is false where a move made could not be taken back. -2 when the
// record cannot be written (another run renames in the folder): nothing
// moved.
int MoveTogether(const std::string& folder, const std::vector<NameMove>& moves, bool ignoresCase,
                 bool* undone);

// Finishes the moves that a run killed while it made them left in folder,
// or in a dry run only says what it would do: "OLD" -> "NEW" for each.
// Where they cannot all be made (both names there, a move refused, a
// record that names what no run writes), none is, the record stays, and
// *left says why.
std::vector<std::string> FinishInterruptedMoves(const std::string& folder, bool ignoresCase,
                                                bool dryRun, std::string* left);

// The record's name in a folder.
extern const char kMoveRecordName[];

}  // namespace batch
