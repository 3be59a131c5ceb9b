// Trims: in place, the dry run, and the in-place run with its progress bar
// on a terminal.
#include <memory>

#include "lines/Lines.h"

namespace ndst_bench {

// In place, against the plain reference and against the reference making
// the checks a safe trim makes (--as-checked).
void AddInPlaceLines(const Setup& s, std::vector<Workload>& lines) {
  for (const bool checked : {false, true}) {
    const std::string dir = s.shm + "/inplace";
    Workload w;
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
    lines.push_back(w);
  }
}

// A recursive dry run: it changes nothing, so both sides walk one
// collection; against the plain reference and the one that checks what the
// real run will check.
void AddDryRunLines(const Setup& s, std::vector<Workload>& lines) {
  auto made = std::make_shared<bool>(false);
  for (const bool checked : {false, true}) {
    const std::string dir = s.shm + "/dryrun";
    Workload w;
    w.label = checked ? "  the same ÷ ref_dryrun --as-checked (what the real run will check)"
                      : "dry run, -r, 50,000 ROMs + 50,000 other files, tmpfs";
    w.goal = 1.5;
    // The first read of a file just made updates its access time, which
    // costs some 0.5 µs a file: the collection is read once, untimed, so
    // that whichever side goes first finds it as the second does.
    w.before = [=] {
      if (!*made) MakeCollection(dir, 50, 10, 100, 100);
      *made = true;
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
        *made = false;
      };
    lines.push_back(w);
  }
}

// The progress bar on a terminal: the in-place run in text mode with its
// stderr a pseudo-terminal ÷ the same with stderr on /dev/null.
void AddProgressLines(const Setup& s, std::vector<Workload>& lines) {
  const std::string dir = s.shm + "/progress", devNull = "/dev/null";
  Workload w;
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
  lines.push_back(w);
}

}  // namespace ndst_bench
