// The statistics of a line's rounds and its line of the report.
#include <algorithm>
#include <cstdio>

#include "runner/Runner.h"

namespace ndst_bench {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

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

bool Workload::Met() const {
  return HasGoal() && failure.empty() && skipped.empty() && !ratios.empty() &&
         Median(ratios) <= goal;
}

void Workload::Round(int r) {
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

}  // namespace ndst_bench
