// The runner every line of ndst_compare is built on: stopping on a signal,
// descriptors and files, ROM images and collections, whole processes timed
// from fork to wait4 (their peak memory taken by ndst_measure), the
// statistics and the report, the work folders, loop images and their
// mounts. A family of lines (lines/*.cpp) only makes its Workloads.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ndst_bench {

// --- stopping (Process.cpp) ---------------------------------------------------

// The signal that stops the run, or 0.
extern volatile sig_atomic_t g_signal;

struct Interrupted {};

// Throws Interrupted once a stop signal has come.
void CheckStop();

std::runtime_error SysError(const std::string& what);

// SIGINT, SIGTERM and SIGHUP stop the run (blocking waits return); SIGPIPE
// is ignored.
void CatchStopSignals();

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd();
  int get() const { return fd_; }
  void reset();

 private:
  int fd_;
};

// --- files (Files.cpp) ----------------------------------------------------------

constexpr off_t kSmallRomSize = 64 * 1024;
constexpr uint32_t kSmallRomUsed = 40 * 1024;
constexpr off_t kBigRomSize = off_t{256} << 20;
constexpr uint32_t kBigRomUsed = 200u << 20;

// The header of an image as the DS toolchain lays one out (binaries, a file
// allocation table of 16 files behind the header, all within the used
// size), sealed with its CRC-16; the table comes with it.
std::vector<unsigned char> RomHeader(uint32_t usedSize, unsigned char capacityByte = 0x09);

// Header, then a hole: a 64 KiB image takes one page of tmpfs.
void MakeSparseRom(int dfd, const std::string& name, const std::vector<unsigned char>& header,
                   off_t size);
void MakeEmptyFile(int dfd, const std::string& name);
// Makes the folder name under dfd and opens it.
int MakeFolderAt(int dfd, const std::string& name);

// Removes name (under dfd) and all below it; links are removed, never
// followed. Returns whether name is gone.
bool RemoveAt(int dfd, const char* name);
void RemoveTree(const std::string& path);
void WriteFile(const std::string& path, const std::string& text);
// The last bytes of a file: where the summary is, without reading it all.
std::string Tail(const std::string& path, size_t count = 4096);
off_t SizeOf(const std::string& path);
// "ext4", "tmpfs", "xfs", "btrfs", ...
std::string FileSystemName(const std::string& path);
// Flushes whatever earlier runs left dirty, so no write-back runs into the
// next timed span.
void SyncFileSystem(const std::string& path);

// A flat folder of count 64 KiB images, named romNNNNN.nds.
void MakeFlatRoms(const std::string& dir, int count);
// The used size, and nothing more, is what is left of every image.
void CheckTrimmed(const std::string& dir, int count, const std::string& who);
// Collections as people keep them: sets of parts, ROMs (every tenth with an
// upper-case name) among save files, covers and notes.
void MakeCollection(const std::string& dir, int sets, int parts, int romsPerPart,
                    int othersPerPart);

// How an image's fill (the bytes past its used size) is stored.
enum class Fill {
  kWritten,     // written out as 0xFF, as dumps are padded
  kSparseTail,  // a hole: only the used bytes written, the file then made its full size (ftruncate)
};

// An image of size bytes: used bytes of data, then the fill; the header
// gives the used size and the chip's capacity byte. The bytes depend on
// their offsets only: a shorter image of the same figures is the start of a
// longer one. Made durable (fsync) before it returns.
void MakeRomImage(const std::string& path, off_t size, uint32_t used, uint8_t capacityByte,
                  Fill fill = Fill::kWritten);

// --- running (Process.cpp) ---------------------------------------------------------

// The environment of every program run: the user's, without their settings
// (an empty configuration folder) and in English.
extern std::vector<std::string> g_environment;
void MakeEnvironment(const std::string& configHome);

struct Run {
  double ms = 0;     // from fork to wait4
  long peakKiB = 0;  // its peak RSS; Measure only
  int status = 0;    // the wait status
};

std::string Describe(int status);

// One whole process, timed from fork to wait4, with stdin /dev/null and
// stdout and stderr written to outPath and errPath. With withTerminal,
// stderr is a fresh pseudo-terminal whose output the runner reads and
// throws away while the program runs, as a terminal would.
Run Start(const std::vector<std::string>& argv, const std::string& outPath,
          const std::string& errPath, bool withTerminal = false);

// The same, run by the helper ndst_measure, which forks and waits for it:
// its peak RSS is the program's own, whatever the runner's size (a child
// forked from the runner would start with it, and keep it in its figure
// after exec). report: a scratch file the helper writes its figures to.
Run Measure(const std::string& helper, const std::string& report,
            const std::vector<std::string>& argv, const std::string& outPath,
            const std::string& errPath);

// Its wait status, once it has ended; killed when the run is stopped.
int WaitForChild(pid_t pid);
// Runs a system tool quietly; its exit status.
int RunTool(const std::vector<std::string>& argv);
bool ToolInstalled(const std::string& name);
// path, or an error saying it is to be built first.
std::string Executable(const std::string& path);

// --- statistics and the report (Report.cpp) -----------------------------------------

double Median(std::vector<double> v);
// Columns line up on a terminal: multi-byte characters count once.
size_t DisplayWidth(const std::string& s);
std::string Fixed(double v, int decimals);
std::string Milliseconds(double ms);
std::string Mebibytes(double kib);

// One line of the report.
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
  bool Met() const;
  // One round; r counts from 1.
  void Round(int r);
};

// A median and the spread around it: "68.8 ms (66.0–75.1)".
std::string Spread(const std::vector<double>& v, const std::function<std::string(double)>& show);
std::string ReportLine(const Workload& w, size_t labelWidth);

// --- the work folders and loop images (WorkFolders.cpp) --------------------------------

// A work folder parent/ndst-bench-PID, removed by RemoveRoots.
std::string MakeRoot(const std::string& parent);
// Unmounts every loop image and removes every work folder.
void RemoveRoots();
// Folders (and mounts in them) of runs that were killed outright.
void RemoveAbandonedRoots(const std::string& parent);

// A 1 GiB loop image of fs in folder, made by mkfs.fs with mkfsOptions
// (the image's path last) and mounted at *mount, until RemoveRoots. Why it
// cannot be had, or nothing; installHint follows a missing mkfs.
std::string MountLoopImage(const std::string& folder, const std::string& fs,
                           const std::vector<std::string>& mkfsOptions,
                           const std::string& installHint, std::string* mount);

// --- what every line is given ----------------------------------------------------------

struct Setup {
  std::string cli, refInPlace, refDryRun, refCopy, refClone, refCompare, sha1sum, md5sum;
  std::string measure;    // ndst_measure
  std::string shm, disk;  // the two work roots
  std::string settings;   // in place, no renaming, no margin
  std::string out, err;   // where the programs' output goes
  std::string report;     // where ndst_measure writes its figures
};

// Throws, with the end of its error output, unless the run ended with 0.
void Check(const Run& run, const std::string& who, const Setup& s);
// Throws unless text is in the end of the last program's output.
void ExpectInOutput(const Setup& s, const std::string& text, const std::string& who);

}  // namespace ndst_bench
