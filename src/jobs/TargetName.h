// The names a batch gives its results: a ROM's title name by the settings,
// and the path of a trimmed copy.
#pragma once

#include <cstdint>
#include <string>

class TNDSRom;

namespace batch {

// What a ROM's result is named after.
struct Naming {
  // Named at all; else it keeps its name (or a copy the pattern's).
  bool rename = false;
  // The ROM's game in a dump database, when it has one: it takes the
  // place of the title.
  std::string datName;
  // Only a ROM the database names is renamed; the others keep their names.
  bool datOnly = false;
};

// The ROM's title name; empty when it gets none, and *unnamed says why: a
// ROM without a banner, or whose title leaves no character the name rule
// keeps, gets none. The title is shortened where the name would be
// too long for folder's file system.
std::string TitleName(const TNDSRom& rom, const std::string& folder, const Naming& naming,
                      std::string* unnamed);

// Where a leading dot hides a file, a title name that starts with one would
// make the ROM seem to vanish.
bool HiddenName(const std::string& name);
std::string HiddenNameMessage(const std::string& name);

// The new file's path in the copy modes; every mode above tmNewFileTrim
// copies into CopyDest. A title name that would hide the copy gives way to
// the name the copy has without renaming, and *note says why.
std::string ComposeTarget(const TNDSRom& rom, uint8_t mode, const std::string& source,
                          const Naming& naming, std::string* note);

// A path in double quotes, as messages show it.
std::string Quote(const std::string& path);

}  // namespace batch
