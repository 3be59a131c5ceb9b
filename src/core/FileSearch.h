// The search of dropped folders for ROM files, and the paths it makes.
#pragma once

#include <string>
#include <vector>

#include "core/DropList.h"

// The folder and the name with exactly one delimiter between them.
std::string JoinPath(const std::string& folder, const std::string& name);
// A folder the search could not read, and why.
struct SearchError {
  std::string folder;
  std::string message;
};

// Appends every file in folder matching pattern, and with recursive those of
// all subfolders, depth first; links to folders are not followed. Folders
// that cannot be read add nothing; they are listed in *unread where given.
void SearchFiles(const std::string& folder, TDropList& list, const std::string& pattern,
                 bool recursive, std::vector<SearchError>* unread = nullptr);
bool IsExistingFile(const std::string& path);
bool IsExistingDir(const std::string& path);
