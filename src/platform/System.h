// What the operating system tells about the user and the program.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Full path of the running program file.
std::string ProgramFileName();
// The user's application-data folder (no trailing delimiter).
std::string AppDataFolder();
// Where the user's own data lives ($XDG_DATA_HOME, else ~/.local/share), and
// the system's data folders after it ($XDG_DATA_DIRS).
std::string DataHomeFolder();
std::vector<std::string> DataFolders();
// The Windows-style three-letter abbreviation of the user's language
// ("DEU", "ENU", ...); empty when unknown.
std::string AbbreviatedLanguageName();

}  // namespace platform
