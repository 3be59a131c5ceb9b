#include "platform/FileStream.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/falloc.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <csignal>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/Errors.h"
#include "platform/FileOps.h"
#include "platform/FindFiles.h"
#include "platform/Paths.h"
#include "platform/System.h"
#include "platform/posix/HeldFiles.h"

namespace platform {

namespace {

std::string Quoted(const std::string& name) {
  return "\"" + ExpandFileName(name) + "\"";
}

const char kLockedMessage[] = "It is locked by another program.";

const std::string kFoundLinkMessage = std::string("It is ") + kFoundLinkReason + ".";

std::string NotPlainFileMessage(mode_t mode) {
  const char* kind = S_ISFIFO(mode)                   ? "a named pipe (FIFO)"
                     : S_ISSOCK(mode)                 ? "a socket"
                     : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                                                      : "of another kind";
  return std::string("It is not a regular file: it is ") + kind + ".";
}

// A file system without advisory locks still gets the in-process guard.
bool LockUnsupported(int e) {
  return e == ENOLCK || e == EINVAL || e == EOPNOTSUPP || e == ENOSYS;
}

// A write beyond the file-size limit (ulimit -f) must fail with EFBIG and be
// reported, not kill the process with nothing said and a file half written.
void IgnoreFileSizeSignal() {
  static const bool once = [] {
    std::signal(SIGXFSZ, SIG_IGN);
    return true;
  }();
  (void)once;
}

// The path with symbolic links in its last part followed, so that a
// replacement replaces the file and not the link.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buffer[PATH_MAX];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer) return path;
    const std::string target(buffer, static_cast<size_t>(n));
    path = target[0] == '/' ? target : ExtractFilePath(path) + target;
  }
  return path;
}

// Both kinds of advisory lock, as a stream that keeps writers out takes
// them; where the file system has none, only the writer's number in the
// name protects the file.
void LockPartial(int fd) {
  flock(fd, LOCK_EX | LOCK_NB);
  struct flock range = {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  fcntl(fd, F_OFD_SETLK, &range);
}

// Unnamed files are given a name through /proc where the system does not
// link them by their descriptor: without it they are not used.
bool CanUseUnnamedFiles() {
  static const bool ok = access("/proc/self/fd", X_OK) == 0;
  return ok;
}

// Gives an unnamed file the name to, which must be free: by its descriptor
// where the system lets this process (newer kernels do for a file it made),
// else through /proc. False with errno set when it cannot.
bool LinkUnnamed(int fd, const char* to, int folderFd = AT_FDCWD) {
  static std::atomic<bool> byDescriptorRefused{false};
  if (!byDescriptorRefused) {
    if (linkat(fd, "", folderFd, to, AT_EMPTY_PATH) == 0) return true;
    if (errno != ENOENT && errno != EPERM && errno != EINVAL) return false;
    byDescriptorRefused = true;
  }
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), folderFd, to, AT_SYMLINK_FOLLOW) == 0;
}

// Whether the mount a file lies on is mounted read-only, asked once per
// mount: a collection lies on a few mounts, not one per file.
bool OnReadOnlyMount(int fd, uint64_t mountId) {
  // The mount the last file lay on: the next one of a folder is on it too.
  thread_local uint64_t lastMount = 0;
  thread_local bool lastReadOnly = true;
  if (lastMount == mountId && mountId != 0) return lastReadOnly;
  static std::mutex guard;
  static std::map<uint64_t, bool> readOnly;
  std::lock_guard<std::mutex> lock(guard);
  auto known = readOnly.find(mountId);
  if (known == readOnly.end()) {
    struct statvfs vfs;
    if (fstatvfs(fd, &vfs) != 0) return true;  // unknown: not assumed writable
    known = readOnly.emplace(mountId, (vfs.f_flag & ST_RDONLY) != 0).first;
  }
  lastMount = mountId;
  return lastReadOnly = known->second;
}

