// Times ndstolvane-cli against minimal C programs that do the same jobs, in
// one interleaved run, and prints each ratio against its goal. In each
// round the two sides take turns at going first (ours first in odd rounds,
// the reference in even ones). It is a report: the exit code is 0 whatever
// the figures, and non-zero only when it could not run at all.
//
//   ndst_compare BUILD_DIR [--rounds N]
//                [--only startup,inplace,dryrun,copy,sync,refresh,clone,lossless,checksums,
//                        progress,memory,window,datmemory]
//
// datmemory runs once, after the rounds: ndst_dat_memory, the peak memory of
// reading a DAT at the size limit. clone copies on XFS and btrfs loop
// images made and mounted for the run, sync onto an ext4 one (root, loop
// devices and the file systems' mkfs needed; the line says why where it is
// skipped).
//
// NDST_BENCH_ROUNDS sets the number of rounds too (--rounds wins); 7 by
// default. Whole processes are timed, from fork to wait4; inputs are made
// afresh before every run that changes them, outside the timed span. Everything is written
// under /dev/shm/ndst-bench-PID and BUILD_DIR/ndst-bench-PID, both removed
// (and the loop images unmounted) on exit, on failure and on SIGINT, SIGTERM
// or SIGHUP; folders and mounts left by a run that was killed outright are
// removed by the next one.
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "WindowStartup.h"

extern char** environ;

namespace {

// --- stopping ---------------------------------------------------------------

volatile sig_atomic_t g_signal = 0;

void OnSignal(int sig) {
  g_signal = sig;
}

struct Interrupted {};

void CheckStop() {
  if (g_signal) throw Interrupted{};
}

std::runtime_error SysError(const std::string& what) {
  return std::runtime_error(what + ": " + std::strerror(errno));
}

// Without SA_RESTART, so that a blocking wait returns and the run can stop.
void CatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  int get() const { return fd_; }
  void reset() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

// --- files --------------------------------------------------------------------

constexpr off_t kSmallRomSize = 64 * 1024;
constexpr uint32_t kSmallRomUsed = 40 * 1024;
constexpr off_t kBigRomSize = off_t{256} << 20;
constexpr uint32_t kBigRomUsed = 200u << 20;

void PutU32(std::vector<unsigned char>& d, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) d[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

// The header of an image as the DS toolchain lays one out (binaries, a file
// allocation table of 16 files behind the header, all within the used
// size), sealed with its CRC-16; the table comes with it. The checks before
// a cut read that table, as they read a real image's.
std::vector<unsigned char> RomHeader(uint32_t usedSize, unsigned char capacityByte = 0x09) {
  constexpr uint32_t kFat = 0x200, kFiles = 16;
  std::vector<unsigned char> h(kFat + kFiles * 8, 0);
  std::memcpy(&h[0x00], "NDSTBENCH", 9);
  std::memcpy(&h[0x0C], "ABCE", 4);
  h[0x14] = capacityByte;  // 0x09: a 64 MiB chip; the banner offset at 0x68 stays 0: no banner
  PutU32(h, 0x20, 0x400);  // ARM9
  PutU32(h, 0x2C, 0x800);
  PutU32(h, 0x30, 0xC00);  // ARM7
  PutU32(h, 0x3C, 0x400);
  PutU32(h, 0x48, kFat);
  PutU32(h, 0x4C, kFiles * 8);
  PutU32(h, 0x80, usedSize);
  for (uint32_t i = 0; i < kFiles; ++i) {
    PutU32(h, kFat + 8 * i, 0x1000 + i * 0x200);
    PutU32(h, kFat + 8 * i + 4, 0x1000 + i * 0x200 + 0x100);
  }
  uint16_t crc = 0xFFFF;  // CRC-16/MODBUS of bytes 0..0x15D, at 0x15E
  for (size_t i = 0; i < 0x15E; ++i) {
    crc ^= h[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  h[0x15E] = static_cast<unsigned char>(crc);
  h[0x15F] = static_cast<unsigned char>(crc >> 8);
  return h;
}

// Header, then a hole: a 64 KiB image takes one page of tmpfs.
void MakeSparseRom(int dfd, const std::string& name, const std::vector<unsigned char>& header,
                   off_t size) {
  const int fd = openat(dfd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw SysError("cannot create " + name);
  const bool ok = pwrite(fd, header.data(), header.size(), 0) == ssize_t(header.size()) &&
                  ftruncate(fd, size) == 0;
  const int e = errno;
  close(fd);
  errno = e;
  if (!ok) throw SysError("cannot write " + name);
}

void MakeEmptyFile(int dfd, const std::string& name) {
  if (mknodat(dfd, name.c_str(), S_IFREG | 0644, 0) != 0)
    throw SysError("cannot create " + name);
}

int MakeFolderAt(int dfd, const std::string& name) {
  if (mkdirat(dfd, name.c_str(), 0755) != 0) throw SysError("cannot create " + name);
  const int fd = openat(dfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw SysError("cannot open " + name);
  return fd;
}

// Removes name (under dfd) and all below it; links are removed, never followed.
// Names are deleted while reading and the folder read again until it is
// empty: no list of names is kept, so the runner stays small (its memory is
// copied into every child it forks, and so shows in their peak RSS). A pass
// that removes nothing ends it, so an entry that cannot go stops no one.
// Returns whether name is gone.
bool RemoveAt(int dfd, const char* name) {
  struct stat st;
  if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
  if (!S_ISDIR(st.st_mode)) return unlinkat(dfd, name, 0) == 0;
  const int fd = openat(dfd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    if (DIR* dir = fdopendir(fd)) {
      for (bool removed = true; removed;) {
        removed = false;
        rewinddir(dir);
        while (dirent* e = readdir(dir)) {
          if (!std::strcmp(e->d_name, ".") || !std::strcmp(e->d_name, "..")) continue;
          if (RemoveAt(fd, e->d_name)) removed = true;
        }
      }
      closedir(dir);
    } else {
      close(fd);
    }
  }
  return unlinkat(dfd, name, AT_REMOVEDIR) == 0;
}

void RemoveTree(const std::string& path) {
  RemoveAt(AT_FDCWD, path.c_str());
}

void WriteFile(const std::string& path, const std::string& text) {
  Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0 || write(fd.get(), text.data(), text.size()) != ssize_t(text.size()))
    throw SysError("cannot write " + path);
}

// The last bytes of a file: where the summary is, without reading it all.
std::string Tail(const std::string& path, size_t count = 4096) {
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (fd.get() < 0 || fstat(fd.get(), &st) != 0) return std::string();
  const off_t from = st.st_size > off_t(count) ? st.st_size - off_t(count) : 0;
  std::string text(size_t(st.st_size - from), '\0');
  const ssize_t n = pread(fd.get(), &text[0], text.size(), from);
  text.resize(n > 0 ? size_t(n) : 0);
  return text;
}

off_t SizeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

std::string FileSystemName(const std::string& path) {
  struct statfs fs;
  if (statfs(path.c_str(), &fs) != 0) return "?";
  switch (static_cast<unsigned long>(fs.f_type)) {
    case 0xEF53: return "ext4";
    case 0x01021994: return "tmpfs";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x794C7630: return "overlayfs";
    case 0x2FC12FC1: return "zfs";
    case 0xF2F52010: return "f2fs";
    default: return "other";
  }
}

// Flushes whatever earlier runs left dirty, so no write-back runs into the
// next timed span.
void SyncFileSystem(const std::string& path) {
  Fd fd(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) syncfs(fd.get());
}

// --- running ------------------------------------------------------------------

std::vector<std::string> g_environment;

struct Run {
  double ms = 0;
  long peakKiB = 0;
  int status = 0;
};

std::string Describe(int status) {
  if (WIFEXITED(status)) return "exit code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  return "status " + std::to_string(status);
}

// One whole process, timed from fork to wait4. fork rather than posix_spawn:
// a vfork-style child would report the runner's peak RSS as its own. With
// withTerminal, stderr is a fresh pseudo-terminal whose output the runner
// reads and throws away while the program runs, as a terminal would.
Run Start(const std::vector<std::string>& argv, const std::string& outPath,
          const std::string& errPath, bool withTerminal = false) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (const std::string& e : g_environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);

  Fd in(open("/dev/null", O_RDONLY | O_CLOEXEC));
  Fd out(open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (in.get() < 0 || out.get() < 0) throw SysError("cannot open " + outPath);
  int master = -1, slave = -1;
  int errFd = -1;
  if (withTerminal) {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) throw SysError("openpty");
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    errFd = slave;
  } else {
    errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (errFd < 0) throw SysError("cannot open " + errPath);
  }
  Fd masterGuard(master), errGuard(errFd);

  timespec t0{}, t1{};
  clock_gettime(CLOCK_MONOTONIC, &t0);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(in.get(), 0);
    dup2(out.get(), 1);
    dup2(errFd, 2);
    execve(args[0], args.data(), env.data());
    _exit(127);
  }
  if (pid < 0) throw SysError("fork");
  if (withTerminal) {
    errGuard.reset();  // the child holds the only slave now: EIO once it ends
    char buffer[65536];
    for (;;) {
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) continue;
      if (n < 0 && errno == EINTR) {
        if (g_signal) kill(pid, SIGKILL);
        continue;
      }
      break;
    }
  }
  int status = 0;
  rusage usage{};
  while (wait4(pid, &status, 0, &usage) != pid) {
    if (errno != EINTR) throw SysError("wait4");
    if (g_signal) kill(pid, SIGKILL);
  }
  clock_gettime(CLOCK_MONOTONIC, &t1);
  CheckStop();
  Run run;
  run.ms = (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) / 1e6;
  run.peakKiB = usage.ru_maxrss;
  run.status = status;
  return run;
}

// --- statistics and the report ---------------------------------------------------

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Columns line up on a terminal: multi-byte characters count once.
size_t DisplayWidth(const std::string& s) {
  size_t w = 0;
  for (unsigned char c : s) w += (c & 0xC0) != 0x80;
  return w;
}

std::string Fixed(double v, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, v);
  return buffer;
}

std::string Milliseconds(double ms) {
  return Fixed(ms, ms < 10 ? 2 : ms < 100 ? 1 : 0) + " ms";
}

std::string Mebibytes(double kib) {
  return Fixed(kib / 1024, 1) + " MiB";
}

struct Workload {
  std::string group;  // what --only names
  std::string label;
  double goal = 0;  // 0: a figure that explains others, with no goal of its own
  // How the two figures of a round are named and shown; the ratio is
  // first ÷ second.
  std::string firstName = "ours", secondName = "ref";
  std::function<std::string(double)> show = Milliseconds;
  // A round: before (inputs both sides read), then the two sides, each
  // making its own inputs outside the timed span and checking what it did,
  // in turns: the first side goes first in odd rounds, the second in even
  // ones, so that neither gains from a warmed cache or loses to a slow
  // spell. after cleans up.
  std::function<void()> before, after;
  std::function<double()> runFirst, runSecond;
  // Runs of a few milliseconds are taken as the median of a burst of runs
  // per side and round, so that one preempted run does not decide a round.
  int burst = 1;
  std::vector<double> first, second, ratios;
  std::string failure;
  std::string skipped;  // why the line does not run here
  // Once, before the first round, where the line is run: why it cannot run
  // here, or nothing.
  std::function<std::string()> prepare;

