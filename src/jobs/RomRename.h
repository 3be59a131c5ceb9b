// Renaming a ROM trimmed in place to its title name, with its save file.
#pragma once

#include <string>

#include "jobs/BatchLedger.h"
#include "jobs/TrimView.h"

namespace batch {

// Gives a ROM trimmed in place its title name, and its save file the
// matching one; a dry run says what would happen. The ROM keeps its name
// when its save cannot follow, so the two never part.
void RenameRom(const std::string& source, const std::string& newName, BatchLedger& ledger,
               FileReport& report);

// After a ROM is trimmed in place: its title name, or why it gets none.
void GiveTitleName(const std::string& source, const std::string& newName,
                   const std::string& unnamed, BatchLedger& ledger, FileReport& report);

}  // namespace batch
