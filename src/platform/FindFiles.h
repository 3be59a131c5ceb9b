// Wildcard folder search: names are matched case-insensitively with '*' and
// '?', hidden entries included, "." and ".." skipped.
#pragma once

#include <string>
#include <vector>

namespace platform {

struct FoundEntry {
  std::string name;
  bool isDirectory;     // a folder, or a link to one
  bool isLinkedFolder;  // a symbolic link to a folder: never descended into
  bool isPlainFile = false;  // listed as a plain file itself, not through a link
};

// Entries of `folder` whose names match `pattern`, in name order; a
// symbolic link that leads nowhere is no entry. A folder
// that cannot be read yields nothing, and its system error code goes to
// *error where given (0 when it could be read, matches or not).
std::vector<FoundEntry> FindEntries(const std::string& folder, const std::string& pattern,
                                    int* error = nullptr);

bool MatchesMask(const std::string& name, const std::string& mask);

}  // namespace platform
