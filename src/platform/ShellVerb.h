// The shell's file-type actions: a verb for the files of one extension, an
// extra entry of the file manager's context menu that never becomes what
// opens such a file. On Windows a verb of the extension's system file
// association, which Explorer shows whichever program owns the extension,
// written for the current user (merged by the system into
// HKEY_CLASSES_ROOT); on Linux an action in the user's folders in the
// format of each common file manager (Dolphin, Nemo, Caja and PCManFM-Qt,
// Thunar, GNOME Files). Changes that are refused raise ERegistryException.
#pragma once

#include <string>

namespace platform {

// The file type the extension (without the dot) belongs to; empty when none.
std::string FileTypeOfExtension(const std::string& extension);

// The verb exists for the extension (on Linux: any of its entries is
// there).
bool ShellVerbExists(const std::string& extension, const std::string& verb);
// Adds or rewrites the verb: the caption and the command line that starts
// program with the chosen files. No file type is made or changed; what a
// double-click does stays as it was.
bool RegisterShellVerb(const std::string& extension, const std::string& verb,
                       const std::string& caption, const std::string& program);
// True when the verb was removed, with everything registering wrote for it
// (on Windows also what earlier builds wrote under the extension's type).
bool UnregisterShellVerb(const std::string& extension, const std::string& verb);

}  // namespace platform
