#include "platform/FindFiles.h"

#include <windows.h>

#include <algorithm>

#include "platform/Paths.h"
#include "platform/win32/Handle.h"
#include "platform/win32/Unicode.h"

namespace platform {

namespace {

// Links to folders (symbolic links, junctions: reparse points that name
// another entry) are never descended into, so a loop cannot hang a drop.
// Junctions share their kind with folders where a volume is mounted; those
// are real folders and are searched, as are cloud placeholders and the like.
// Wine reports links without their kind (0, which no reparse point has):
// those are taken for links too.
bool IsLinkedFolder(const WIN32_FIND_DATAW& data, const std::wstring& folder) {
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
  const DWORD tag = data.dwReserved0;
  if (tag != 0 && !IsReparseTagNameSurrogate(tag)) return false;
  if (tag != IO_REPARSE_TAG_MOUNT_POINT) return true;
  const std::wstring path = folder + data.cFileName + L"\\";
  wchar_t volume[64];
  return !GetVolumeNameForVolumeMountPointW(path.c_str(), volume, 64);
}

}  // namespace

FoundEntries FindEntries(const std::string& folder, const std::string& pattern, int* error,
                         bool allFolders) {
  FoundEntries found;
  // Folders of any name are only found by asking for every name.
  const std::string asked = allFolders ? std::string("*") : pattern;
  std::wstring where =
      win32::WidePath(folder.empty() ? asked : IncludeTrailingPathDelimiter(folder) + asked);
  const std::wstring base = where.substr(0, where.find_last_of(L'\\') + 1);
  WIN32_FIND_DATAW data;
  win32::UniqueFind find(win32::Valid(FindFirstFileExW(
      where.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH)));
  if (error) {
    const DWORD e = find ? 0 : GetLastError();
    // No match is no failure.
    *error = e == ERROR_FILE_NOT_FOUND || e == ERROR_NO_MORE_FILES ? 0 : static_cast<int>(e);
  }
  if (!find) return found;
  do {
    const std::string name = win32::Narrow(data.cFileName);
    if (name == "." || name == "..") continue;
    const bool dir = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The system matches short 8.3 names too, where the real name may not match.
    if (!(allFolders && dir) && !MatchesMask(name, pattern)) continue;
    const bool reparse = (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    // A file that is a reparse point of any kind is taken as it is: never
    // opened through.
    found.Add(name, dir, dir && IsLinkedFolder(data, base), !dir && !reparse, !dir && reparse);
  } while (FindNextFileW(find.get(), &data));
  found.SortByName();
  return found;
}

}  // namespace platform