  bool HasGoal() const { return goal > 0; }
  bool Met() const {
    return HasGoal() && failure.empty() && skipped.empty() && !ratios.empty() &&
           Median(ratios) <= goal;
  }
  // One round; r counts from 1.
  void Round(int r) {
    if (before) before();
    auto sample = [this](const std::function<double()>& run) {
      std::vector<double> ms;
      for (int i = 0; i < burst; ++i) ms.push_back(run());
      return Median(ms);
    };
    double a = 0, b = 0;
    if (r % 2) {
      a = sample(runFirst);
      b = sample(runSecond);
    } else {
      b = sample(runSecond);
      a = sample(runFirst);
    }
    if (after) after();
    first.push_back(a);
    second.push_back(b);
    ratios.push_back(b > 0 ? a / b : 0);
  }
};

// A median and the spread around it: "68.8 ms (66.0–75.1)".
std::string Spread(const std::vector<double>& v, const std::function<std::string(double)>& show) {
  const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
  return show(Median(v)) + " (" + show(*lo) + "–" + show(*hi) + ")";
}

std::string ReportLine(const Workload& w, size_t labelWidth) {
  std::string line = w.label + std::string(labelWidth - DisplayWidth(w.label) + 2, ' ');
  if (!w.skipped.empty()) return line + "skipped: " + w.skipped;
  if (!w.failure.empty()) return line + "FAILED: " + w.failure;
  if (w.ratios.empty()) return line + "not run";
  line += w.firstName + " " + Spread(w.first, w.show) + "  " + w.secondName + " " +
          Spread(w.second, w.show) + "  ratio " +
          Spread(w.ratios, [](double v) { return Fixed(v, 2); });
  if (w.HasGoal()) line += "  goal ≤ " + Fixed(w.goal, 2) + "  " + (w.Met() ? "met" : "MISSED");
  return line;
}

// --- the work folders -----------------------------------------------------------

const char kRootPrefix[] = "ndst-bench-";

std::vector<std::string> g_roots;

void UnmountAll();
void UnmountUnder(const std::string& root);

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

// Folders of runs that were killed outright (SIGKILL leaves no time to clean).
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

// --- the workloads ----------------------------------------------------------------

struct Setup {
  std::string cli, refInPlace, refDryRun, refCopy, refClone, refCompare, sha1sum, md5sum;
  std::string shm, disk;  // the two work roots
  std::string settings;   // in place, no renaming, no margin
  std::string out, err;   // where the programs' output goes
};

void Check(const Run& run, const std::string& who, const Setup& s) {
  if (run.status == 0) return;
  std::string why = who + " ended with " + Describe(run.status);
  std::string err = Tail(s.err, 300);
  std::replace(err.begin(), err.end(), '\n', ' ');
  while (!err.empty() && err.back() == ' ') err.pop_back();
  if (!err.empty()) why += ": " + err;
  throw std::runtime_error(why);
}

// A flat folder of count 64 KiB images, named romNNNNN.nds.
void MakeFlatRoms(const std::string& dir, int count) {
  RemoveTree(dir);
  if (mkdir(dir.c_str(), 0755) != 0) throw SysError("cannot create " + dir);
  Fd dfd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const std::vector<unsigned char> header = RomHeader(kSmallRomUsed);
  char name[32];
  for (int i = 0; i < count; ++i) {
    CheckStop();
    std::snprintf(name, sizeof name, "rom%05d.nds", i);
    MakeSparseRom(dfd.get(), name, header, kSmallRomSize);
  }
}

// The used size, and nothing more, is what is left of every image.
void CheckTrimmed(const std::string& dir, int count, const std::string& who) {
  char name[32];
  Fd dfd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "rom%05d.nds", i);
    struct stat st {};
    if (fstatat(dfd.get(), name, &st, 0) != 0 || st.st_size != kSmallRomUsed)
      throw std::runtime_error(who + " left " + name + " at " +
                               std::to_string(static_cast<long long>(st.st_size)) + " bytes, not " +
                               std::to_string(kSmallRomUsed));
  }
}

