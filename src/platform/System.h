// What the operating system tells about the user and the program.
#pragma once

#include <string>

namespace platform {

// Full path of the running program file.
std::string ProgramFileName();
// The user's application-data folder (no trailing delimiter).
std::string AppDataFolder();
// The Windows-style three-letter abbreviation of the user's language
// ("DEU", "ENU", ...); empty when unknown.
std::string AbbreviatedLanguageName();

}  // namespace platform
