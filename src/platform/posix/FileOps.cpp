#include "platform/FileOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/Errors.h"
#include "platform/Paths.h"
#include "platform/posix/HeldFiles.h"

#ifndef FS_CASEFOLD_FL
#define FS_CASEFOLD_FL 0x40000000
#endif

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

bool GetVolumeInfo(const std::string& folder, VolumeInfo& info) {
  const std::string dir = folder.empty() ? "." : folder;
  struct statvfs vfs;
  struct statfs fs;
  struct stat st;
  if (statvfs(dir.c_str(), &vfs) != 0 || statfs(dir.c_str(), &fs) != 0 ||
      stat(dir.c_str(), &st) != 0)
    return false;
  info.id = static_cast<uint64_t>(st.st_dev);
  info.blockSize = vfs.f_frsize > 0 ? static_cast<int64_t>(vfs.f_frsize) : 512;
  info.freeBytes = static_cast<int64_t>(vfs.f_bavail) * info.blockSize;
  constexpr long kBtrfsMagic = 0x9123683E, kXfsMagic = 0x58465342;
  info.sharesBlocks = fs.f_type == kBtrfsMagic || fs.f_type == kXfsMagic;
  // The mount point: the last folder upwards on the same file system.
  std::string path = ExpandFileName(dir);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  info.mountPoint = path;
  while (info.mountPoint.size() > 1) {
    std::string up = ExtractFilePath(info.mountPoint);
    while (up.size() > 1 && up.back() == '/') up.pop_back();
    struct stat upper;
    if (stat(up.c_str(), &upper) != 0 || upper.st_dev != st.st_dev) break;
    info.mountPoint = up;
  }
  return true;
}

const bool kFlushEachFile = false;

void SyncFileSystems(const std::vector<std::string>& folders) {
  std::vector<dev_t> done;
  for (const std::string& folder : folders) {
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;  // gone meanwhile: nothing of ours is left there
    struct stat st;
    int e = 0;
    if (fstat(fd, &st) == 0 && std::find(done.begin(), done.end(), st.st_dev) == done.end()) {
      done.push_back(st.st_dev);
      if (syncfs(fd) != 0) e = errno;
    }
    close(fd);
    if (e)
      throw EWriteError("Cannot write what the batch wrote in \"" + ExpandFileName(folder) +
                        "\" to the disk. " + SysErrorMessage(e));
  }
}

namespace {

// The name with the case of each ASCII letter turned; empty without one.
std::string OtherCase(std::string_view name) {
  std::string other(name);
  bool turned = false;
  for (char& c : other) {
    if (c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 32);
      turned = true;
    } else if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c + 32);
      turned = true;
    }
  }
  return turned ? other : std::string();
}

// Whether another case of a name the folder lists finds an entry that the
// folder does not list by that name. -1 where no listed name has letters.
int ProbeOtherCase(const std::string& folder) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
  if (!dir) return -1;
  // A FUSE file system need not give the two names one inode: the folder's
  // own listing tells whether the other case is a name of its own.
  std::vector<std::string> names;
  std::string other;
  while (dirent* e = readdir(dir.get())) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    names.emplace_back(name);
    if (other.empty()) other = OtherCase(name);
  }
  if (other.empty()) return -1;
  for (const std::string& name : names)
    if (name == other) return 0;  // both cases listed: two entries
  struct stat st;
  return fstatat(dirfd(dir.get()), other.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 ? 1 : 0;
}

}  // namespace

NameCase FolderCase(const std::string& folder) {
  const std::string dir = folder.empty() ? "." : folder;
  constexpr long kMsdosMagic = 0x4d44, kExfatMagic = 0x2011BAB0;
  struct statfs fs;
  const bool typed = statfs(dir.c_str(), &fs) == 0;
  if (typed && (fs.f_type == kMsdosMagic || fs.f_type == kExfatMagic)) return NameCase::kIgnored;
  // A casefolded folder (ext4, f2fs, tmpfs) says so itself.
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
  bool flagsKnown = false;
  if (fd >= 0) {
    int flags = 0;
    flagsKnown = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    close(fd);
    if (flagsKnown && (flags & FS_CASEFOLD_FL)) return NameCase::kIgnored;
  }
  // The file systems that tell case apart unless a folder is casefolded:
  // known without looking at names.
  constexpr long kExt4Magic = 0xEF53, kBtrfsMagic = 0x9123683E, kXfsMagic = 0x58465342,
                 kTmpfsMagic = 0x01021994, kF2fsMagic = 0xF2F52010;
  const bool tellsCase =
      typed && (fs.f_type == kExt4Magic || fs.f_type == kBtrfsMagic || fs.f_type == kXfsMagic ||
                fs.f_type == kTmpfsMagic || fs.f_type == kF2fsMagic);
  if (tellsCase && flagsKnown) return NameCase::kSensitive;
  const int probed = ProbeOtherCase(dir);
  if (probed >= 0) return probed == 1 ? NameCase::kIgnored : NameCase::kSensitive;
  // An empty folder: its own name in its parent, on the same file system.
  std::string full = ExpandFileName(dir);
  while (full.size() > 1 && full.back() == '/') full.pop_back();
  const std::string parent = ExtractFilePath(full);
  const std::string other = OtherCase(ExtractFileName(full));
  struct stat self, up, found;
  if (!other.empty() && !parent.empty() && stat(full.c_str(), &self) == 0 &&
      stat(parent.c_str(), &up) == 0 && up.st_dev == self.st_dev)
    return lstat((parent + other).c_str(), &found) == 0 && !HoldsExactName(parent, other)
               ? NameCase::kIgnored
               : NameCase::kSensitive;
  return tellsCase ? NameCase::kSensitive : NameCase::kUnknown;
}

bool HoldsExactName(const std::string& folder, const std::string& name) {
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (!dir) return false;
  while (dirent* e = readdir(dir.get()))
    if (name == e->d_name) return true;
  return false;
}

bool RenameLetterCase(const std::string& from, const std::string& to) {
  // No RENAME_NOREPLACE: the new name finds the file itself. Some systems
  // take the call and keep the old case; the listing tells.
  if (rename(from.c_str(), to.c_str()) != 0) return false;
  if (HoldsExactName(ExtractFilePath(to), ExtractFileName(to))) return true;
  errno = 0;
  return false;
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

bool CreateFolder(const std::string& path) {
  return !path.empty() && mkdir(path.c_str(), 0777) == 0;
}

bool RemoveEmptyFolder(const std::string& path) {
  return !path.empty() && rmdir(path.c_str()) == 0;
}

}  // namespace platform
