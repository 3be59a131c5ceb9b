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
//
// The lines are made by the families in lines/ over the runner in runner/;
// a new line is a Workload made by an Add function, named in kLines below.
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "lines/Lines.h"
#include "runner/Runner.h"

namespace ndst_bench {
namespace {

// What --only names, in the report's order, and the lines of each.
const struct {
  const char* name;
  AddLines add;
} kLines[] = {
    {"startup", AddStartupLines},   {"inplace", AddInPlaceLines},   {"dryrun", AddDryRunLines},
    {"copy", AddCopyLines},         {"sync", AddSyncLines},         {"refresh", AddRefreshLines},
    {"clone", AddCloneLines},       {"lossless", AddLosslessLines}, {"checksums", AddChecksumLines},
    {"progress", AddProgressLines}, {"memory", AddMemoryLines},     {"window", AddWindowLines},
};

std::vector<Workload> MakeWorkloads(const Setup& s) {
  std::vector<Workload> list;
  for (const auto& family : kLines) {
    const size_t from = list.size();
    family.add(s, list);
    for (size_t i = from; i < list.size(); ++i) list[i].group = family.name;
  }
  return list;
}

int Usage() {
  std::string names;
  for (const auto& family : kLines) names += std::string(family.name) + ",";
  std::fprintf(stderr, "usage: ndst_compare BUILD_DIR [--rounds N] [--only %sdatmemory]\n",
               names.c_str());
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
  s.measure = Executable(build + "/bench/ndst_measure");
  if (FileSystemName("/dev/shm") != "tmpfs")
    throw std::runtime_error("/dev/shm is no tmpfs here; the figures would not compare");

  RemoveAbandonedRoots("/dev/shm");
  RemoveAbandonedRoots(build);
  s.shm = MakeRoot("/dev/shm");
  s.disk = MakeRoot(build);
  s.out = s.shm + "/stdout.txt";
  s.err = s.shm + "/stderr.txt";
  s.settings = s.shm + "/settings.ini";
  s.report = s.shm + "/measure.txt";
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
  // next to nothing, measured as the memory lines measure ours: the floor of
  // their figures.
  const std::string empty = s.shm + "/empty";
  mkdir(empty.c_str(), 0755);
  Start({s.cli, "--version"}, s.out, s.err);
  Measure(s.measure, s.report, {s.refDryRun, empty}, s.out, s.err);
  const Run floor = Measure(s.measure, s.report, {s.refDryRun, empty}, s.out, s.err);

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
}  // namespace ndst_bench

int main(int argc, char** argv) {
  using namespace ndst_bench;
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
