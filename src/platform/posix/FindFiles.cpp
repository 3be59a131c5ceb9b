#include "platform/FindFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>

namespace platform {

std::vector<FoundEntry> FindEntries(const std::string& folder, const std::string& pattern,
                                    int* error) {
  std::vector<FoundEntry> found;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (error) *error = dir ? 0 : errno;
  if (!dir) return found;
  const int dfd = dirfd(dir.get());
  while (dirent* e = readdir(dir.get())) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!MatchesMask(name, pattern)) continue;
    FoundEntry entry{name, false, false};
    unsigned char type = e->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
      struct stat st;
      if (fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode)) {
          struct stat target;
          // A link that leads nowhere names no file and no folder.
          if (fstatat(dfd, e->d_name, &target, 0) != 0) continue;
          if (S_ISDIR(target.st_mode)) {
            entry.isDirectory = true;
            entry.isLinkedFolder = true;
          }
        } else {
          entry.isDirectory = S_ISDIR(st.st_mode);
          entry.isPlainFile = S_ISREG(st.st_mode);
        }
      }
    } else {
      entry.isDirectory = type == DT_DIR;
      entry.isPlainFile = type == DT_REG;
    }
    found.push_back(std::move(entry));
  }
  std::sort(found.begin(), found.end(),
            [](const FoundEntry& a, const FoundEntry& b) { return a.name < b.name; });
  return found;
}

}  // namespace platform
