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
// Where trimmed copies go until the user chooses a folder: the user's
// Documents on Windows (C:\ where it cannot be had); the home folder
// elsewhere (the current folder without one).
std::string DefaultCopyFolder();
// This process's number, as the system gives it.
unsigned long ProcessNumber();
// Whether a process of this number runs on this system (where it cannot be
// told, true).
bool ProcessRuns(unsigned long number);
// The Windows-style three-letter abbreviation of the language the user reads
// the system in ("DEU", "ENU", ...); empty when unknown.
std::string AbbreviatedLanguageName();

}  // namespace platform
