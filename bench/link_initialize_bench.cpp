// KOVAX_INITIALIZE on an unchanged list of n components, the call made before every
// property request, against a plain memcmp of the same 16 n bytes in the same run. Prints
// the ratio of the medians for each n at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/com/ZivAreControl.h"
#include "hostsim/HostControl.h"
#include "routines/KovaxRoutines.h"

namespace {

// The engine's components repeated up to n entries: the map needs no unique numbers.
std::string casTable(int32_t n) {
  static const char* const known[] = {"7727379", "7782447", "7440371", "1333740", "630080", "124389", "7783064",
                                      "7732185", "74828",   "74840",   "74986",   "106978",  "75285",  "109660"};
  std::string table;
  for (int32_t i = 0; i < n; ++i) {
    std::string entry = known[static_cast<std::size_t>(i) % (sizeof known / sizeof known[0])];
    entry.resize(16, ' ');
    table += entry;
  }
  return table;
}

void startLinkFor(benchmark::State& state, int32_t n, const std::string& table) {
  int32_t status = -1;
  KOVAX_INITIALIZE(&n, table.data(), &status);
  if (status != 0) state.SkipWithError("the link did not start");
}

void BM_InitializeUnchanged(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const std::string table = casTable(n);
  startLinkFor(state, n, table);
  int32_t status = 0;
  for (auto _ : state) {
    KOVAX_INITIALIZE(&n, table.data(), &status);
    benchmark::DoNotOptimize(status);
  }
  state.SetBytesProcessed(state.iterations() * 16 * n);
}

void BM_Memcmp(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  const std::string table = casTable(n);
  const std::string copy = table;
  const char* a = table.data();
  const char* b = copy.data();
  const std::size_t bytes = 16 * static_cast<std::size_t>(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    int same = std::memcmp(a, b, bytes);
    benchmark::DoNotOptimize(same);
  }
  state.SetBytesProcessed(state.iterations() * 16 * n);
}

BENCHMARK(BM_InitializeUnchanged)->Arg(10)->Arg(100)->Arg(1000);
BENCHMARK(BM_Memcmp)->Arg(10)->Arg(100)->Arg(1000);

// Keeps the median of every benchmark for the ratios.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians[{run.run_name.function_name, run.run_name.args}] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::pair<std::string, std::string>, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  // Ten repetitions unless asked otherwise: the ratios are of medians.
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=10";
  std::string aggregatesOnly = "--benchmark_report_aggregates_only=true";
  bool repetitionsGiven = false;
  for (int i = 1; i < argc; ++i) repetitionsGiven |= std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0;
  if (!repetitionsGiven) {
    args.push_back(repetitions.data());
    args.push_back(aggregatesOnly.data());
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  HostSim_Reset();
  if (ZivAreRegisterServer() < 0) {
    std::fprintf(stderr, "the engine server could not be registered\n");
    return 1;
  }
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  KOVAX_TERMINATE();

  std::printf("\nKOVAX_INITIALIZE on an unchanged list / memcmp of the same 16 n bytes (medians):\n");
  for (const char* n : {"10", "100", "1000"}) {
    const auto init = reporter.medians.find({"BM_InitializeUnchanged", n});
    const auto base = reporter.medians.find({"BM_Memcmp", n});
    if (init == reporter.medians.end() || base == reporter.medians.end() || base->second <= 0) continue;
    std::printf("  n = %4s: %.2f ns / %.2f ns = %.2f\n", n, init->second, base->second, init->second / base->second);
  }
  return 0;
}