// Collections as people keep them: sets of parts, ROMs (every tenth with an
// upper-case name) among save files, covers and notes.
void MakeCollection(const std::string& dir, int sets, int parts, int romsPerPart,
                    int othersPerPart) {
  RemoveTree(dir);
  if (mkdir(dir.c_str(), 0755) != 0) throw SysError("cannot create " + dir);
  Fd top(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const std::vector<unsigned char> header = RomHeader(kSmallRomUsed);
  static const char* const kOther[] = {"sav", "png", "txt", "sav"};
  char name[32];
  for (int set = 0; set < sets; ++set) {
    std::snprintf(name, sizeof name, "set%02d", set);
    Fd setFd(MakeFolderAt(top.get(), name));
    for (int part = 0; part < parts; ++part) {
      CheckStop();
      std::snprintf(name, sizeof name, "part%d", part);
      Fd partFd(MakeFolderAt(setFd.get(), name));
      for (int i = 0; i < romsPerPart; ++i) {
        std::snprintf(name, sizeof name, i % 10 ? "game%03d.nds" : "GAME%03d.NDS", i);
        MakeSparseRom(partFd.get(), name, header, kSmallRomSize);
      }
      for (int i = 0; i < othersPerPart; ++i) {
        std::snprintf(name, sizeof name, "game%03d.%s", i, kOther[i % 4]);
        MakeEmptyFile(partFd.get(), name);
      }
    }
  }
}

void ExpectInOutput(const Setup& s, const std::string& text, const std::string& who) {
  if (Tail(s.out).find(text) == std::string::npos)
    throw std::runtime_error(who + " printed no \"" + text + "\" at its end");
}

// An image of size bytes: used bytes of data, the rest 0xFF, as dumps are
// padded; the header gives the used size and the chip's capacity byte. The
// bytes depend on their offsets only: a shorter image of the same figures
// is the start of a longer one.
void MakeRomImage(const std::string& path, off_t size, uint32_t used, uint8_t capacityByte) {
  Fd fd(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
  if (fd.get() < 0) throw SysError("cannot create " + path);
  std::vector<unsigned char> chunk(1 << 20);
  for (off_t at = 0; at < size; at += off_t(chunk.size())) {
    CheckStop();
    const size_t n = size_t(std::min<off_t>(size - at, off_t(chunk.size())));
    for (size_t i = 0; i < n; ++i)
      chunk[i] = at + off_t(i) < used ? static_cast<unsigned char>((at + i) * 7 + 1) : 0xFF;
    if (at == 0) {
      const std::vector<unsigned char> header = RomHeader(used, capacityByte);
      std::copy(header.begin(), header.end(), chunk.begin());
    }
    if (pwrite(fd.get(), chunk.data(), n, at) != ssize_t(n)) throw SysError("cannot write " + path);
  }
  if (fsync(fd.get()) != 0) throw SysError("cannot write " + path);
}

// The big image and the copies' folder in root, made once per run: the
// image is only read.
void MakeBigRomOnce(const std::string& root, bool& made) {
  if (made) return;
  MakeRomImage(root + "/big.nds", kBigRomSize, kBigRomUsed, 0x09);
  if (mkdir((root + "/copy").c_str(), 0755) != 0) throw SysError("cannot create " + root + "/copy");
  made = true;
}

void CheckCopy(const std::string& source, const std::string& target, const std::string& who) {
  if (SizeOf(target) != kBigRomUsed)
    throw std::runtime_error(who + " wrote " + std::to_string(SizeOf(target)) + " bytes, not " +
                             std::to_string(kBigRomUsed));
  // The last block of the used part, in both files.
  std::string a(4096, '\0'), b(4096, '\0');
  Fd in(open(source.c_str(), O_RDONLY | O_CLOEXEC)),
      out(open(target.c_str(), O_RDONLY | O_CLOEXEC));
  if (pread(in.get(), &a[0], a.size(), kBigRomUsed - 4096) != 4096 ||
      pread(out.get(), &b[0], b.size(), kBigRomUsed - 4096) != 4096 || a != b)
    throw std::runtime_error(who + "'s copy differs from its source");
}

// --- loop images and their mounts -------------------------------------------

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

// Its wait status, once it has ended; killed when the run is stopped.
int WaitForChild(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) != pid) {
    if (errno != EINTR) throw SysError("waitpid");
    if (g_signal) kill(pid, SIGKILL);
  }
  CheckStop();
  return status;
}

// Runs a system tool quietly; its exit status.
int RunTool(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) throw SysError("fork");
  return WaitForChild(pid);
}

