// KOVAX_INITIALIZE on an unchanged list of n components, the call made before every
// property request, against a plain memcmp of the same 16 n bytes, the two timed in
// alternating batches in one benchmark (bench/PairedTiming.h) so that a change of load
// falls on both alike. --calls=N for instruction counts with callgrind
// (counted_initialize, counted_memcmp: n = 10).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench/PairedTiming.h"
#include "engine/com/ZivAreControl.h"
#include "hostsim/HostControl.h"
#include "routines/KovaxRoutines.h"

namespace {

// The engine's components repeated up to n entries: the map needs no unique numbers.
std::string casTable(int32_t n) {
  static const char* const known[] = {"7727379", "7782447", "7440371", "1333740", "630080", "124389", "7783064",
                                      "7732185", "74828",   "74840",   "74986",   "106978", "75285",  "109660"};
  std::string table;
  for (int32_t i = 0; i < n; ++i) {
    std::string entry = known[static_cast<std::size_t>(i) % (sizeof known / sizeof known[0])];
    entry.resize(16, ' ');
    table += entry;
  }
  return table;
}

// The unchanged-list start on a link built for the table.
struct Initialize {
  int32_t n;
  std::string table;
  int32_t status = 0;
  explicit Initialize(int32_t count) : n(count), table(casTable(count)) { KOVAX_INITIALIZE(&n, table.data(), &status); }
  void operator()() {
    KOVAX_INITIALIZE(&n, table.data(), &status);
    benchmark::DoNotOptimize(status);
  }
};

// The comparison the start makes, on its own.
struct Memcmp {
  std::string table, copy;
  explicit Memcmp(int32_t n) : table(casTable(n)), copy(table) {}
  void operator()() {
    const char* a = table.data();
    const char* b = copy.data();
    benchmark::DoNotOptimize(a);
    benchmark::DoNotOptimize(b);
    int same = std::memcmp(a, b, table.size());
    benchmark::DoNotOptimize(same);
  }
};

void BM_Initialize_vs_Memcmp(benchmark::State& state) {
  const auto n = static_cast<int32_t>(state.range(0));
  Initialize initialize(n);
  Memcmp memcmpOnly(n);
  if (initialize.status != 0) {
    state.SkipWithError("the link did not start");
    return;
  }
  kovax::bench::timePaired(state, "initialize", initialize, "memcmp", memcmpOnly, 1000);
  if (initialize.status != 0) state.SkipWithError("an unchanged-list start failed");
}
BENCHMARK(BM_Initialize_vs_Memcmp)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime()->Iterations(2000);

template <class Way>
__attribute__((noinline)) void run(Way& way, long calls) {
  for (long k = 0; k < calls; ++k) way();
}
__attribute__((noinline)) void counted_initialize(Initialize& w, long calls) { run(w, calls); }
__attribute__((noinline)) void counted_memcmp(Memcmp& w, long calls) { run(w, calls); }

int runCounted(long calls) {
  Initialize initialize(10);
  Memcmp memcmpOnly(10);
  counted_initialize(initialize, calls);
  counted_memcmp(memcmpOnly, calls);
  const bool ok = initialize.status == 0;
  std::printf("%ld calls of each way%s\n", calls, ok ? "" : ": THE LINK DID NOT START");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  HostSim_Reset();
  if (ZivAreRegisterServer() < 0) {
    std::fprintf(stderr, "the engine server could not be registered\n");
    return 1;
  }
  int rc = 0;
  if (const long calls = kovax::bench::countedCalls(argc, argv)) {
    rc = runCounted(calls);
  } else {
    benchmark::Initialize(&argc, argv);
    kovax::bench::PairedReporter reporter("initialize", "memcmp");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
  }
  KOVAX_TERMINATE();
  return rc;
}
