#include "platform/FolderWatch.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <map>

#include "platform/Errors.h"
#include "platform/FindFiles.h"
#include "platform/Paths.h"

namespace platform {

namespace {

volatile std::sig_atomic_t stopRequested = 0;
// Written by the signal handler, so that a poll wakes up.
int stopPipe[2] = {-1, -1};

void OnStopSignal(int) {
  stopRequested = 1;
  if (stopPipe[1] >= 0) {
    const char byte = 1;
    const ssize_t ignored = write(stopPipe[1], &byte, 1);
    (void)ignored;
  }
}

constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE;
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT;

std::string Child(const std::string& folder, const char* name) {
  return IncludeTrailingPathDelimiter(folder) + name;
}

}  // namespace

struct TFolderWatch::Impl {
  bool subfolders = false;
  int fd = -1;
  struct Watch {
    std::string path;
    bool root;
  };
  std::map<int, Watch> watches;  // by watch descriptor
  size_t roots = 0;

  // 0, or the system's reason the folder cannot be watched. A folder named
  // to Add() may be named by a link, as a run over it would follow; below
  // it, links are not followed.
  int WatchOne(const std::string& path, bool root) {
    const uint32_t mask =
        kFileEvents | kSelfEvents | IN_ONLYDIR | IN_EXCL_UNLINK | (root ? 0 : IN_DONT_FOLLOW);
    const int wd = inotify_add_watch(fd, path.empty() ? "." : path.c_str(), mask);
    if (wd < 0) return errno;
    auto [at, added] = watches.emplace(wd, Watch{path, root});
    // The same folder twice (named twice, or a root below another): the
    // first name stays, a root stays a root.
    if (root && (added || !at->second.root)) ++roots;
    if (!added) at->second.root = at->second.root || root;
    return 0;
  }

  // The folder's subfolders, depth first, links to folders not followed.
  // Those that cannot be watched go to unwatched, but for one gone meanwhile
  // and one that cannot be read, which a search of it reports.
  void WatchBelow(const std::string& folder, std::vector<FolderChange>& unwatched) {
    std::vector<std::string> stack{folder};
    while (!stack.empty()) {
      const std::string at = stack.back();
      stack.pop_back();
      for (const FoundEntry e : FindEntries(at, "*", nullptr, true)) {
        if (!e.isDirectory || e.isLinkedFolder || e.isLink) continue;
        const std::string sub = Child(at, std::string(e.name).c_str());
        if (const int error = WatchOne(sub, false)) {
          if (error != ENOENT && error != ENOTDIR && error != EACCES)
            unwatched.push_back({FolderChange::Kind::kUnwatched, sub, SysErrorMessage(error)});
          continue;
        }
        stack.push_back(sub);
      }
    }
  }

  // A subfolder moved away, or about to take another name: its watch and
  // those below it end, and a name it takes in the tree is watched anew.
  // Folders named to Add() stay.
  void Unwatch(const std::string& path) {
    const std::string below = IncludeTrailingPathDelimiter(path);
    for (auto it = watches.begin(); it != watches.end();) {
      const std::string& at = it->second.path;
      if (!it->second.root && (at == path || at.compare(0, below.size(), below) == 0)) {
        inotify_rm_watch(fd, it->first);
        it = watches.erase(it);
      } else {
        ++it;
      }
    }
  }