bool ToolInstalled(const std::string& name) {
  for (const char* dir : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"})
    if (access((dir + name).c_str(), X_OK) == 0) return true;
  return false;
}

constexpr off_t kCloneRomSize = off_t{32} << 20;
constexpr uint32_t kCloneRomUsed = (24u << 20) + 1000;  // not a whole block: the end is cut
constexpr int kCloneRoms = 200;

struct CloneFolders {
  std::string sources, copies;
};

// A loop image of fs on tmpfs, mounted, with kCloneRoms images in sources
// that share their blocks (one image written, the others cloned from it, as
// a collection of copies on such a file system would). Why it cannot be
// had, or nothing.
std::string PrepareCloneFolders(const Setup& s, const std::string& fs, CloneFolders& folders) {
  const std::string mkfs = "mkfs." + fs;
  if (access("/dev/loop-control", F_OK) != 0) return "no loop devices";
  if (geteuid() != 0) return "no loop devices (mounting them needs root)";
  if (!ToolInstalled(mkfs)) return "no " + mkfs + " (scripts/install-deps bench installs it)";
  const std::string image = s.shm + "/" + fs + ".img", mount = s.shm + "/mnt-" + fs;
  {
    Fd fd(open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0 || ftruncate(fd.get(), off_t{1} << 30) != 0)
      throw SysError("cannot create " + image);
  }
  const std::vector<std::string> format =
      fs == "xfs" ? std::vector<std::string>{mkfs, "-q", "-f", "-m", "reflink=1", image}
                  : std::vector<std::string>{mkfs, "-q", "-f", image};
  if (RunTool(format) != 0) return mkfs + " failed";
  if (mkdir(mount.c_str(), 0755) != 0) throw SysError("cannot create " + mount);
  if (RunTool({"mount", "-o", "loop", image, mount}) != 0)
    return "no loop devices (mount -o loop failed)";
  g_mounts.push_back(mount);
  folders.sources = mount + "/roms";
  folders.copies = mount + "/copies";
  const std::string master = mount + "/master.bin";
  MakeRomImage(master, kCloneRomSize, kCloneRomUsed, 0x09);
  if (mkdir(folders.sources.c_str(), 0755) != 0 || mkdir(folders.copies.c_str(), 0755) != 0)
    throw SysError("cannot create the folders in " + mount);
  Fd in(open(master.c_str(), O_RDONLY | O_CLOEXEC));
  char name[32];
  for (int i = 0; i < kCloneRoms; ++i) {
    std::snprintf(name, sizeof name, "/rom%03d.nds", i);
    Fd out(open((folders.sources + name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (out.get() < 0 || ioctl(out.get(), FICLONE, in.get()) != 0)
      return fs + " here shares no blocks (" + std::strerror(errno) + ")";
  }
  SyncFileSystem(mount);
  return std::string();
}

// A loop image of fs on tmpfs, mounted at *mount. Why it cannot be had, or
// nothing.
std::string PrepareLoopFolder(const Setup& s, const std::string& fs, std::string* mount) {
  const std::string mkfs = "mkfs." + fs;
  if (access("/dev/loop-control", F_OK) != 0) return "no loop devices";
  if (geteuid() != 0) return "no loop devices (mounting them needs root)";
  if (!ToolInstalled(mkfs)) return "no " + mkfs;
  const std::string image = s.shm + "/" + fs + ".img";
  *mount = s.shm + "/mnt-" + fs;
  {
    Fd fd(open(image.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (fd.get() < 0 || ftruncate(fd.get(), off_t{1} << 30) != 0)
      throw SysError("cannot create " + image);
  }
  if (RunTool({mkfs, "-q", "-F", image}) != 0) return mkfs + " failed";
  if (mkdir(mount->c_str(), 0755) != 0) throw SysError("cannot create " + *mount);
  if (RunTool({"mount", "-o", "loop", image, *mount}) != 0)
    return "no loop devices (mount -o loop failed)";
  g_mounts.push_back(*mount);
  return std::string();
}

void ClearFolder(const std::string& dir) {
  RemoveTree(dir);
  if (mkdir(dir.c_str(), 0755) != 0) throw SysError("cannot create " + dir);
  SyncFileSystem(dir);
}

// Every copy there at the used size; the last block in use of one of them
// as in its source.
void CheckClones(const CloneFolders& folders, const std::string& who) {
  char name[32];
  for (int i = 0; i < kCloneRoms; ++i) {
    std::snprintf(name, sizeof name, "/rom%03d.nds", i);
    const off_t size = SizeOf(folders.copies + name);
    if (size != kCloneRomUsed)
      throw std::runtime_error(who + " left " + name + " at " + std::to_string(size) +
                               " bytes, not " + std::to_string(kCloneRomUsed));
  }
  std::string a(4096, '\0'), b(4096, '\0');
  Fd in(open((folders.sources + name).c_str(), O_RDONLY | O_CLOEXEC));
  Fd out(open((folders.copies + name).c_str(), O_RDONLY | O_CLOEXEC));
  if (pread(in.get(), &a[0], a.size(), kCloneRomUsed - 4096) != 4096 ||
      pread(out.get(), &b[0], b.size(), kCloneRomUsed - 4096) != 4096 || a != b)
    throw std::runtime_error(who + "'s copy of " + name + " differs from its source");
}

// --- the checksum images ---------------------------------------------------------

struct ChecksumImages {
  bool made = false;
  std::string whole, trimmed;  // 512 MiB at its capacity; its first 256 MiB
  std::string md5, sha1;       // of the whole image, as md5sum and sha1sum give them
};

// The first word of what a tool printed.
std::string FirstWord(const std::string& path) {
  std::string text = Tail(path, 256);
  return text.substr(0, text.find(' '));
}

void MakeChecksumImagesOnce(const Setup& s, ChecksumImages& images) {
  if (images.made) return;
  constexpr off_t kWhole = off_t{512} << 20, kTrimmed = off_t{256} << 20;
  constexpr uint32_t kUsed = 200u << 20;
  images.whole = s.shm + "/checksums-512.nds";
  images.trimmed = s.shm + "/checksums-256.nds";
  // 128 KiB << 12: a 512 MiB chip.
  MakeRomImage(images.whole, kWhole, kUsed, 12);
  MakeRomImage(images.trimmed, kTrimmed, kUsed, 12);
  Check(Start({s.sha1sum, images.whole}, s.out, s.err), "sha1sum", s);
  images.sha1 = FirstWord(s.out);
  Check(Start({s.md5sum, images.whole}, s.out, s.err), "md5sum", s);
  images.md5 = FirstWord(s.out);
  images.made = true;
}

std::vector<Workload> MakeWorkloads(const Setup& s) {
  std::vector<Workload> list;
  const std::string devNull = "/dev/null";

  {  // 0. starting up: what every ratio below carries once
    const std::string dir = s.shm + "/empty";
    Workload w;
    w.group = "startup";
    w.label = "start-up: a dry run of an empty folder";
    w.goal = 1.5;
    w.burst = 15;
    w.before = [=] { mkdir(dir.c_str(), 0755); };
    w.runFirst = [=] {
      const Run ours = Start({s.cli, "-n", "-q", dir}, s.out, s.err);
      Check(ours, "ndstolvane-cli", s);
      return ours.ms;
    };
    w.runSecond = [=] {
      const Run ref = Start({s.refDryRun, dir}, s.out, s.err);
      Check(ref, "the reference", s);
      return ref.ms;
    };
    list.push_back(w);
  }

  // 1. in place, against the plain reference and against the reference
  // making the checks a safe trim makes (--as-checked)
  for (const bool checked : {false, true}) {
    const std::string dir = s.shm + "/inplace";
    Workload w;
    w.group = "inplace";
    w.label = checked ? "  the same ÷ ref_inplace --as-checked (the checks a safe trim makes)"
                      : "in place, 10,000 × 64 KiB, tmpfs";
    w.goal = 1.3;
    w.runFirst = [=] {
      MakeFlatRoms(dir, 10000);
      const Run ours = Start({s.cli, "-q", "-m", "in-place", "--no-rename", "--no-secure",
                              "--settings", s.settings, dir},
                             s.out, s.err);
      Check(ours, "ndstolvane-cli", s);
      CheckTrimmed(dir, 10000, "ndstolvane-cli");
      return ours.ms;
    };
    w.runSecond = [=] {
      MakeFlatRoms(dir, 10000);
      std::vector<std::string> args = {s.refInPlace, dir};
      if (checked) args.insert(args.begin() + 1, "--as-checked");
      const Run ref = Start(args, s.out, s.err);
      Check(ref, "the reference", s);
      CheckTrimmed(dir, 10000, "the reference");
      return ref.ms;
    };
    w.after = [=] { RemoveTree(dir); };
    list.push_back(w);
  }

  // 2. recursive dry run: it changes nothing, so both sides walk one
  // collection; against the plain reference and the one that checks what
  // the real run will check
  auto dryRunMade = std::make_shared<bool>(false);
  for (const bool checked : {false, true}) {
    const std::string dir = s.shm + "/dryrun";
    Workload w;
    w.group = "dryrun";
    w.label = checked ? "  the same ÷ ref_dryrun --as-checked (what the real run will check)"
                      : "dry run, -r, 50,000 ROMs + 50,000 other files, tmpfs";
    w.goal = 1.5;
    // The first read of a file just made updates its access time, which
    // costs some 0.5 µs a file: the collection is read once, untimed, so
    // that whichever side goes first finds it as the second does.
    w.before = [=] {
      if (!*dryRunMade) MakeCollection(dir, 50, 10, 100, 100);
      *dryRunMade = true;
      Check(Start({s.refDryRun, dir}, s.out, s.err), "the reference", s);
    };
    w.runFirst = [=] {
      const Run ours = Start({s.cli, "-n", "-q", "-r", "--no-rename", dir}, s.out, s.err);
      Check(ours, "ndstolvane-cli", s);
      ExpectInOutput(s, " of 50000 ROM(s)", "ndstolvane-cli");
      return ours.ms;
    };
    w.runSecond = [=] {
      std::vector<std::string> args = {s.refDryRun, dir};
      if (checked) args.insert(args.begin() + 1, "--as-checked");
      const Run ref = Start(args, s.out, s.err);
      Check(ref, "the reference", s);
      return ref.ms;
    };
    if (checked)
      w.after = [=] {
        RemoveTree(dir);
        *dryRunMade = false;
      };
    list.push_back(w);
  }

  // 3. one big copy, on tmpfs and on the disk the build folder is on
  auto shmBigMade = std::make_shared<bool>(false);
  for (const std::string& root : {s.shm, s.disk}) {
    const std::string source = root + "/big.nds", outDir = root + "/copy";
    const std::string target = outDir + "/big.nds";
    Workload w;
    w.group = "copy";
    w.label = "copy, 256 MiB (200 MiB used), " +
              (root == s.shm ? std::string("tmpfs") : "disk (" + FileSystemName(root) + ")");
    w.goal = 1.1;
    auto made = root == s.shm ? shmBigMade : std::make_shared<bool>(false);
    // Each side starts from no copy and nothing left to write back.
    auto clear = [=] {
      unlink(target.c_str());
      SyncFileSystem(outDir);
    };
    w.before = [=] {
      MakeBigRomOnce(root, *made);
      clear();
    };
    w.runFirst = [=] {
      const Run ours =
          Start({s.cli, "-q", "-m", "copy", "-d", outDir, "--no-rename", "--no-secure", source},
                s.out, s.err);
      Check(ours, "ndstolvane-cli", s);
      CheckCopy(source, target, "ndstolvane-cli");
      clear();
      return ours.ms;
    };
    // A batch of ours makes what it wrote durable before its summary: the
    // reference syncs too.
    w.runSecond = [=] {
      const Run ref = Start({s.refCopy, "--sync", source, outDir}, s.out, s.err);
      Check(ref, "the reference", s);
      CheckCopy(source, target, "the reference");
      clear();
      return ref.ms;
    };
    list.push_back(w);
  }

  // 3a. what making a copy durable costs where there is a journal to write:
  // the big copy onto an ext4 loop image, ours (durable before its summary)
  // ÷ the plain reference (not durable), and what a sync at the end costs
  // the reference, whose write-back begins only then
  {
    auto mount = std::make_shared<std::string>();
    auto reason = std::make_shared<std::string>("the line above could not prepare it");
    const auto outDir = [=] { return *mount + "/copy"; };
    const std::string source = s.shm + "/big.nds";
    auto clear = [=] {
      unlink((outDir() + "/big.nds").c_str());
      SyncFileSystem(outDir());
    };
    auto runRef = [=](bool sync) {
      std::vector<std::string> args = {s.refCopy, source, outDir()};
      if (sync) args.insert(args.begin() + 1, "--sync");
      const Run ref = Start(args, s.out, s.err);
      Check(ref, "the reference", s);
      CheckCopy(source, outDir() + "/big.nds", "the reference");
      clear();
      return ref.ms;
    };
    Workload w;
    w.group = "sync";
    w.label = "copy, 256 MiB (200 MiB used), ext4 loop image: durable ÷ not";
    w.goal = 1.05;
    w.prepare = [=] {
      *reason = PrepareLoopFolder(s, "ext4", mount.get());
      if (reason->empty() && mkdir(outDir().c_str(), 0755) != 0)
        throw SysError("cannot create " + outDir());
      return *reason;
    };
    w.before = [=] {
      MakeBigRomOnce(s.shm, *shmBigMade);
      clear();
    };
    w.runFirst = [=] {
      const Run ours =
          Start({s.cli, "-q", "-m", "copy", "-d", outDir(), "--no-rename", "--no-secure", source},
                s.out, s.err);
      Check(ours, "ndstolvane-cli", s);
      CheckCopy(source, outDir() + "/big.nds", "ndstolvane-cli");
      clear();
      return ours.ms;
    };
    w.runSecond = [=] { return runRef(false); };
    list.push_back(w);

    Workload cost;
    cost.group = "sync";
    cost.label = "  a sync at the end there: ref_copy --sync ÷ ref_copy";
    cost.firstName = "synced";
    cost.secondName = "plain";
    cost.prepare = [=] { return *reason; };
    cost.before = w.before;
    cost.runFirst = [=] { return runRef(true); };
    cost.runSecond = [=] { return runRef(false); };
    list.push_back(cost);
  }

  {  // 3d. a card refreshed with the copies it holds already: nothing is
     // written, and ours reads what the reference reads
    const std::string roms = s.shm + "/refresh/roms", card = s.shm + "/refresh/card";
    auto made = std::make_shared<bool>(false);
    Workload w;
    w.group = "refresh";
    w.label = "refresh, 20 × 16 MiB (12 MiB used) already on the card, tmpfs";
    w.goal = 1.3;
    w.before = [=] {
      if (*made) return;
      for (const std::string& dir : {s.shm + "/refresh", roms, card})
        if (mkdir(dir.c_str(), 0755) != 0) throw SysError("cannot create " + dir);
      char name[32];
      for (int i = 0; i < 20; ++i) {
        std::snprintf(name, sizeof name, "/rom%02d.nds", i);
        MakeRomImage(roms + name, off_t{16} << 20, 12u << 20, 0x07);
        Check(Start({s.refCopy, roms + name, card}, s.out, s.err), "the reference", s);
      }
      *made = true;
    };
    w.runFirst = [=] {
      const Run ours =
          Start({s.cli, "-q", "-m", "copy", "-d", card, "--no-rename", "--no-secure", roms}, s.out,
                s.err);
      Check(ours, "ndstolvane-cli", s);
      ExpectInOutput(s, "20 of 20 ROM(s) trimmed.", "ndstolvane-cli");
      return ours.ms;
    };
    w.runSecond = [=] {
      const Run ref = Start({s.refCompare, roms, card}, s.out, s.err);
      Check(ref, "the reference", s);
      return ref.ms;
    };
    w.after = [=] {
      RemoveTree(s.shm + "/refresh");
      *made = false;
    };
    list.push_back(w);
  }

  // 3b. many copies where the file system shares blocks, on loop images
  for (const char* fs : {"xfs", "btrfs"}) {
    Workload w;
    w.group = "clone";
    w.label = std::string("copy, 200 × 32 MiB (24 MiB used), ") + fs + " (reflink)";
    w.goal = 1.2;
    w.burst = 5;
    auto folders = std::make_shared<CloneFolders>();
    // Until the copy line has prepared the folders, the floor has none.
    auto reason = std::make_shared<std::string>("the copy line above could not prepare it");
    w.prepare = [=] { return *reason = PrepareCloneFolders(s, fs, *folders); };
    auto clear = [=] { ClearFolder(folders->copies); };
    w.before = clear;
    w.runFirst = [=] {
      const Run ours = Start({s.cli, "-q", "-m", "copy", "-d", folders->copies, "--no-rename",
                              "--no-secure", folders->sources},
                             s.out, s.err);
      Check(ours, "ndstolvane-cli", s);
      CheckClones(*folders, "ndstolvane-cli");
      clear();
      return ours.ms;
    };
    w.runSecond = [=] {
      const Run ref = Start({s.refClone, folders->sources, folders->copies}, s.out, s.err);
      Check(ref, "the reference", s);
      CheckClones(*folders, "the reference");
      clear();
      return ref.ms;
    };
    list.push_back(w);

    // What keeping files safe costs there at the least: the reference
    // making each copy as ours must (source locked, name looked at, the
    // copy unnamed until complete) ÷ the plain reference.
    Workload floor;
    floor.group = "clone";
    floor.label = std::string("  the safety rules' floor on ") + fs +
                  ": ref_clone --as-safely ÷ ref_clone";
    floor.firstName = "safely";
    floor.secondName = "plain";
    floor.burst = w.burst;
    floor.prepare = [=] { return *reason; };
    floor.before = clear;
    auto runRef = [=](bool safely) {
      std::vector<std::string> args = {s.refClone, folders->sources, folders->copies};
      if (safely) args.insert(args.begin() + 1, "--as-safely");
      const Run ref = Start(args, s.out, s.err);
      Check(ref, "the reference", s);
      CheckClones(*folders, "the reference");
      clear();
      return ref.ms;
    };
    floor.runFirst = [=] { return runRef(true); };
    floor.runSecond = [=] { return runRef(false); };
    list.push_back(floor);
  }

  {  // 3c. what the lossless check costs: the same copy on tmpfs, its cut
     // (56 MiB, all 0xFF) read first, ÷ without the check
    const std::string source = s.shm + "/big.nds", outDir = s.shm + "/copy";
    const std::string target = outDir + "/big.nds";
    Workload w;
    w.group = "lossless";
    w.label = "lossless check: the tmpfs copy with --lossless-only ÷ without";
    w.firstName = "checked";
    w.secondName = "plain";
    auto copy = [=](bool check) {
      unlink(target.c_str());
      std::vector<std::string> args = {s.cli, "-q",   "-m",          "copy",
                                       "-d",  outDir, "--no-rename", "--no-secure"};
      if (check) args.push_back("--lossless-only");
      args.push_back(source);
      const Run run = Start(args, s.out, s.err);
      Check(run, "ndstolvane-cli", s);
      CheckCopy(source, target, "ndstolvane-cli");
      unlink(target.c_str());
      return run.ms;
    };
    w.before = [=] { MakeBigRomOnce(s.shm, *shmBigMade); };
    w.runFirst = [=] { return copy(true); };
    w.runSecond = [=] { return copy(false); };
    list.push_back(w);
  }

  // 3d. checksums of a 512 MiB image ÷ sha1sum and md5sum of the same bytes,
  // one after the other: the image at its capacity, and the same image
  // trimmed to 256 MiB, whose restored checksums are those of the whole
  // image again (its fill hashed, never written)
  auto checksumImages = std::make_shared<ChecksumImages>();
  for (const bool trimmed : {false, true}) {
    Workload w;
    w.group = "checksums";
    w.label = trimmed ? "checksums, 256 MiB trimmed, restored to 512 MiB ÷ sha1sum + md5sum "
                        "of the 512 MiB"
                      : "checksums, 512 MiB image ÷ sha1sum + md5sum, one after the other";
    w.goal = 1.0;
    w.before = [=] { MakeChecksumImagesOnce(s, *checksumImages); };
    w.runFirst = [=] {
      const ChecksumImages& images = *checksumImages;
      const Run ours =
          Start({s.cli, "--checksums", trimmed ? images.trimmed : images.whole}, s.out, s.err);
      Check(ours, "ndstolvane-cli", s);
      // The restored checksums: those of the whole image.
      ExpectInOutput(s, " md5 " + images.md5 + " sha1 " + images.sha1 + ";", "ndstolvane-cli");
      return ours.ms;
    };
    w.runSecond = [=] {
      const ChecksumImages& images = *checksumImages;
      const Run sha1 = Start({s.sha1sum, images.whole}, s.out, s.err);
      Check(sha1, "sha1sum", s);
      ExpectInOutput(s, images.sha1, "sha1sum");
      const Run md5 = Start({s.md5sum, images.whole}, s.out, s.err);
      Check(md5, "md5sum", s);
      ExpectInOutput(s, images.md5, "md5sum");
      return sha1.ms + md5.ms;
    };
    list.push_back(w);
  }

  {  // 4. the progress bar on a terminal
    const std::string dir = s.shm + "/progress";
    Workload w;
    w.group = "progress";
    w.label = "progress bar: in place, 10,000 files, stderr a pty ÷ /dev/null";
    w.goal = 1.05;
    w.firstName = "pty";
    w.secondName = "null";
    const std::vector<std::string> args = {s.cli,         "-m",         "in-place", "--no-rename",
                                           "--no-secure", "--settings", s.settings, dir};
    auto run = [=](bool pty) {
      MakeFlatRoms(dir, 10000);
      const Run run = Start(args, devNull, devNull, /*withTerminal=*/pty);
      Check(run, "ndstolvane-cli", s);
      CheckTrimmed(dir, 10000, "ndstolvane-cli");
      return run.ms;
    };
    w.runFirst = [=] { return run(true); };
    w.runSecond = [=] { return run(false); };
    w.after = [=] { RemoveTree(dir); };
    list.push_back(w);
  }

  // 5. peak memory against the number of files; dry runs change nothing, so
  // the two collections are made once
  auto made = std::make_shared<bool>(false);
  for (const bool json : {false, true}) {
    const std::string small = s.shm + "/mem5k", large = s.shm + "/mem50k";
    Workload w;
    w.group = "memory";
    w.label =
        std::string("peak RSS, ") + (json ? "--json" : "text") + " dry run, 50,000 ÷ 5,000 files";
    w.goal = 1.2;
    w.firstName = "50,000:";
    w.secondName = "5,000:";
    w.show = Mebibytes;
    w.before = [=] {
      if (*made) return;
      MakeCollection(small, 1, 5, 1000, 0);
      MakeCollection(large, 1, 50, 1000, 0);
      *made = true;
    };
    auto measure = [=](const std::string& dir, int count) {
      std::vector<std::string> a = {s.cli, "-n", "--no-rename"};
      if (json) a.push_back("--json");
      a.push_back(dir);
      const Run run = Start(a, s.out, s.err);
      Check(run, "ndstolvane-cli", s);
      ExpectInOutput(
          s,
          json ? "\"total\": " + std::to_string(count) : " of " + std::to_string(count) + " ROM(s)",
          "ndstolvane-cli");
      return double(run.peakKiB);
    };
    w.runFirst = [=] { return measure(large, 50000); };
    w.runSecond = [=] { return measure(small, 5000); };
    list.push_back(w);
  }

  // 6. the window's start-up (--only window): process start to its window
  // mapped under Xvfb, ÷ a minimal Qt 6 window. With the settings file
  // there, as at every start but the first; and at the first start, which
  // writes the file. The settings live on the disk, where writing them costs
  // what it costs users.
  {
    const std::string build = s.cli.substr(0, s.cli.rfind('/'));
    const std::string window = build + "/ndstolvane", ref = build + "/bench/ndst_ref_window";
    const std::string config = s.disk + "/window-config";
    auto x = std::make_shared<std::unique_ptr<WindowStartup>>();
    auto environment = [](const std::string& configHome) {
      std::vector<std::string> env;
      for (const std::string& e : g_environment) {
        const std::string key = e.substr(0, e.find('='));
        if (key != "XDG_CONFIG_HOME" && key != "DISPLAY" && key != "WAYLAND_DISPLAY" &&
            key != "QT_QPA_PLATFORM")
          env.push_back(e);
      }
      env.push_back("XDG_CONFIG_HOME=" + configHome);
      env.push_back("QT_QPA_PLATFORM=xcb");
      return env;
    };
    for (const bool first : {false, true}) {
      Workload w;
      w.group = "window";
      w.label = first ? "window start-up, first start (writes the settings file)"
                      : "window start-up to mapped (settings file there), Xvfb";
      w.goal = first ? 0 : 1.3;
      w.before = [=] {
        if (access(window.c_str(), X_OK) != 0 || access(ref.c_str(), X_OK) != 0)
          throw std::runtime_error("no window program: build with Qt 6");
        if (!*x) {
          *x = std::make_unique<WindowStartup>();
          mkdir(config.c_str(), 0755);
          mkdir((config + "/NDS Kavrel").c_str(), 0755);
          WriteFile(config + "/NDS Kavrel/NDSTolvane.ini",
                    "[Options]\r\nSecureTrim=1\r\nMode=0\r\nIncludeSubDirs=1\r\n");
        }
      };
      w.runFirst = [=] {
        const std::string fresh = s.disk + "/window-first";
        RemoveTree(fresh);
        mkdir(fresh.c_str(), 0755);
        SyncFileSystem(s.disk);
        const double ours = (*x)->TimeToMap({window}, environment(first ? fresh : config));
        RemoveTree(fresh);
        SyncFileSystem(s.disk);
        return ours;
      };
      w.runSecond = [=] { return (*x)->TimeToMap({ref}, environment(config)); };
      list.push_back(w);
    }
  }
  return list;
}

std::string Executable(const std::string& path) {
  if (access(path.c_str(), X_OK) != 0)
    throw std::runtime_error(path + " is missing: build first (make build)");
  return path;
}

// The settings of the user running this stay out of it: an empty
// configuration folder, and English output to check the summaries against.
void MakeEnvironment(const std::string& configHome) {
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const std::string key = entry.substr(0, entry.find('='));
    if (key == "XDG_CONFIG_HOME" || key == "LC_ALL" || key == "LANGUAGE" || key == "LANG") continue;
    g_environment.push_back(entry);
  }
  g_environment.push_back("XDG_CONFIG_HOME=" + configHome);
  g_environment.push_back("LC_ALL=C.UTF-8");
  g_environment.push_back("LANG=C.UTF-8");
}

int Usage() {
  std::fprintf(stderr,
               "usage: ndst_compare BUILD_DIR [--rounds N] "
               "[--only startup,inplace,dryrun,copy,sync,refresh,clone,lossless,checksums,progress,"
               "memory,window,datmemory]\n");
  return 2;
}

// Its own program, which prints its own report; memory figures need no rounds.
void RunDatMemory(const Setup& s, const std::string& build) {
  const std::string program = Executable(build + "/bench/ndst_dat_memory");
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    execl(program.c_str(), program.c_str(), s.shm.c_str(), s.cli.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  if (pid < 0) throw SysError("fork");
  const int status = WaitForChild(pid);
  if (status != 0)
    std::printf("peak memory reading a DAT: FAILED (%s)\n", Describe(status).c_str());
}

int Main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string build = argv[1];
  int rounds = 7;
  if (const char* env = std::getenv("NDST_BENCH_ROUNDS")) rounds = std::atoi(env);
  std::string only;
  for (int i = 2; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--rounds" && i + 1 < argc)
      rounds = std::atoi(argv[++i]);
    else if (a == "--only" && i + 1 < argc)
      only = "," + std::string(argv[++i]) + ",";
    else
      return Usage();
  }
  if (rounds < 1 || rounds > 1000) return Usage();

  Setup s;
  s.cli = Executable(build + "/ndstolvane-cli");
  s.refInPlace = Executable(build + "/bench/ndst_ref_inplace");
  s.refDryRun = Executable(build + "/bench/ndst_ref_dryrun");
  s.refCopy = Executable(build + "/bench/ndst_ref_copy");
  s.refClone = Executable(build + "/bench/ndst_ref_clone");
  s.refCompare = Executable(build + "/bench/ndst_ref_compare");
  s.sha1sum = Executable("/usr/bin/sha1sum");
  s.md5sum = Executable("/usr/bin/md5sum");
  if (FileSystemName("/dev/shm") != "tmpfs")
    throw std::runtime_error("/dev/shm is no tmpfs here; the figures would not compare");

  RemoveAbandonedRoots("/dev/shm");
  RemoveAbandonedRoots(build);
  s.shm = MakeRoot("/dev/shm");
  s.disk = MakeRoot(build);
  s.out = s.shm + "/stdout.txt";
  s.err = s.shm + "/stderr.txt";
  s.settings = s.shm + "/settings.ini";
  WriteFile(s.settings,
            "[Options]\nMode=0\nSecureTrim=0\nRenameROM=0\nAppendLang=0\nIncludeSubDirs=0\n");
  if (mkdir((s.shm + "/config").c_str(), 0700) != 0) throw SysError("cannot create config");
  MakeEnvironment(s.shm + "/config");

  std::vector<Workload> workloads = MakeWorkloads(s);
  if (!only.empty())
    workloads.erase(std::remove_if(workloads.begin(), workloads.end(),
                                   [&](const Workload& w) {
                                     return only.find("," + w.group + ",") == std::string::npos;
                                   }),
                    workloads.end());
  const bool datMemory = only.empty() || only.find(",datmemory,") != std::string::npos;
  if (workloads.empty() && !datMemory) return Usage();

  // Warm the programs' pages, and learn the peak RSS of a program that does
  // next to nothing: the floor of the memory figures.
  const std::string empty = s.shm + "/empty";
  mkdir(empty.c_str(), 0755);
  Start({s.cli, "--version"}, s.out, s.err);
  const Run floor = Start({s.refDryRun, empty}, s.out, s.err);

  for (Workload& w : workloads) {
    if (!w.prepare) continue;
    CheckStop();
    try {
      w.skipped = w.prepare();
    } catch (const std::runtime_error& e) {
      w.failure = e.what();
    }
  }

  std::fprintf(stderr, "%d rounds, ours and the reference taking turns at going first\n", rounds);
  // Rounds outside, workloads inside: a slow spell of the machine spreads
  // over every workload instead of spoiling one.
  for (int r = 1; r <= rounds; ++r) {
    timespec t0{}, t1{};
    clock_gettime(CLOCK_MONOTONIC, &t0);
    std::fprintf(stderr, "round %d/%d:", r, rounds);
    for (Workload& w : workloads) {
      CheckStop();
      if (!w.failure.empty() || !w.skipped.empty()) continue;
      std::fprintf(stderr, " %s", w.group.c_str());
      std::fflush(stderr);
      try {
        w.Round(r);
      } catch (const std::runtime_error& e) {
        w.failure = e.what();
        std::fprintf(stderr, " (failed)");
      }
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    std::fprintf(stderr, " (%.0f s)\n", double(t1.tv_sec - t0.tv_sec));
  }

  size_t width = 0;
  for (const Workload& w : workloads) width = std::max(width, DisplayWidth(w.label));
  std::printf(
      "ndstolvane-cli ÷ minimal C programs, %d rounds: medians; ratio per round "
      "(min and max over the rounds)\n",
      rounds);
  int met = 0, goals = 0;
  for (const Workload& w : workloads) {
    std::printf("%s\n", ReportLine(w, width).c_str());
    met += w.Met();
    goals += w.HasGoal();
  }
  if (std::any_of(workloads.begin(), workloads.end(),
                  [](const Workload& w) { return w.group == "memory"; }))
    std::printf("(peak RSS of a C program that does next to nothing, run the same way: %s)\n",
                Mebibytes(double(floor.peakKiB)).c_str());
  std::printf("%d of %d goals met.\n", met, goals);
  if (datMemory) RunDatMemory(s, build);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CatchStopSignals();
  int code = 0;
  try {
    code = Main(argc, argv);
  } catch (const Interrupted&) {
    std::fprintf(stderr, "\nstopped by signal %d; removing the work folders\n", int(g_signal));
    code = 128 + g_signal;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ndst_compare: %s\n", e.what());
    code = 1;
  }
  // Further signals must not cut the clean-up short.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) signal(sig, SIG_IGN);
  RemoveRoots();
  return code;
}
