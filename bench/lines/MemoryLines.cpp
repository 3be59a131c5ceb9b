// Peak memory against the number of files: text and --json dry runs over
// 50,000 images ÷ over 5,000, each run's peak RSS taken by ndst_measure, so
// that the runner's own size is in neither. Dry runs change nothing, so the
// two collections are made once.
#include <memory>

#include "lines/Lines.h"

namespace ndst_bench {

void AddMemoryLines(const Setup& s, std::vector<Workload>& lines) {
  auto made = std::make_shared<bool>(false);
  for (const bool json : {false, true}) {
    const std::string small = s.shm + "/mem5k", large = s.shm + "/mem50k";
    Workload w;
    w.label =
        std::string("peak RSS, ") + (json ? "--json" : "text") + " dry run, 50,000 ÷ 5,000 files";
    w.goal = 1.2;
    w.firstName = "50,000 files:";
    w.secondName = "5,000 files:";
    w.show = Mebibytes;
    // A run's figure moves by some 100 KiB with the layout of its address
    // space (randomised at each start): a round takes the median of five.
    w.burst = 5;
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
      const Run run = Measure(s.measure, s.report, a, s.out, s.err);
      Check(run, "ndstolvane-cli", s);
      ExpectInOutput(
          s,
          json ? "\"total\": " + std::to_string(count) : " of " + std::to_string(count) + " ROM(s)",
          "ndstolvane-cli");
      return double(run.peakKiB);
    };
    w.runFirst = [=] { return measure(large, 50000); };
    w.runSecond = [=] { return measure(small, 5000); };
    lines.push_back(w);
  }
}

}  // namespace ndst_bench
