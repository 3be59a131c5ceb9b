// The shell's file-type actions: a verb for the files of one extension.
// On Windows the file type's verbs, written for the current user (merged by
// the system into HKEY_CLASSES_ROOT); on Linux a
// desktop entry for the extension's MIME type (plus a KDE service menu), in
// the user's data folder. Changes that are refused raise ERegistryException.
#pragma once

#include <string>

namespace platform {

// The file type the extension (without the dot) belongs to; empty when none.
std::string FileTypeOfExtension(const std::string& extension);

// The verb exists for the extension's file type.
bool ShellVerbExists(const std::string& extension, const std::string& verb);
// Adds or rewrites the verb: the caption and the command line that starts
// program with the chosen file. Creates the file type where there is none.
bool RegisterShellVerb(const std::string& extension, const std::string& verb,
                       const std::string& caption, const std::string& program);
// True when the verb was removed; the file type itself stays.
bool UnregisterShellVerb(const std::string& extension, const std::string& verb);

}  // namespace platform
