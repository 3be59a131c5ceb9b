/*
 * Answers questions about paths and does the renaming, deleting and folder making through POSIX
 * calls. Failures come back as return values, with the reason left in errno or returned as its
 * code, so LastSystemError must be read before another call changes it. ReplaceError and EraseFile
 * share a rule: read-only files and files in use, by this process or another, stay.
 */
#include "platform/FileOps.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/HeldFiles.h"

namespace platform {

// Links are followed, so a dangling one is kNone; devices and pipes count as kFile.
EntryKind KindOf(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return EntryKind::kNone;
  return S_ISDIR(st.st_mode) ? EntryKind::kFolder : EntryKind::kFile;
}

size_t MaxNameLength(const std::string& folder) {
  // vfat says 1530 (255 characters of UTF-8), but a card's limit is 255
  // UTF-16 units, which 255 bytes never exceed.
  const long max = pathconf(folder.empty() ? "." : folder.c_str(), _PC_NAME_MAX);
  return max > 0 && max < 255 ? static_cast<size_t>(max) : 255;
}

size_t NameLength(const std::string& name) {
  return name.size();
}

// Narrower than kNone from KindOf: a path that cannot be looked up for another reason, such as a
// missing permission, does not count as free.
bool NothingAt(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

const bool kNamesIgnoreCase = false;
const bool kLeadingDotHides = true;

bool GetFileId(const std::string& path, FileId& id) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  id.volume = static_cast<uint64_t>(st.st_dev);
  id.index = static_cast<uint64_t>(st.st_ino);
  return true;
}

int LastSystemError() {
  return errno;
}

void SetLastSystemError(int code) {
  errno = code;
}

const int kPathNotFound = ENOENT;

// Returns 0 when the name may be taken, else an errno code. exists turns true only after every
// check has passed, so 0 with exists false means that nothing was found there, or a link that is
// to be replaced.
int ReplaceError(const std::string& path, bool* exists, LinkAtName link, bool* linkThere) {
  if (exists) *exists = false;
  if (linkThere) *linkThere = false;
  struct stat st;
  if (link == LinkAtName::kReplace) {
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT ? 0 : errno;
    if (S_ISLNK(st.st_mode)) {
      if (linkThere) *linkThere = true;
      return 0;
    }
  } else if (stat(path.c_str(), &st) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (!S_ISREG(st.st_mode)) return EPERM;
  // Read-only files stay, for root too, as they do on Windows; so does a
  // file this user may not write, though the folder would let it go.
  if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return EACCES;
  if (access(path.c_str(), W_OK) != 0) return errno;
  if (posix::IsHeld(st.st_dev, st.st_ino) || posix::LockedElsewhere(path)) return EBUSY;
  if (exists) *exists = true;
  return 0;
}

int WriteAccessError(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno;
  // A file without write permission is read-only, for root too.
  if (S_ISREG(st.st_mode) && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return EACCES;
  return access(path.c_str(), W_OK) == 0 ? 0 : errno;
}

int64_t FileSizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

bool EraseFile(const std::string& path) {
  struct stat st;
  // lstat looks at the link itself, so a link is removed whatever it points to.
  if (lstat(path.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  if (S_ISREG(st.st_mode)) {
    // Read-only files stay, as they do on Windows.
    if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) {
      errno = EACCES;
      return false;
    }
    if (posix::IsHeld(st.st_dev, st.st_ino)) {
      errno = EBUSY;
      return false;
    }
    // Another process holding the file keeps its advisory lock.
    if (posix::LockedElsewhere(path)) {
      errno = EBUSY;
      return false;
    }
  }
  return unlink(path.c_str()) == 0;
}

bool RenameNoReplace(const std::string& existingName, const std::string& newName) {
  if (renameat2(AT_FDCWD, existingName.c_str(), AT_FDCWD, newName.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  // Any other error, EEXIST among them, is the real answer and stays in errno for the caller.
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  // The file system refuses the flag: check, then rename.
  struct stat st;
  // lstat also notices a dangling link, which rename would replace.
  if (lstat(newName.c_str(), &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(existingName.c_str(), newName.c_str()) == 0;
}

bool SetArchiveOnlyAttributes(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  // Keeps the permission bits and adds the owner's write: 0444 becomes 0644.
  return chmod(path.c_str(), (st.st_mode & 07777) | S_IWUSR) == 0;
}

bool ForceDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::string current;
  size_t i = 0;
  while (i <= path.size()) {
    size_t next = path.find('/', i);
    if (next == std::string::npos) next = path.size();
    current = path.substr(0, next);
    // Another error is forgiven when the folder is there all the same. For /a/b the part before
    // the first slash is empty and skipped, then /a and /a/b are made in turn.
    if (!current.empty() && mkdir(current.c_str(), 0777) != 0 && errno != EEXIST) {
      if (!DirectoryExists(current)) return false;
    }
    i = next + 1;
  }
  // EEXIST may have meant a plain file at the name, so the end result is checked.
  return DirectoryExists(path);
}

}  // namespace platform