  // What Add() met that Wait() tells of first.
  std::vector<FolderChange> early;
};

TFolderWatch::TFolderWatch(bool subfolders) : impl_(std::make_unique<Impl>()) {
  impl_->subfolders = subfolders;
  impl_->fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (impl_->fd < 0) throw EOSError("Cannot watch folders. " + SysErrorMessage(errno));
  // A lease taken to see whether a file is being written is given back at
  // once; a writer that comes meanwhile must not end the process with the
  // lease's signal.
  struct sigaction old {};
  if (sigaction(SIGIO, nullptr, &old) == 0 && old.sa_handler == SIG_DFL)
    std::signal(SIGIO, SIG_IGN);
}

TFolderWatch::~TFolderWatch() {
  if (impl_->fd >= 0) close(impl_->fd);
}

void TFolderWatch::Add(const std::string& folder) {
  if (const int error = impl_->WatchOne(folder, true))
    throw EOSError("Cannot watch \"" + folder + "\". " + SysErrorMessage(error));
  if (impl_->subfolders) impl_->WatchBelow(folder, impl_->early);
}

size_t TFolderWatch::Watched() const {
  return impl_->roots;
}

std::vector<FolderChange> TFolderWatch::Wait(int timeoutMs) {
  std::vector<FolderChange> changes;
  changes.swap(impl_->early);
  if (stopRequested || !changes.empty()) return changes;
  pollfd fds[2] = {{impl_->fd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
  const int ready = poll(fds, stopPipe[0] >= 0 ? 2 : 1, timeoutMs);
  if (ready <= 0) return changes;  // the time is up, or a signal came
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = read(impl_->fd, buffer, sizeof buffer);
    if (n <= 0) break;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
      if (e->mask & IN_Q_OVERFLOW) {
        // Folders made meanwhile went untold too: watched from now on.
        if (impl_->subfolders) {
          std::vector<std::string> roots;
          for (const auto& [wd, w] : impl_->watches)
            if (w.root) roots.push_back(w.path);
          for (const std::string& root : roots) impl_->WatchBelow(root, changes);
        }
        changes.push_back({FolderChange::Kind::kOverflow, std::string(), std::string()});
        continue;
      }
      const auto watch = impl_->watches.find(e->wd);
      if (watch == impl_->watches.end()) continue;
      const Impl::Watch w = watch->second;
      // A subfolder moved: Unwatch ended its watch when it left its name.
      if ((e->mask & IN_MOVE_SELF) && !w.root) continue;
      if (e->mask & (kSelfEvents | IN_IGNORED)) {
        // Gone, or no longer the folder of that name: the watch would
        // follow it elsewhere.
        if (!(e->mask & IN_IGNORED)) inotify_rm_watch(impl_->fd, e->wd);
        impl_->watches.erase(watch);
        if (w.root) {
          --impl_->roots;
          changes.push_back({FolderChange::Kind::kGone, w.path, std::string()});
        }
        continue;
      }
      if (e->len == 0) continue;
      const std::string path = Child(w.path, e->name);
      if (e->mask & IN_ISDIR) {
        if (e->mask & IN_MOVED_FROM) {
          impl_->Unwatch(path);
          continue;
        }
        if (!(e->mask & (IN_CREATE | IN_MOVED_TO))) continue;
        if (impl_->subfolders) {
          // Watched before it is looked into: what comes after is reported,
          // what came before is found there. One gone already is no news.
          if (const int error = impl_->WatchOne(path, false)) {
            if (error == ENOENT || error == ENOTDIR) continue;
            changes.push_back({FolderChange::Kind::kUnwatched, path, SysErrorMessage(error)});
            continue;
          }
          impl_->WatchBelow(path, changes);
        }
        changes.push_back({FolderChange::Kind::kFolder, path, std::string()});
        continue;
      }
      if (e->mask & IN_MOVED_FROM) continue;
      // A file that is made is reported once it is closed; a link, which
      // nobody writes, when it is made.
      if (e->mask & IN_CREATE) {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) continue;
      }
      changes.push_back({FolderChange::Kind::kFile, path, std::string()});
    }
  }
  return changes;
}

Arrival LookAtArrival(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return Arrival::kNone;
  if (S_ISLNK(st.st_mode)) return Arrival::kLink;
  if (S_ISDIR(st.st_mode)) return Arrival::kFolder;
  if (!S_ISREG(st.st_mode)) return Arrival::kOther;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return Arrival::kNone;
    // Another program holds a lease on it: it is at work on the file.
    if (errno == EWOULDBLOCK) return Arrival::kBusy;
    // What cannot be opened here is the batch's to report.
    return Arrival::kFile;
  }
  Arrival arrival = Arrival::kFile;
  // Granted only while nobody has the file open for writing; where the
  // file system has no leases or the file is another user's, the system
  // cannot tell.
  if (fcntl(fd, F_SETLEASE, F_RDLCK) == 0)
    fcntl(fd, F_SETLEASE, F_UNLCK);
  else if (errno == EAGAIN || errno == EBUSY)
    arrival = Arrival::kBusy;
  else
    arrival = Arrival::kUnsure;
  // A writer that locks it, as our own batches do.
  struct flock range = {};
  range.l_type = F_RDLCK;
  range.l_whence = SEEK_SET;
  if (arrival != Arrival::kBusy && flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    arrival = Arrival::kBusy;
  if (arrival != Arrival::kBusy && fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK)
    arrival = Arrival::kBusy;
  close(fd);
  return arrival;
}

bool GetFileStamp(const std::string& path, FileStamp& stamp) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return false;
  stamp.id.volume = static_cast<uint64_t>(st.st_dev);
  stamp.id.index = static_cast<uint64_t>(st.st_ino);
  stamp.size = st.st_size;
  stamp.modified = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

void CatchStopRequests() {
  if (stopPipe[0] < 0 && pipe2(stopPipe, O_NONBLOCK | O_CLOEXEC) != 0)
    stopPipe[0] = stopPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // The batch's reads and writes go on where the signal finds them.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool StopRequested() {
  return stopRequested != 0;
}

}  // namespace platform