// What a peek learns of the file in the one look it takes, enough to tell
// most times without asking again whether the real run could write it.
struct PeekFacts {
  // This process owns it, its owner may write it, and the file system tells
  // its locking attributes: only the mount may still refuse.
  bool ownerMayWrite = false;
  bool lockedAttributes = false;  // immutable, append-only or sealed by fs-verity
  uint64_t mountId = 0;
};

}  // namespace

// Asks the system to write ranges of a file back to its disk, on a thread
// of its own: the request itself waits while the device is busy (a card, a
// loop image), and the copy that made the ranges need not wait with it.
class WriteBackLane {
 public:
  explicit WriteBackLane(int fd) : fd_(fd) {}
  ~WriteBackLane() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }
  WriteBackLane(const WriteBackLane&) = delete;
  WriteBackLane& operator=(const WriteBackLane&) = delete;

  void Add(int64_t offset, int64_t count) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!thread_.joinable()) {
        try {
          thread_ = std::thread([this] { Loop(); });
        } catch (const std::system_error&) {
          // No thread to be had: asked here, as it is for a small copy.
          sync_file_range(fd_, offset, count, SYNC_FILE_RANGE_WRITE);
          return;
        }
      }
      ranges_.emplace_back(offset, count);
    }
    wake_.notify_one();
  }

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stop_ || !ranges_.empty(); });
      if (ranges_.empty()) return;
      const auto [offset, count] = ranges_.front();
      ranges_.pop_front();
      lock.unlock();
      sync_file_range(fd_, offset, count, SYNC_FILE_RANGE_WRITE);
      lock.lock();
    }
  }

  const int fd_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::pair<int64_t, int64_t>> ranges_;
  bool stop_ = false;
  std::thread thread_;
};

struct TFileStream::Impl {
  int fd = -1;
  // Known while this stream is the only writer (the lock keeps others out);
  // -1 until asked.
  int64_t size = -1;
  mode_t mode = 0;
  dev_t dev = 0;
  ino_t ino = 0;
  // The file system's preferred block size: whole blocks are what it shares.
  int64_t block = 0;
  bool held = false;
  posix::HoldKind kind = posix::HoldKind::kReader;
  PeekFacts peek;
  int inMemory = -1;  // on tmpfs or ramfs: no disk to write back to; -1 until asked

  bool InMemory() {
    if (inMemory < 0) {
      struct statfs fs;
      inMemory = fstatfs(fd, &fs) == 0 && (fs.f_type == TMPFS_MAGIC || fs.f_type == RAMFS_MAGIC);
    }
    return inMemory != 0;
  }

  // A copy's write-back, where it is large enough to need one; ends before
  // the file is closed.
  std::unique_ptr<WriteBackLane> writeBack;

  ~Impl() {
    writeBack.reset();
    if (held) posix::Release(dev, ino, kind);
    if (fd >= 0) close(fd);
  }
};

