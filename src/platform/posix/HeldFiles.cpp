#include "platform/posix/HeldFiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include <map>
#include <mutex>
#include <utility>

namespace platform::posix {

namespace {

struct Holds {
  int readers = 0;
  int writers = 0;
};

std::mutex& Lock() {
  static std::mutex m;
  return m;
}

std::map<std::pair<dev_t, ino_t>, Holds>& Table() {
  static std::map<std::pair<dev_t, ino_t>, Holds> t;
  return t;
}

}  // namespace

bool TryHold(dev_t dev, ino_t ino, HoldKind kind) {
  std::lock_guard<std::mutex> g(Lock());
  Holds& h = Table()[{dev, ino}];
  if (h.writers > 0 || (kind == HoldKind::kWriter && h.readers > 0)) {
    if (h.readers == 0 && h.writers == 0) Table().erase({dev, ino});
    return false;
  }
  (kind == HoldKind::kWriter ? h.writers : h.readers)++;
  return true;
}

void Release(dev_t dev, ino_t ino, HoldKind kind) {
  std::lock_guard<std::mutex> g(Lock());
  auto it = Table().find({dev, ino});
  if (it == Table().end()) return;
  (kind == HoldKind::kWriter ? it->second.writers : it->second.readers)--;
  if (it->second.readers <= 0 && it->second.writers <= 0) Table().erase(it);
}

bool IsHeld(dev_t dev, ino_t ino) {
  std::lock_guard<std::mutex> g(Lock());
  return Table().count({dev, ino}) != 0;
}

bool LockedElsewhere(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool busy = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return busy;
}

}  // namespace platform::posix
