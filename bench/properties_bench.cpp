// Cost of the plug-in's property requests against the engine called directly over COM on a
// calculator of the same components with a prepared composition array, each pair timed in
// alternating batches in one benchmark (bench/PairedTiming.h):
//   - KOVAX_TAVBRE, mixture enthalpy with its temperature derivative (ID 3, mode 3), against
//     CalcMixture and CalcMixture_dT, by the number of components: 1 to 45, all the
//     engine's database holds (one component is a pure request, so its direct calls are
//     CalcPure and CalcPure_dT on the calculator of all components);
//   - KOVAX_BREIDL with its six requests (values), against six CalcPure calls.
// Temperatures cycle through 64 values in both ways, so that the engine computes every
// answer (it keeps only the last one) and both do the same engine work.
// Report: ratio = time(plug-in) / time(direct), overhead = ratio - 1; --calls=N for
// instruction counts with callgrind (10 components and KOVAX_BREIDL; with --sizes, 1 and 40
// components).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/DirectEngine.h"
#include "bench/PairedTiming.h"
#include "common/ComCall.h"
#include "common/ComOwners.h"
#include "common/ComPtr.h"
#include "engine/com/ZivAreControl.h"
#include "engine/thermo/model/Mixture.h"
#include "hostsim/HostControl.h"
#include "interfaces/BreInterfaces.h"
#include "routines/KovaxRoutines.h"

namespace {

using namespace kovax;

constexpr int kTemperatures = 64;
double temperatureAt(int64_t i) { return 300.0 + 0.5 * static_cast<double>(i % kTemperatures); }

const char kName[8] = {'P', 'R', ' ', ' ', ' ', ' ', ' ', ' '};

// The host registers all the engine's components, in the database's order.
const std::vector<const zivare::thermo::Component*>& databaseComponents() {
  static const std::vector<const zivare::thermo::Component*> all = [] {
    std::vector<const zivare::thermo::Component*> out;
    for (const auto& c : zivare::thermo::ComponentDatabase::instance().components()) out.push_back(&c);
    return out;
  }();
  return all;
}

std::vector<double> composition(int n) {
  std::vector<double> x(static_cast<std::size_t>(n));
  double sum = 0;
  for (int i = 0; i < n; ++i) sum += (x[static_cast<std::size_t>(i)] = 1.0 + 0.1 * i);
  for (double& v : x) v /= sum;
  return x;
}

// A host with every component registered through KOVAX_GETCAS, and, for the direct path,
// a calculator of the first n components made on an environment of its own.
class Setup {
 public:
  static Setup& instance() {
    static Setup s;
    return s;
  }

  bre::IPhysProp* directCalculator(int n) {
    ComPtr<bre::IPhysProp>& pp = calculators_[static_cast<std::size_t>(n)];
    if (pp) return pp.get();
    comCall(engine_.environment, &bre::IBreEnvironment::NewPhysProp, pp.put());
    SafeArray chosen = SafeArray::dispatchVector(static_cast<ULONG>(n), IID_IDispatch);
    for (LONG k = 0; k < n; ++k)
      checkHr(SafeArrayPutElement(chosen.get(), &k, engine_.components[static_cast<std::size_t>(k)].get()));
    Variant list = Variant::array(std::move(chosen), VT_DISPATCH);
    comCall(pp, &bre::IPhysProp::PutComponents, *list.get());
    return pp.get();
  }
  bre::IPhysProp* directFull() { return engine_.calculator.get(); }

 private:
  Setup() {
    ZivAreRegisterServer();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HostSim_Reset();
    HostSim_SetMissingValue(1.0e35);
    std::vector<std::string> cas;
    for (const auto* c : databaseComponents()) cas.push_back(c->cas);
    std::vector<const char*> texts;
    for (const auto& t : cas) texts.push_back(t.c_str());
    HostSim_NewContext();
    HostSim_SetComponents(static_cast<int32_t>(texts.size()), texts.data());
    int32_t ready = 0;
    KOVAX_GETCAS(&ready);
    if (ready != 1) throw std::runtime_error("the plug-in's link did not start");

    std::vector<int32_t> numbers;
    for (const auto* c : databaseComponents()) numbers.push_back(static_cast<int32_t>(c->casInt));
    engine_ = bench::openDirectEngine("PR", numbers);
    calculators_.resize(engine_.components.size() + 1);
  }

