// The folders the program finds its files in: its own, and the user's
// application-data folder.
#pragma once

#include <string>

// Shell special-folder identifier of the user's application-data folder
// (the system headers define it on Windows).
#ifndef CSIDL_APPDATA
constexpr int CSIDL_APPDATA = 0x001A;
#endif

// The special folder's path; on POSIX only CSIDL_APPDATA is known, and the
// owner window is not used. Empty when the folder cannot be had.
std::string GetSpecialFolderPath(void* owner, int folder);

// The folder of the running program, with its trailing delimiter; empty when
// the program's path cannot be had.
std::string ProgramFolder();
