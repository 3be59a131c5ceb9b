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
};

// Entries of `folder` whose names match `pattern`, in name order. A folder
// that cannot be read yields nothing.
std::vector<FoundEntry> FindEntries(const std::string& folder, const std::string& pattern);

bool MatchesMask(const std::string& name, const std::string& mask);

}  // namespace platform
