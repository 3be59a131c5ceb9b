// Starting up: what every ratio of the other lines carries once.
#include <sys/stat.h>

#include "lines/Lines.h"

namespace ndst_bench {

void AddStartupLines(const Setup& s, std::vector<Workload>& lines) {
  const std::string dir = s.shm + "/empty";
  Workload w;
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
  lines.push_back(w);
}

}  // namespace ndst_bench
