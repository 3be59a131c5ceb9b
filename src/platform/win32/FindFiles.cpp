#include "platform/FindFiles.h"

#include <windows.h>

#include <algorithm>

#include "platform/Paths.h"
#include "platform/win32/Handle.h"

namespace platform {

std::vector<FoundEntry> FindEntries(const std::string& folder, const std::string& pattern,
                                    int* error) {
  std::vector<FoundEntry> found;
  WIN32_FIND_DATAA data;
  const std::string where =
      folder.empty() ? pattern : IncludeTrailingPathDelimiter(folder) + pattern;
  win32::UniqueFind find(win32::Valid(FindFirstFileA(where.c_str(), &data)));
  if (error) {
    const DWORD e = find ? 0 : GetLastError();
    // No match is no failure.
    *error = e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(e);
  }
  if (!find) return found;
  do {
    const std::string name = data.cFileName;
    if (name == "." || name == "..") continue;
    // Short 8.3 names can match where the real name does not.
    if (!MatchesMask(name, pattern)) continue;
    const bool dir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool link = dir && (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    found.push_back({name, dir, link});
  } while (FindNextFileA(find.get(), &data));
  std::sort(found.begin(), found.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  return found;
}

}  // namespace platform
