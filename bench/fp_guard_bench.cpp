// The floating-point guard around a short piece of arithmetic, for a caller with every
// exception masked (the common host): the guard as built, which leaves such a caller's
// MXCSR unwritten, against one that always writes MXCSR back on the way out (and clears
// the flags on entry when any is set), timed in alternating batches (bench/PairedTiming.h).
// --calls=N for instruction counts with callgrind (counted_guard, counted_writing_guard).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "bench/PairedTiming.h"
#include "common/FpGuard.h"

namespace {

// The guard with MXCSR always restored on exit: the baseline.
class WritingGuard {
 public:
  WritingGuard() {
    __asm__ __volatile__("fnstcw %0" : "=m"(x87_));
    __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr_));
    const uint16_t x87Masked = static_cast<uint16_t>(x87_ | 0x3F);
    if (x87Masked != x87_) {
      __asm__ __volatile__("fnclex" : : : "memory");
      __asm__ __volatile__("fldcw %0" : : "m"(x87Masked) : "memory");
    }
    const uint32_t mxcsrMasked = (mxcsr_ | 0x1F80) & ~0x3Fu;
    if (mxcsrMasked != mxcsr_) __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsrMasked) : "memory");
  }
  ~WritingGuard() {
    uint16_t x87Status;
    __asm__ __volatile__("fnstsw %0" : "=m"(x87Status));
    if (x87Status & 0xBF) __asm__ __volatile__("fnclex" : : : "memory");
    const uint32_t restored = mxcsr_ & ~0x3Fu;
    __asm__ __volatile__("ldmxcsr %0" : : "m"(restored) : "memory");
    if ((x87_ | 0x3F) != x87_) __asm__ __volatile__("fldcw %0" : : "m"(x87_) : "memory");
  }

 private:
  uint16_t x87_ = 0;
  uint32_t mxcsr_ = 0;
};

// A little arithmetic that raises the inexact flag, as every request does.
double work(double x) {
  double s = x;
  for (int k = 0; k < 8; ++k) s = s * 1.0000001 + 0.1;
  return s;
}

template <class Guard>
struct Guarded {
  double x = 1.0;
  void operator()() {
    Guard guard;
    x = work(x);
    benchmark::DoNotOptimize(x);
  }
};

void BM_Guard_vs_WritingGuard(benchmark::State& state) {
  Guarded<kovax::FpGuard> skipping;
  Guarded<WritingGuard> writing;
  kovax::bench::timePaired(state, "skipping", skipping, "writing", writing, 200);
}
BENCHMARK(BM_Guard_vs_WritingGuard)->UseManualTime()->Iterations(5000);

template <class Way>
__attribute__((noinline)) void run(Way& way, long calls) {
  for (long k = 0; k < calls; ++k) way();
}
__attribute__((noinline)) void counted_guard(Guarded<kovax::FpGuard>& w, long calls) { run(w, calls); }
__attribute__((noinline)) void counted_writing_guard(Guarded<WritingGuard>& w, long calls) { run(w, calls); }

int runCounted(long calls) {
  Guarded<kovax::FpGuard> skipping;
  Guarded<WritingGuard> writing;
  counted_guard(skipping, calls);
  counted_writing_guard(writing, calls);
  std::printf("%ld calls of each way\n", calls);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const long calls = kovax::bench::countedCalls(argc, argv)) return runCounted(calls);
  benchmark::Initialize(&argc, argv);
  kovax::bench::PairedReporter reporter("skipping", "writing");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
