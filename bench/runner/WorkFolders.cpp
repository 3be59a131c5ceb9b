// The work folders under /dev/shm and the build folder, and the loop images
// mounted in them.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "runner/Runner.h"

namespace ndst_bench {

namespace {

const char kRootPrefix[] = "ndst-bench-";

std::vector<std::string> g_roots;
std::vector<std::string> g_mounts;

// The mount at dir goes, and with it its loop device (mount -o loop sets
// it to clear itself).
void Unmount(const std::string& dir) {
  if (umount2(dir.c_str(), 0) != 0) umount2(dir.c_str(), MNT_DETACH);
}

void UnmountAll() {
  for (auto it = g_mounts.rbegin(); it != g_mounts.rend(); ++it) Unmount(*it);
  g_mounts.clear();
}

// Mounts under root that a run killed outright left behind.
void UnmountUnder(const std::string& root) {
  Fd fd(open("/proc/self/mounts", O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) return;
  std::string text;
  char buffer[65536];
  for (ssize_t n; (n = read(fd.get(), buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  std::vector<std::string> found;
  for (size_t at = 0; at < text.size();) {
    const size_t end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const size_t a = line.find(' ');
    const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    if (b == std::string::npos) continue;
    const std::string point = line.substr(a + 1, b - a - 1);
    if (point.compare(0, root.size() + 1, root + "/") == 0) found.push_back(point);
  }
  for (auto it = found.rbegin(); it != found.rend(); ++it) Unmount(*it);
}

// Whether pid is a runner still at work: not gone, not a zombie, and not a
// newer process that got the number.
bool RunnerAlive(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
  Fd fd(open(path, O_RDONLY | O_CLOEXEC));
  char line[256] = {};
  if (fd.get() < 0 || read(fd.get(), line, sizeof line - 1) <= 0) return false;
  const char* name = std::strchr(line, '(');
  const char* end = std::strrchr(line, ')');
  if (!name || !end || end[1] != ' ') return false;
  return std::string(name + 1, end) == "ndst_compare" && end[2] != 'Z' && end[2] != 'X';
}

}  // namespace

void RemoveRoots() {
  UnmountAll();
  for (const std::string& root : g_roots) RemoveTree(root);
  g_roots.clear();
}

std::string MakeRoot(const std::string& parent) {
  const std::string root = parent + "/" + kRootPrefix + std::to_string(getpid());
  RemoveTree(root);
  if (mkdir(root.c_str(), 0700) != 0) throw SysError("cannot create " + root);
  g_roots.push_back(root);
  return root;
}

// SIGKILL leaves no time to clean.
void RemoveAbandonedRoots(const std::string& parent) {
  DIR* dir = opendir(parent.c_str());
  if (!dir) return;
  std::vector<std::string> abandoned;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.compare(0, sizeof kRootPrefix - 1, kRootPrefix) != 0) continue;
    const std::string digits = name.substr(sizeof kRootPrefix - 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t owner = static_cast<pid_t>(std::stol(digits));
    if (owner != getpid() && !RunnerAlive(owner)) abandoned.push_back(parent + "/" + name);
  }
  closedir(dir);
  for (const std::string& path : abandoned) {
    UnmountUnder(path);
    RemoveTree(path);
  }
}

std::string MountLoopImage(const std::string& folder, const std::string& fs,
                           const std::vector<std::string>& mkfsOptions,
                           const std::string& installHint, std::string* mount) {
  const std::string mkfs = "mkfs." + fs;
  if (access("/dev/loop-control", F_OK) != 0) return "no loop devices";
  if (geteuid() != 0) return "no loop devices (mounting them needs root)";
  if (!ToolInstalled(mkfs)) return "no " + mkfs + installHint;
  const std::string image = folder + "/" + fs + ".img";
  *mount = folder + "/mnt-" + fs;
  {
    Fd fd(open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0 || ftruncate(fd.get(), off_t{1} << 30) != 0)
      throw SysError("cannot create " + image);
  }
  std::vector<std::string> format = {mkfs};
  format.insert(format.end(), mkfsOptions.begin(), mkfsOptions.end());
  format.push_back(image);
  if (RunTool(format) != 0) return mkfs + " failed";
  if (mkdir(mount->c_str(), 0755) != 0) throw SysError("cannot create " + *mount);
  if (RunTool({"mount", "-o", "loop", image, *mount}) != 0)
    return "no loop devices (mount -o loop failed)";
  g_mounts.push_back(*mount);
  return std::string();
}

}  // namespace ndst_bench
