// What the operating system tells about the user and the program.
#pragma once

#include <string>

namespace platform {

// Full path of the running program file.
std::string ProgramFileName();
// The user's application-data folder (no trailing delimiter).
std::string AppDataFolder();
// A special folder of the shell by its CSIDL number; empty when it cannot be
// had. POSIX knows only the application-data folder (CSIDL_APPDATA, 0x1A).
std::string SpecialFolderPath(void* ownerWindow, int csidl);
// Where trimmed copies go until the user chooses a folder: "C:\" on
// Windows; the home folder elsewhere (the current folder without one).
std::string DefaultCopyFolder();
// The Windows-style three-letter abbreviation of the language the user reads
// the system in ("DEU", "ENU", ...); empty when unknown.
std::string AbbreviatedLanguageName();

}  // namespace platform
