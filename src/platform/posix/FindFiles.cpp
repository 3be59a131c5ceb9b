#include "platform/FindFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <string_view>

namespace platform {

FoundEntries FindEntries(const std::string& folder, const std::string& pattern, int* error,
                         bool allFolders) {
  FoundEntries found;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (error) *error = dir ? 0 : errno;
  if (!dir) return found;
  const int dfd = dirfd(dir.get());
  while (dirent* e = readdir(dir.get())) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    unsigned char type = e->d_type;
    // A listed plain file or folder is taken or left by its name at once.
    const bool known = type == DT_REG || type == DT_DIR;
    if (!(allFolders && type == DT_DIR) && (known || !allFolders) && !MatchesMask(name, pattern))
      continue;
    bool isDirectory = false, isLinkedFolder = false, isPlainFile = false, isLink = false;
    if (type == DT_UNKNOWN) {
      struct stat st;
      if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        isDirectory = S_ISDIR(st.st_mode);
        isPlainFile = S_ISREG(st.st_mode);
        if (S_ISLNK(st.st_mode)) type = DT_LNK;
      }
    }
    if (type == DT_LNK) {
      // Taken as it is, wherever it leads: a link is never followed, so it
      // is an entry only where its own name matches, and never a folder to
      // search.
      if (!MatchesMask(name, pattern)) continue;
      isLink = true;
    } else if (type != DT_UNKNOWN) {
      isDirectory = type == DT_DIR;
      isPlainFile = type == DT_REG;
    }
    // Known only now: a file that is not a folder, of a kind the system did
    // not tell.
    if (allFolders && !known && !isDirectory && !MatchesMask(name, pattern)) continue;
    found.Add(name, isDirectory, isLinkedFolder, isPlainFile, isLink);
  }
  found.SortByName();
  return found;
}

}  // namespace platform