  bench::DirectEngine engine_;
  std::vector<ComPtr<bre::IPhysProp>> calculators_;
};

// ---- the ways of making each request -------------------------------------------------------

// One KOVAX_TAVBRE mixture enthalpy of the first n host components.
class TavbreEnthalpy {
 public:
  explicit TavbreEnthalpy(int32_t n) : n_(n), list_(static_cast<std::size_t>(n)), x_(composition(n)) {
    for (int32_t i = 0; i < n; ++i) list_[static_cast<std::size_t>(i)] = i + 1;
  }
  void operator()() {
    const double T = temperatureAt(i_++);
    KOVAX_TAVBRE(kName, &kId, &kPhase, &kFlag, list_.data(), &n_, &T, &kPressure, x_.data(), x_.data(), &kMode, &value_,
                 &derivative_, &status_);
    benchmark::DoNotOptimize(value_);
  }
  bool ok() const { return status_ == 0; }

 private:
  static constexpr int32_t kId = 3, kPhase = 0, kFlag = 0, kMode = 3;
  static constexpr double kPressure = 2.0e6;
  int32_t n_;
  std::vector<int32_t> list_;
  std::vector<double> x_;
  double value_ = 0, derivative_ = 0;
  int32_t status_ = 0;
  int64_t i_ = 0;
};

// The engine's own calls for the same request: CalcMixture and CalcMixture_dT on a
// calculator of the n components with a prepared array, or CalcPure and CalcPure_dT of the
// first component for one.
class DirectEnthalpy {
 public:
  explicit DirectEnthalpy(int n)
      : pp_(n == 1 ? Setup::instance().directFull() : Setup::instance().directCalculator(n)), pure_(n == 1),
        prepared_(SafeArray::vector(VT_R8, static_cast<ULONG>(n))) {
    const std::vector<double> x = composition(n);
    SafeArrayData<double> data(prepared_.get());
    for (int k = 0; k < n; ++k) data[static_cast<std::size_t>(k)] = x[static_cast<std::size_t>(k)];
  }
  void operator()() {
    LONG info = 0;
    SAFEARRAY* array = prepared_.get();
    const double T = temperatureAt(i_++);
    if (pure_) {
      hr_ |= pp_->CalcPure(3, 0, 0, &info, T, 2.0e6, 0, &value_);
      hr_ |= pp_->CalcPure_dT(3, 0, 0, &info, T, 2.0e6, 0, &derivative_);
    } else {
      hr_ |= pp_->CalcMixture(3, 0, 0, &info, T, 2.0e6, &array, &value_);
      hr_ |= pp_->CalcMixture_dT(3, 0, 0, &info, T, 2.0e6, &array, &derivative_);
    }
    benchmark::DoNotOptimize(derivative_);
    benchmark::DoNotOptimize(value_);
  }
  bool ok() const { return SUCCEEDED(hr_); }

 private:
  bre::IPhysProp* pp_;
  bool pure_;
  SafeArray prepared_;
  double value_ = 0, derivative_ = 0;
  HRESULT hr_ = S_OK;
  int64_t i_ = 0;
};

// KOVAX_BREIDL with all six requests for the second host component.
class BreidlSixRequests {
 public:
  void operator()() {
    const double T = temperatureAt(i_++);
    KOVAX_BREIDL(kName, &T, &kX, &kX, &kN, &kHost, nullptr, &kModes[0], &kModes[1], &kModes[2], &kModes[3], &kModes[4],
                 &kModes[5], &value_[0], &value_[1], &value_[2], &derivative_[0], &derivative_[1], &derivative_[2],
                 &value_[3], &value_[4], &value_[5], &derivative_[3], &derivative_[4], &derivative_[5], &status_);
    benchmark::DoNotOptimize(value_);
  }
  bool ok() const { return status_ == 0; }

 private:
  static constexpr int32_t kHost = 2, kN = 1;
  static constexpr double kX = 1.0;
  static constexpr int32_t kModes[6] = {1, 1, 1, 1, 1, 1};
  double value_[6] = {}, derivative_[6] = {};
  int32_t status_ = 0;
  int64_t i_ = 0;
};

// The same six values by CalcPure at position 1 of a calculator of all components.
class DirectSixCalcPure {
 public:
  DirectSixCalcPure() : pp_(Setup::instance().directFull()) {}
  void operator()() {
    static constexpr LONG kCodes[6] = {37, 39, 38, 37, 39, 38};
    const double T = temperatureAt(i_++);
    LONG info = 0;
    for (int k = 0; k < 6; ++k) hr_ |= pp_->CalcPure(kCodes[k], 0, 0, &info, T, 100000.0, 1, &value_[k]);
    benchmark::DoNotOptimize(value_);
  }
  bool ok() const { return SUCCEEDED(hr_); }