TFolder::TFolder(const std::string& path)
    : fd_(open(path.empty() ? "." : path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

TFolder::~TFolder() {
  if (fd_ >= 0) close(fd_);
}

TFileStream::TFileStream(const std::string& fileName, OpenMode mode, bool knownPlainFile,
                         FileInFolder at)
    : fileName_(fileName), impl_(std::make_unique<Impl>()) {
  const bool inFolder = at.folder && at.folder->fd_ >= 0 && at.name;
  const int dirFd = inFolder ? at.folder->fd_ : AT_FDCWD;
  const char* const path = inFolder ? at.name : fileName.c_str();
  const bool create = mode == OpenMode::kCreateNew;
  const bool readOnly = mode == OpenMode::kOpenReadDenyWrite || mode == OpenMode::kPeek;
  auto failWith = [&](const std::string& reason) {
    if (create) throw EFCreateError("Cannot create file " + Quoted(fileName) + ". " + reason);
    throw EFOpenError("Cannot open file " + Quoted(fileName) + ". " + reason);
  };
  auto fail = [&](int e) { failWith(SysErrorMessage(e)); };
  // ROMs and their copies are plain files only: a device or a pipe is never
  // opened (a pipe would block, a device could be written to).
  auto checkKind = [&](mode_t m) {
    if (S_ISDIR(m)) fail(EISDIR);
    if (S_ISLNK(m)) failWith(kFoundLinkMessage);
    if (!S_ISREG(m)) failWith(NotPlainFileMessage(m));
  };

  // A name just listed as a plain file needs no second look: where it was
  // found by a search, the open below refuses a link put there since.
  struct stat st;
  if (!knownPlainFile && fstatat(dirFd, path, &st, at.found ? AT_SYMLINK_NOFOLLOW : 0) == 0)
    checkKind(st.st_mode);

  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (readOnly ? O_RDONLY : O_RDWR);
  // Never truncate on open: the file may turn out to be one we must not touch.
  // A file made is a new one: whatever is at the name, a link too, refuses it.
  if (create) flags |= O_CREAT | O_EXCL;
  if (at.found) flags |= O_NOFOLLOW;
  // Writing past the file-size limit must be an error that can be undone.
  if (!readOnly) IgnoreFileSizeSignal();
  int fd = openat(dirFd, path, flags, 0666);
  if (fd < 0 && errno == ELOOP && at.found) failWith(kFoundLinkMessage);
  if (fd < 0) fail(errno);
  impl_->fd = fd;
  if (mode == OpenMode::kPeek) {
    // A dry run asks later whether the file could be written; statx tells
    // the owner, the locking attributes and the mount in the same look.
    struct statx sx;
    const unsigned want =
        STATX_TYPE | STATX_MODE | STATX_UID | STATX_SIZE | STATX_INO | STATX_MNT_ID;
    if (statx(fd, "", AT_EMPTY_PATH, want, &sx) == 0) {
      st = {};
      st.st_mode = sx.stx_mode;
      st.st_blksize = sx.stx_blksize;
      st.st_size = static_cast<off_t>(sx.stx_size);
      st.st_dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
      st.st_ino = sx.stx_ino;
      const uint64_t locking = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
      PeekFacts& peek = impl_->peek;
      static const uid_t self = geteuid();
      peek.ownerMayWrite = (sx.stx_mask & want) == want && sx.stx_uid == self &&
                           (sx.stx_mode & S_IWUSR) && (sx.stx_attributes_mask & locking) == locking;
      // A file under fs-verity is never opened for writing either.
      peek.lockedAttributes = (sx.stx_attributes & (locking | STATX_ATTR_VERITY)) != 0;
      peek.mountId = sx.stx_mnt_id;
    } else if (fstat(fd, &st) != 0) {
      fail(errno);
    }
  } else if (fstat(fd, &st) != 0) {
    fail(errno);
  }
  checkKind(st.st_mode);
  // A file without write permission is read-only, for root too, as a
  // read-only file is on Windows: nothing has been written when it goes.
  if (!readOnly && !(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) fail(EACCES);
  // O_NONBLOCK stays: it changes nothing for a plain file.
  impl_->size = st.st_size;
  impl_->mode = st.st_mode;
  impl_->dev = st.st_dev;
  impl_->ino = st.st_ino;
  impl_->block = st.st_blksize;
  impl_->kind = readOnly ? posix::HoldKind::kReader : posix::HoldKind::kWriter;
  if (!posix::TryHold(st.st_dev, st.st_ino, impl_->kind)) fail(EBUSY);
  impl_->held = true;
  // A peek keeps no one out; the others keep writers of other processes out,
  // and are kept out by them: by both kinds of advisory lock, flock and the
  // record locks of fcntl and lockf, which do not see each other.
  if (mode != OpenMode::kPeek) {
    const bool reader = impl_->kind == posix::HoldKind::kReader;
    if (flock(fd, (reader ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
      int e = errno;
      if (e == EWOULDBLOCK) failWith(kLockedMessage);
      if (!LockUnsupported(e)) fail(e);
    }
    struct flock range = {};
    range.l_type = reader ? F_RDLCK : F_WRLCK;
    range.l_whence = SEEK_SET;
    if (fcntl(fd, F_OFD_SETLK, &range) != 0) {
      int e = errno;
      if (e == EAGAIN || e == EACCES) failWith(kLockedMessage);
      if (!LockUnsupported(e)) fail(e);
    }
  }
}

TFileStream::TFileStream(const std::string& fileName, std::unique_ptr<Impl> impl)
    : fileName_(fileName), impl_(std::move(impl)) {}

TFileStream::~TFileStream() = default;

int TFileStream::WriteAccessError() const {
  if (S_ISREG(impl_->mode) && !(impl_->mode & (S_IWUSR | S_IWGRP | S_IWOTH))) return EACCES;
  const PeekFacts& peek = impl_->peek;
  // Opening for writing refuses these even where access() says yes, as it
  // does for an append-only file.
  if (peek.lockedAttributes) return EPERM;
  // The owner's own write permission, no attribute that locks the file and
  // a writable mount: opening it for writing would succeed. Anything else
  // is asked of the system.
  if (peek.ownerMayWrite && !OnReadOnlyMount(impl_->fd, peek.mountId)) return 0;
  // Asked of the open file, where the system can: no second path lookup.
  if (faccessat(impl_->fd, "", W_OK, AT_EMPTY_PATH) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  return access(fileName_.c_str(), W_OK) == 0 ? 0 : errno;
}

FileId TFileStream::Id() const {
  FileId id;
  id.volume = static_cast<uint64_t>(impl_->dev);
  id.index = static_cast<uint64_t>(impl_->ino);
  return id;
}

int64_t TFileStream::Size() const {
  if (impl_->size >= 0) return impl_->size;
  struct stat st;
  if (fstat(impl_->fd, &st) != 0)
    throw EReadError("Cannot read the size of " + Quoted(fileName_) + ". " +
                     SysErrorMessage(errno));
  impl_->size = st.st_size;
  return st.st_size;
}

void TFileStream::StartWriteBack(int64_t offset, int64_t count) {
  if (impl_->InMemory()) return;
  // A small copy's one range is asked for here: a thread would cost more.
  if (!impl_->writeBack && offset == 0 && count < kWriteBackStep) {
    sync_file_range(impl_->fd, offset, count, SYNC_FILE_RANGE_WRITE);
    return;
  }
  if (!impl_->writeBack) impl_->writeBack = std::make_unique<WriteBackLane>(impl_->fd);
  impl_->writeBack->Add(offset, count);
}

void TFileStream::Flush() {
  if (fdatasync(impl_->fd) != 0)
    throw EWriteError("Stream write error on " + Quoted(fileName_) + ". " + SysErrorMessage(errno));
}

void TFileStream::SetSize(int64_t size) {
  if (size < 0 || ftruncate(impl_->fd, size) != 0)
    throw EOSError("Cannot set the size of " + Quoted(fileName_) + ". " +
                   SysErrorMessage(size < 0 ? EINVAL : errno));
  impl_->size = size;
}

void TFileStream::Reserve(int64_t size) {
  const int64_t from = Size();
  if (size <= from) {
    if (size < from) SetSize(size);
    return;
  }
  // A reservation buys one run of blocks on a disk, and an early failure
  // where they are not there; small files and memory (tmpfs) gain nothing
  // and pay for it. A file system without it (FAT, exFAT) would have the
  // file grown with zeros instead: nothing is reserved there either.
  constexpr int64_t kWorthReserving = int64_t{1} << 20;
  if (size - from < kWorthReserving) return;
  if (impl_->InMemory()) return;
  // Only what is added (what the file holds has its blocks, or shares
  // them), and the size as it is: the writes that follow set it.
  if (fallocate(impl_->fd, FALLOC_FL_KEEP_SIZE, from, size - from) == 0) return;
  const int e = errno;
  if (e == EOPNOTSUPP || e == ENOSYS || e == EINVAL) return;
  throw EWriteError("Cannot reserve " + std::to_string(size) + " bytes for " + Quoted(fileName_) +
                    ". " + SysErrorMessage(e));
}

int64_t TFileStream::NextData(int64_t offset) const {
  const int64_t size = Size();
  if (offset >= size) return size;
  const off_t at = lseek(impl_->fd, offset, SEEK_DATA);
  if (at >= 0) return std::min<int64_t>(std::max<int64_t>(at, offset), size);
  // ENXIO: nothing but a hole up to the end; anything else: no answer.
  return errno == ENXIO ? size : offset;
}

int64_t TFileStream::NextHole(int64_t offset) const {
  const int64_t size = Size();
  if (offset >= size) return size;
  const off_t at = lseek(impl_->fd, offset, SEEK_HOLE);
  if (at >= 0) return std::min<int64_t>(std::max<int64_t>(at, offset), size);
  return size;
}

int64_t TFileStream::Seek(int64_t position) {
  position_ = position < 0 ? 0 : position;
  return position_;
}

size_t TFileStream::Read(void* buffer, size_t count) {
  size_t done = 0;
  auto* p = static_cast<char*>(buffer);
  while (done < count) {
    ssize_t n = pread(impl_->fd, p + done, count - done, position_);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EReadError("Stream read error on " + Quoted(fileName_) + ". " + SysErrorMessage(errno));
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
    position_ += n;
  }
  return done;
}

void TFileStream::WriteBuffer(const void* buffer, size_t count) {
  size_t done = 0;
  auto* p = static_cast<const char*>(buffer);
  while (done < count) {
    ssize_t n = pwrite(impl_->fd, p + done, count - done, position_);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EWriteError("Stream write error on " + Quoted(fileName_) + ". " +
                        SysErrorMessage(errno));
    }
    done += static_cast<size_t>(n);
    position_ += n;
  }
  if (impl_->size >= 0) impl_->size = std::max(impl_->size, position_);
}

int64_t TFileStream::KernelCopy(TFileStream& source, int64_t count) {
  int64_t copied = 0;
  while (copied < count) {
    loff_t in = source.position_, out = position_;
    const size_t chunk = static_cast<size_t>(std::min<int64_t>(count - copied, kWriteBackStep));
    const ssize_t n = copy_file_range(source.impl_->fd, &in, impl_->fd, &out, chunk, 0);
    if (n < 0) {
      const int e = errno;
      if (e == EINTR) continue;
      // Not offered between these files: the rest goes through a buffer.
      if (e == EXDEV || e == ENOSYS || e == EINVAL || e == EOPNOTSUPP || e == EBADF || e == EPERM)
        break;
      if (e == ENOSPC || e == EDQUOT || e == EFBIG)
        throw EWriteError("Stream write error on " + Quoted(fileName_) + ". " + SysErrorMessage(e));
      throw EReadError("Stream read error on " + Quoted(source.fileName_) + ". " +
                       SysErrorMessage(e));
    }
    if (n == 0) break;  // the source ended early
    StartWriteBack(position_, n);
    source.position_ += n;
    position_ += n;
    copied += n;
  }
  if (impl_->size >= 0) impl_->size = std::max(impl_->size, position_);
  return copied;
}

bool TFileStream::CloneFrom(TFileStream& source, int64_t count) {
  const int64_t sourceSize = source.Size();
  if (count <= 0 || count > sourceSize || Size() != 0) return false;
  // Whole blocks are shared, up to the one that holds the copy's end, or
  // everything up to the source's end, which need not be a whole block;
  // cutting the copy back to count then costs at most that last block.
  int64_t block = source.impl_->block;
  if (block < 512 || block > (1 << 20) || (block & (block - 1)) != 0) block = 4096;
  int64_t length = (count + block - 1) / block * block;
  if (length >= sourceSize) length = 0;  // 0: up to the source's end
  file_clone_range range{};
  range.src_fd = source.impl_->fd;
  range.src_length = static_cast<uint64_t>(length);
  if (ioctl(impl_->fd, FICLONERANGE, &range) != 0) {
    const int e = errno;
    if (e == ENOSPC || e == EDQUOT || e == EFBIG)
      throw EWriteError("Stream write error on " + Quoted(fileName_) + ". " + SysErrorMessage(e));
    // These refuse before anything is shared; after any other error (a
    // range past a source cut short meanwhile among them) the copy starts
    // again from an empty file.
    if (e != EOPNOTSUPP && e != ENOTTY && e != EXDEV && e != ENOSYS &&
        ftruncate(impl_->fd, 0) != 0)
      throw EWriteError("Stream write error on " + Quoted(fileName_) + ". " +
                        SysErrorMessage(errno));
    return false;
  }
  // The source's size is the one it had when it was opened; a program that
  // ignores our lock may have cut it since. A range is refused past the
  // source's end, but a clone up to the end takes what it finds: the copy
  // holds what that found, and one too short starts again the way that
  // reports a short source.
  const off_t made = length != 0 ? length : lseek(impl_->fd, 0, SEEK_END);
  if (made < 0)
    throw EWriteError("Stream write error on " + Quoted(fileName_) + ". " + SysErrorMessage(errno));
  if (made < count) {
    if (ftruncate(impl_->fd, 0) != 0)
      throw EWriteError("Stream write error on " + Quoted(fileName_) + ". " +
                        SysErrorMessage(errno));
    impl_->size = 0;
    return false;
  }
  impl_->size = made;
  if (impl_->size != count) SetSize(count);
  position_ = count;
  source.position_ = count;
  return true;
}

NameUse LookUpName(const std::string& path, FileId& id, FileInFolder at) {
  const bool held = at.folder && at.folder->fd_ >= 0 && at.name;
  const int folder = held ? at.folder->fd_ : AT_FDCWD;
  const char* const name = held ? at.name : path.c_str();
  struct stat st;
  if (fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? NameUse::kFree : NameUse::kOther;
  if (S_ISLNK(st.st_mode) && fstatat(folder, name, &st, 0) != 0) return NameUse::kOther;
  id.volume = static_cast<uint64_t>(st.st_dev);
  id.index = static_cast<uint64_t>(st.st_ino);
  return NameUse::kNames;
}

TReplacementFile::TReplacementFile(const std::string& fileName, LinkAtName link, NameUse seen,
                                   FileInFolder at)
    : target_(link == LinkAtName::kFollow ? FollowLinks(fileName) : fileName), link_(link) {
  // A followed link may lead to another folder: that one goes by its path.
  if (link == LinkAtName::kReplace && at.folder && at.folder->fd_ >= 0 && at.name) {
    folderFd_ = at.folder->fd_;
    name_ = at.name;
  }
  IgnoreFileSizeSignal();
  auto fail = [&](int e) {
    throw EFCreateError("Cannot create file " + Quoted(fileName) + ". " + SysErrorMessage(e));
  };
  if (seen != NameUse::kFree)
    if (const int e = ReplaceError(target_, &replaces_, link, &linkThere_)) fail(e);
  struct stat st;
  if (replaces_ && lstat(target_.c_str(), &st) != 0) fail(errno);

  const std::string folder = ExtractFilePath(target_).empty() ? "." : ExtractFilePath(target_);
  auto impl = std::make_unique<TFileStream::Impl>();
  if (CanUseUnnamedFiles()) {
    // Nothing at all is left behind when the process dies before Commit().
    impl->fd = folderFd_ >= 0 ? openat(folderFd_, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0666)
                              : open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (impl->fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(errno);
  }
  for (unsigned attempt = 0; impl->fd < 0; ++attempt) {
    const std::string name = TemporarySibling(target_, attempt);
    impl->fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (impl->fd >= 0) {
      tempName_ = name;
      // Locked while it is written: a later run removes only partial
      // copies that nobody holds.
      LockPartial(impl->fd);
    } else if (errno != EEXIST || attempt >= 100) {
      fail(errno);
    }
  }
  // A replaced file keeps its permissions.
  if (replaces_ && fchmod(impl->fd, st.st_mode & 07777) != 0) fail(errno);
  impl->size = 0;  // made just now, by us
  stream_.reset(new TFileStream(target_, std::move(impl)));
}

TReplacementFile::~TReplacementFile() {
  if (!committed_ && !tempName_.empty()) unlink(tempName_.c_str());
}

void TReplacementFile::Commit(bool durable) {
  auto fail = [&](int e) {
    throw EFCreateError("Cannot create file " + Quoted(target_) + ". " + SysErrorMessage(e));
  };
  const int fd = stream_->impl_->fd;
  // Where an older file gives way, the new data must be on the disk before
  // the name moves, or a power cut could leave neither.
  if ((durable || replaces_) && fdatasync(fd) != 0)
    throw EWriteError("Stream write error on " + Quoted(target_) + ". " + SysErrorMessage(errno));
  if (!replaces_ && !linkThere_) {
    // Nothing was at the name: the data takes it at once. Whatever has come
    // there since (another run's copy, a file the user saved) is not ours
    // to replace: neither a link nor the rename below replaces it.
    const bool named = !tempName_.empty()    ? RenameNoReplace(tempName_, target_)
                       : folderFd_ >= 0 ? LinkUnnamed(fd, name_.c_str(), folderFd_)
                                        : LinkUnnamed(fd, target_.c_str());
    if (named) {
      committed_ = true;
      stream_.reset();
      return;
    }
    fail(errno);
  }
  // The source of a copy may have been opened since the check. A link that
  // gives way is not what it names.
  struct stat st;
  const int looked =
      link_ == LinkAtName::kFollow ? stat(target_.c_str(), &st) : lstat(target_.c_str(), &st);
  if (looked == 0 && S_ISREG(st.st_mode) && posix::IsHeld(st.st_dev, st.st_ino)) fail(EBUSY);
  LockPartial(fd);
  for (unsigned attempt = 0; tempName_.empty(); ++attempt) {
    const std::string name = TemporarySibling(target_, attempt);
    if (LinkUnnamed(fd, name.c_str()))
      tempName_ = name;
    else if (errno != EEXIST || attempt >= 100)
      fail(errno);
  }
  if (rename(tempName_.c_str(), target_.c_str()) != 0) fail(errno);
  committed_ = true;
  stream_.reset();
}

std::vector<std::string> RemoveAbandonedPartials(const std::string& folder, bool dryRun) {
  std::vector<std::string> removed;
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.empty() ? "." : folder.c_str()), closedir);
  if (!dir) return removed;
  const int dfd = dirfd(dir.get());
  const unsigned long self = ProcessNumber();
  std::vector<std::string> names;
  while (dirent* e = readdir(dir.get()))
    if (e->d_name[0] == '.' && (e->d_type == DT_REG || e->d_type == DT_UNKNOWN))
      names.emplace_back(e->d_name);
  for (const std::string& name : names) {
    const PartialName partial = ParsePartialName(name);
    if (!partial.ours || partial.process == self) continue;
    // A writer of ours that runs may be between making the file and
    // locking it.
    if (partial.process != 0 && ProcessRuns(partial.process)) continue;
    const int fd = openat(dfd, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st, again;
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    bool abandoned = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                     flock(fd, LOCK_EX | LOCK_NB) == 0 && fcntl(fd, F_OFD_SETLK, &range) == 0;
    // Runs from before the writer's number was in the name held no lock:
    // their files are left while they may still be written.
    if (abandoned && partial.process == 0) abandoned = time(nullptr) - st.st_mtime > 60;
    if (abandoned && !dryRun) {
      abandoned = fstatat(dfd, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) == 0 &&
                  again.st_dev == st.st_dev && again.st_ino == st.st_ino &&
                  unlinkat(dfd, name.c_str(), 0) == 0;
    }
    close(fd);
    if (abandoned) removed.push_back(name);
  }
  return removed;
}

}  // namespace platform
