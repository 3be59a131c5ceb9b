// The system's pickers behind the menu's "Trim files..." and "Trim a
// folder...", and the options' "Browse...": the common item dialog
// (IFileOpenDialog), several .nds files at once, or one folder. COM must be
// set up in the thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

// The ROM images chosen, as file-system paths; empty when cancelled. An
// error of the picker itself is raised (EOSError with the system's reason).
std::vector<std::string> PickRomFiles(HWND owner);
// The folder chosen, as the drop target takes it; empty when cancelled.
std::vector<std::string> PickRomFolder(HWND owner);
// One folder under this title, starting in initial where it is given;
// empty when cancelled.
std::string PickFolder(HWND owner, const std::string& title, const std::string& initial);
