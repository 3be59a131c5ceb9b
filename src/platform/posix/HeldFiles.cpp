#include "platform/posix/HeldFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <mutex>
#include <vector>

namespace platform::posix {

namespace {

// A batch holds a file or two at a time: a short list, searched in place,
// costs no allocation per file as a tree would.
struct Hold {
  dev_t dev;
  ino_t ino;
  int readers = 0;
  int writers = 0;
};

std::mutex gLock;
std::vector<Hold> gTable;

// The caller must hold gLock, and keep it while using the iterator.
std::vector<Hold>::iterator Find(dev_t dev, ino_t ino) {
  return std::find_if(gTable.begin(), gTable.end(),
                      [&](const Hold& h) { return h.dev == dev && h.ino == ino; });
}

}  // namespace

bool TryHold(dev_t dev, ino_t ino, HoldKind kind) {
  std::lock_guard<std::mutex> g(gLock);
  auto it = Find(dev, ino);
  if (it == gTable.end()) it = gTable.insert(gTable.end(), Hold{dev, ino});
  Hold& h = *it;
  // A new entry has zero counts and cannot conflict, so a refusal leaves no empty entry behind for
  // IsHeld to find.
  if (h.writers > 0 || (kind == HoldKind::kWriter && h.readers > 0)) return false;
  (kind == HoldKind::kWriter ? h.writers : h.readers)++;
  return true;
}

void Release(dev_t dev, ino_t ino, HoldKind kind) {
  std::lock_guard<std::mutex> g(gLock);
  auto it = Find(dev, ino);
  if (it == gTable.end()) return;
  (kind == HoldKind::kWriter ? it->writers : it->readers)--;
  if (it->readers <= 0 && it->writers <= 0) gTable.erase(it);
}

bool IsHeld(dev_t dev, ino_t ino) {
  std::lock_guard<std::mutex> g(gLock);
  return Find(dev, ino) != gTable.end();
}

bool LockedElsewhere(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  // The record locks of fcntl and lockf are another kind, asked apart.
  struct flock range = {};
  range.l_type = F_WRLCK;
  range.l_whence = SEEK_SET;
  if (!busy && fcntl(fd, F_OFD_GETLK, &range) == 0) busy = range.l_type != F_UNLCK;
  close(fd);
  return busy;
}

}  // namespace platform::posix
