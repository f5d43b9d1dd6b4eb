// Two ways of making the same request timed against each other in one benchmark: batches
// of the one and of the other alternate (and take turns going first), so that a change of
// machine load during the run falls on both alike. Each benchmark reports the median time
// per call of each way and their ratio; the reporter prints all of them again as a table.
//
// Instruction counts: a program that takes --calls=N runs N calls of each way in a function
// of its own (named counted_*), for callgrind:
//   valgrind --tool=callgrind --callgrind-out-file=cg.out <bench> --calls=2000
//   callgrind_annotate --inclusive=yes cg.out | grep counted_
// and each function's inclusive count divided by N is that way's instructions per call.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// A counted_* function of its own: never inlined, nor folded by the compiler into another
// of the same body, which would give both one name in the profile.
#if defined(__GNUC__) && !defined(__clang__)
#define KOVAX_COUNTED __attribute__((noinline, noipa))
#else
#define KOVAX_COUNTED __attribute__((noinline))
#endif

namespace kovax::bench {

inline double median(std::vector<double> v) {
  if (v.empty()) return 0.0;
  const std::size_t mid = v.size() / 2;
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(mid), v.end());
  return v[mid];
}

// Per-call nanoseconds of `batch` calls of f.
template <class F>
double timeBatch(F& f, int batch) {
  const auto start = std::chrono::steady_clock::now();
  for (int k = 0; k < batch; ++k) f();
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / batch;
}

// Every iteration of the benchmark is one batch of each way. Counters: <first>_ns and
// <second>_ns, the medians per call; ratio, first over second; paired_ratio, the median of
// the ratios of batches run side by side.
template <class First, class Second>
void timePaired(benchmark::State& state, const char* firstName, First&& first, const char* secondName, Second&& second,
                int batch) {
  std::vector<double> a, b, paired;
  bool firstLeads = true;
  for (auto _ : state) {
    double ta = 0, tb = 0;
    if (firstLeads) {
      ta = timeBatch(first, batch);
      tb = timeBatch(second, batch);
    } else {
      tb = timeBatch(second, batch);
      ta = timeBatch(first, batch);
    }
    firstLeads = !firstLeads;
    state.SetIterationTime((ta + tb) * batch * 1e-9);
    a.push_back(ta);
    b.push_back(tb);
    paired.push_back(ta / tb);
  }
  const double ma = median(a), mb = median(b);
  state.counters[std::string(firstName) + "_ns"] = ma;
  state.counters[std::string(secondName) + "_ns"] = mb;
  state.counters["ratio"] = mb > 0 ? ma / mb : 0.0;
  state.counters["paired_ratio"] = median(paired);
}

// The console output, then one line per paired benchmark: both medians, the ratio and the
// overhead in nanoseconds per call.
class PairedReporter : public benchmark::ConsoleReporter {
 public:
  PairedReporter(const char* firstName, const char* secondName) : first_(firstName), second_(secondName) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      const auto a = r.counters.find(first_ + "_ns");
      const auto b = r.counters.find(second_ + "_ns");
      if (a == r.counters.end() || b == r.counters.end()) continue;
      std::string name = r.benchmark_name();
      name = name.substr(0, name.find("/iterations:"));
      char line[256];
      std::snprintf(line, sizeof line, "%-40s %10.1f %10.1f %8.3f %8.3f %9.1f", name.c_str(), a->second.value,
                    b->second.value, r.counters.at("ratio").value, r.counters.at("paired_ratio").value,
                    a->second.value - b->second.value);
      lines_.push_back(line);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-40s %10s %10s %8s %8s %9s\n", "benchmark (medians per call)", (first_ + " ns").c_str(),
                (second_ + " ns").c_str(), "ratio", "paired", "extra ns");
    for (const std::string& line : lines_) std::printf("%s\n", line.c_str());
  }

 private:
  std::string first_, second_;
  std::vector<std::string> lines_;
};

// N of --calls=N, or 0 when the program is to run its benchmarks.
inline long countedCalls(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--calls=", 8) == 0) return std::strtol(argv[i] + 8, nullptr, 10);
  return 0;
}

}  // namespace kovax::bench
