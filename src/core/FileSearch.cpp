#include "core/FileSearch.h"

#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/FindFiles.h"
#include "platform/Paths.h"

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (!folder.empty() && platform::IsPathDelimiter(folder, folder.size() - 1)) return folder + name;
  return folder + platform::kPathDelim + name;
}

void SearchFiles(const std::string& folder, TDropList& list, const std::string& pattern,
                 bool recursive, std::vector<SearchError>* unread,
                 std::vector<SkippedFile>* skipped) {
  // One read of the folder serves both passes: its matching files first,
  // then, depth first, its subfolders.
  int error = 0;
  const platform::FoundEntries entries =
      platform::FindEntries(folder, pattern, &error, /*allFolders=*/recursive);
  if (error && unread) unread->push_back({folder, platform::SysErrorMessage(error)});
  bool begun = false;
  for (const platform::FoundEntry e : entries)
    if (e.isLink) {
      if (skipped)
        skipped->push_back(
            {JoinPath(folder, std::string(e.name)), platform::kFoundLinkReason, /*failure=*/false});
    } else if (!e.isDirectory) {
      if (!begun) list.BeginFolder(folder);
      begun = true;
      list.AddFound(e.name, e.isPlainFile);
    }
  if (!recursive) return;
  for (const platform::FoundEntry e : entries)
    if (e.isDirectory && !e.isLinkedFolder)
      SearchFiles(JoinPath(folder, std::string(e.name)), list, pattern, recursive, unread, skipped);
}

bool IsExistingFile(const std::string& path) {
  return platform::KindOf(path) == platform::EntryKind::kFile;
}

bool IsExistingDir(const std::string& path) {
  return platform::KindOf(path) == platform::EntryKind::kFolder;
}
