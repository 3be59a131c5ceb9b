// Trim throughput: the kernel copy against a plain file, and the in-place cut.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "core/NDSRom.h"
#include "jobs/DropBatch.h"
#include "support/RomBuilder.h"
#include "support/TestDir.h"

namespace {

void BM_TrimToFile(benchmark::State& state) {
  TestDir dir;
  RomLayout layout;
  layout.usedSize = static_cast<uint32_t>(state.range(0)) << 20;
  layout.fileSize = int64_t{2} * layout.usedSize;
  WriteRom(dir / "big.nds", layout);
  for (auto _ : state) {
    TNDSRom rom(dir / "big.nds");
    benchmark::DoNotOptimize(rom.TrimToFile(dir / "out.nds"));
    unlink((dir / "out.nds").c_str());
  }
  state.SetBytesProcessed(state.iterations() * (int64_t{layout.usedSize} + 512));
}
BENCHMARK(BM_TrimToFile)->Arg(16)->Arg(128)->Unit(benchmark::kMillisecond);

void BM_TrimInPlace(benchmark::State& state) {
  TestDir dir;
  RomLayout layout;
  layout.usedSize = 64u << 20;
  layout.fileSize = 128 << 20;
  WriteRom(dir / "big.nds", layout);
  for (auto _ : state) {
    state.PauseTiming();
    truncate((dir / "big.nds").c_str(), layout.fileSize);
    state.ResumeTiming();
    TNDSRom rom(dir / "big.nds");
    benchmark::DoNotOptimize(rom.TrimInPlace());
  }
}
BENCHMARK(BM_TrimInPlace)->Unit(benchmark::kMicrosecond);

// Dropping many files that are no ROM images: the list is cleaned in one
// pass, so the cost grows with the number of names, not with its square.
void BM_PrepareDropList(benchmark::State& state) {
  static TestDir dir;
  static std::vector<std::string> names;
  const size_t count = static_cast<size_t>(state.range(0));
  while (names.size() < count) {
    names.push_back(dir / ("notes" + std::to_string(names.size()) + ".txt"));
    WriteAll(names.back(), "");
  }
  for (auto _ : state) {
    std::vector<std::string> list(names.begin(), names.begin() + static_cast<long>(count));
    TDropList prepared;
    benchmark::DoNotOptimize(PrepareDropList(&list, &prepared));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PrepareDropList)
    ->RangeMultiplier(4)
    ->Range(1000, 64000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