 private:
  bre::IPhysProp* pp_;
  double value_[6] = {};
  HRESULT hr_ = S_OK;
  int64_t i_ = 0;
};

// ---- benchmarks: each pair in alternating batches ------------------------------------------

constexpr int kBatch = 50;

void BM_Tavbre_vs_CalcMixture(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  TavbreEnthalpy plugin(n);
  DirectEnthalpy direct(n);
  plugin();  // the link makes the environment and the component set on the first request
  bench::timePaired(state, "plugin", plugin, "direct", direct, kBatch);
  if (!plugin.ok() || !direct.ok()) state.SkipWithError("a request failed");
}

void BM_Breidl_vs_SixCalcPure(benchmark::State& state) {
  BreidlSixRequests plugin;
  DirectSixCalcPure direct;
  plugin();
  bench::timePaired(state, "plugin", plugin, "direct", direct, kBatch);
  if (!plugin.ok() || !direct.ok()) state.SkipWithError("a request failed");
}

// ---- fixed call counts for callgrind ---------------------------------------------------------

template <class Way>
__attribute__((noinline)) void run(Way& way, long calls) {
  for (long k = 0; k < calls; ++k) way();
}
KOVAX_COUNTED void counted_tavbre1(TavbreEnthalpy& w, long calls) { run(w, calls); }
KOVAX_COUNTED void counted_direct_pure1(DirectEnthalpy& w, long calls) { run(w, calls); }
KOVAX_COUNTED void counted_tavbre10(TavbreEnthalpy& w, long calls) { run(w, calls); }
KOVAX_COUNTED void counted_direct_mixture10(DirectEnthalpy& w, long calls) { run(w, calls); }
KOVAX_COUNTED void counted_tavbre40(TavbreEnthalpy& w, long calls) { run(w, calls); }
KOVAX_COUNTED void counted_direct_mixture40(DirectEnthalpy& w, long calls) { run(w, calls); }
KOVAX_COUNTED void counted_breidl(BreidlSixRequests& w, long calls) { run(w, calls); }
KOVAX_COUNTED void counted_direct_six_pure(DirectSixCalcPure& w, long calls) { run(w, calls); }

int runCounted(long calls) {
  TavbreEnthalpy tavbre(10);
  DirectEnthalpy mixture(10);
  BreidlSixRequests breidl;
  DirectSixCalcPure pure;
  // One of each first, so that what is made once is not counted.
  tavbre();
  mixture();
  breidl();
  pure();
  counted_tavbre10(tavbre, calls);
  counted_direct_mixture10(mixture, calls);
  counted_breidl(breidl, calls);
  counted_direct_six_pure(pure, calls);
  const bool ok = tavbre.ok() && mixture.ok() && breidl.ok() && pure.ok();
  std::printf("%ld calls of each way%s\n", calls, ok ? "" : ": A REQUEST FAILED");
  return ok ? 0 : 1;
}

// --calls=N --sizes: KOVAX_TAVBRE of one component (a pure request) and of 40 beside their
// engine calls, in a run of their own, so that the engine operations of each size are not
// counted together with those of the run above.
int runCountedSizes(long calls) {
  TavbreEnthalpy tavbre1(1), tavbre40(40);
  DirectEnthalpy pure1(1), mixture40(40);
  tavbre1();
  pure1();
  tavbre40();
  mixture40();
  counted_tavbre1(tavbre1, calls);
  counted_direct_pure1(pure1, calls);
  counted_tavbre40(tavbre40, calls);
  counted_direct_mixture40(mixture40, calls);
  const bool ok = tavbre1.ok() && pure1.ok() && tavbre40.ok() && mixture40.ok();
  std::printf("%ld calls of each way%s\n", calls, ok ? "" : ": A REQUEST FAILED");
  return ok ? 0 : 1;
}

bool asksSizes(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--sizes") == 0) return true;
  return false;
}

}  // namespace

BENCHMARK(BM_Tavbre_vs_CalcMixture)
    ->Arg(10)
    ->Arg(1)
    ->Arg(2)
    ->Arg(5)
    ->Arg(20)
    ->Arg(30)
    ->Arg(45)
    ->UseManualTime()
    ->Iterations(2000);
BENCHMARK(BM_Breidl_vs_SixCalcPure)->UseManualTime()->Iterations(2000);

int main(int argc, char** argv) {
  if (const long calls = kovax::bench::countedCalls(argc, argv)) {
    return asksSizes(argc, argv) ? runCountedSizes(calls) : runCounted(calls);
  }
  benchmark::Initialize(&argc, argv);
  kovax::bench::PairedReporter reporter("plugin", "direct");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
