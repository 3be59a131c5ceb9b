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

// A file that a batch leaves out, and why.
struct SkippedFile {
  std::string path;
  std::string reason;
  // Whether leaving it out means the run did not do all it was asked (a
  // named file that is no .nds file), or only that it took the file as it
  // is (a link found in a folder).
  bool failure = true;
};

// Appends every file in folder matching pattern, and with recursive those of
// all subfolders, depth first. Links are never followed: a link to a folder
// is not searched, and one whose name matches goes to *skipped (where
// given), not to the list. Folders that cannot be read add nothing; they are
// listed in *unread where given.
void SearchFiles(const std::string& folder, TDropList& list, const std::string& pattern,
                 bool recursive, std::vector<SearchError>* unread = nullptr,
                 std::vector<SkippedFile>* skipped = nullptr);
bool IsExistingFile(const std::string& path);
bool IsExistingDir(const std::string& path);
