#include "platform/FindFiles.h"

#include <windows.h>

#include <algorithm>

#include "platform/Paths.h"

namespace platform {

std::vector<FoundEntry> FindEntries(const std::string& folder, const std::string& pattern) {
  std::vector<FoundEntry> found;
  WIN32_FIND_DATAA data;
  HANDLE h = FindFirstFileA((IncludeTrailingPathDelimiter(folder) + pattern).c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return found;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    // Short 8.3 names can match where the real name does not.
    if (!MatchesMask(name, pattern)) continue;
    const bool dir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool link = dir && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    found.push_back({name, dir, link});
  } while (FindNextFileA(h, &data));
  FindClose(h);
  std::sort(found.begin(), found.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  return found;
}

}  // namespace platform
