// The shell's file-type actions: a verb for the files of one extension, an
// extra entry of the file manager's context menu that never becomes what
// opens such a file. On Windows the file type's verbs, written for the
// current user (merged by the system into HKEY_CLASSES_ROOT); on Linux an
// action in the user's folders in the format of each common file manager
// (Dolphin, Nemo, Caja and PCManFM-Qt, Thunar, GNOME Files). Changes that
// are refused raise ERegistryException.
#pragma once

#include <string>

namespace platform {

// The file type the extension (without the dot) belongs to; empty when none.
std::string FileTypeOfExtension(const std::string& extension);

// The verb exists for the extension's file type (on Linux: any of its
// entries is there).
bool ShellVerbExists(const std::string& extension, const std::string& verb);
// Adds or rewrites the verb: the caption and the command line that starts
// program with the chosen files. Creates the file type where Windows has
// none; what a double-click does stays as it was.
bool RegisterShellVerb(const std::string& extension, const std::string& verb,
                       const std::string& caption, const std::string& program);
// True when the verb was removed, with everything registering wrote for it;
// the file type itself stays.
bool UnregisterShellVerb(const std::string& extension, const std::string& verb);

}  // namespace platform
