// The menu's "Trim files..." and "Trim a folder...": the window without
// dragging. Each window layer opens the system's pickers with these texts
// and hands what was chosen to its drop target's handler, so that the batch
// is a drop's in every way; a cancelled picker hands over nothing.
#pragma once

#include <string>

namespace ui {

// Looked up in the language table by these IDs; English where it has none.
enum PickerTextId {
  kPickFilesTitle = 9300,   // the file picker's title
  kPickFolderTitle = 9301,  // the folder picker's title
  kRomFilesName = 9302,     // the name of the file type the file picker shows
  kAllFilesName = 9303,     // the picker's other choice: every file
};
std::string PickerText(PickerTextId id);

// The ROM images the file picker offers first, listed as the type's name
// followed by the pattern in parentheses; every file is its other choice.
extern const char kRomFilePattern[];

}  // namespace ui
