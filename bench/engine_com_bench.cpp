// CalcMixture of the 10-component natural gas (ng10 of the thermo reference data):
// enthalpy value and temperature derivative through the engine's COM interface against
// Mixture::mixtureProperty called directly, each pair timed in alternating batches in one
// benchmark (bench/PairedTiming.h). The temperature cycles over 16 values so that no call
// repeats the state of the one before (the calculator keeps only its last answer, for the
// derivative that follows a value). Prints the medians and the ratios at the end;
// --calls=N for instruction counts with callgrind.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/DirectEngine.h"
#include "bench/PairedTiming.h"
#include "common/ComError.h"
#include "common/ComOwners.h"
#include "common/ComPtr.h"
#include "engine/com/ZivAreControl.h"
#include "engine/thermo/model/Mixture.h"
#include "interfaces/BreInterfaces.h"
#include "tests/support/ReferenceMixtures.h"

namespace {

namespace bre = kovax::bre;
namespace thermo = zivare::thermo;
using kovax::ComPtr;

constexpr double kPressure = 5e6;
constexpr int kStates = 16;
double temperature(int i) { return 250.0 + 10.0 * (i % kStates); }

struct Gas {
  std::vector<int32_t> cas;
  std::vector<double> z;
};

Gas naturalGas() {
  const kovax::test::ReferenceMixture& ng10 = kovax::test::referenceMixture("ng10");
  Gas gas;
  for (long cas : ng10.casInts) gas.cas.push_back(static_cast<int32_t>(cas));
  gas.z = ng10.z;
  return gas;
}

void ok(HRESULT hr, const char* what) {
  if (FAILED(hr)) {
    std::fprintf(stderr, "%s failed with 0x%08X\n", what, static_cast<unsigned>(hr));
    std::exit(1);
  }
}

struct Fixture {
  Fixture() : gas(naturalGas()) {
    ok(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "CoInitializeEx");
    ok(ZivAreRegisterServer(), "ZivAreRegisterServer");
    try {
      engine = kovax::bench::openDirectEngine("PR", gas.cas);
    } catch (const kovax::ComError& e) {
      ok(e.hr(), "opening the engine's calculator");
    }
    std::vector<const thermo::Component*> components;
    for (int32_t n : gas.cas) components.push_back(thermo::ComponentDatabase::instance().find(n));
    core = std::make_unique<thermo::Mixture>(*thermo::PropertyPackage::find("PR"), components);
    composition = kovax::SafeArray::vector(VT_R8, static_cast<ULONG>(gas.z.size()));
    kovax::SafeArrayData<double> data(composition.get());
    for (std::size_t i = 0; i < gas.z.size(); ++i) data[i] = gas.z[i];
  }
  Gas gas;
  kovax::bench::DirectEngine engine;
  std::unique_ptr<thermo::Mixture> core;
  kovax::SafeArray composition;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The thermo core's answer: value and derivative at once.
class CoreEnthalpy {
 public:
  explicit CoreEnthalpy(Fixture& f) : f_(f) {}
  void operator()() {
    const thermo::ValueWithDerivative h = f_.core->mixtureProperty(3, 0, temperature(i_++), kPressure, f_.gas.z.data());
    benchmark::DoNotOptimize(h);
  }

 private:
  Fixture& f_;
  int i_ = 0;
};

// What the plug-in does for a value with its derivative: CalcMixture, then CalcMixture_dT;
// or CalcMixture alone.
template <bool withDerivative>
class ComEnthalpy {
 public:
  explicit ComEnthalpy(Fixture& f) : f_(f) {}
  void operator()() {
    SAFEARRAY* x = f_.composition.get();
    double value = 0, derivative = 0;
    LONG info = 0;
    const double T = temperature(i_++);
    hr_ |= f_.engine.calculator->CalcMixture(3, 0, 0, &info, T, kPressure, &x, &value);
    if (withDerivative) hr_ |= f_.engine.calculator->CalcMixture_dT(3, 0, 0, &info, T, kPressure, &x, &derivative);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(derivative);
  }
  bool ok() const { return SUCCEEDED(hr_); }

 private:
  Fixture& f_;
  HRESULT hr_ = S_OK;
  int i_ = 0;
};

constexpr int kBatch = 50;

void BM_ComValueAndDerivative_vs_Core(benchmark::State& state) {
  CoreEnthalpy core(fixture());
  ComEnthalpy<true> com(fixture());
  kovax::bench::timePaired(state, "com", com, "core", core, kBatch);
  if (!com.ok()) state.SkipWithError("CalcMixture failed");
}

void BM_ComValue_vs_Core(benchmark::State& state) {
  CoreEnthalpy core(fixture());
  ComEnthalpy<false> com(fixture());
  kovax::bench::timePaired(state, "com", com, "core", core, kBatch);
  if (!com.ok()) state.SkipWithError("CalcMixture failed");
}

BENCHMARK(BM_ComValueAndDerivative_vs_Core)->UseManualTime()->Iterations(4000);
BENCHMARK(BM_ComValue_vs_Core)->UseManualTime()->Iterations(4000);

// ---- fixed call counts for callgrind ---------------------------------------------------------

template <class Way>
__attribute__((noinline)) void run(Way& way, long calls) {
  for (long k = 0; k < calls; ++k) way();
}
__attribute__((noinline)) void counted_core(CoreEnthalpy& w, long calls) { run(w, calls); }
__attribute__((noinline)) void counted_com_value_and_derivative(ComEnthalpy<true>& w, long calls) { run(w, calls); }
__attribute__((noinline)) void counted_com_value(ComEnthalpy<false>& w, long calls) { run(w, calls); }

int runCounted(long calls) {
  CoreEnthalpy core(fixture());
  ComEnthalpy<true> pair(fixture());
  ComEnthalpy<false> value(fixture());
  core();
  pair();
  value();
  counted_core(core, calls);
  counted_com_value_and_derivative(pair, calls);
  counted_com_value(value, calls);
  const bool ok = pair.ok() && value.ok();
  std::printf("%ld calls of each way%s\n", calls, ok ? "" : ": A REQUEST FAILED");
  return ok ? 0 : 1;
}

void shutDown() {
  fixture().engine = kovax::bench::DirectEngine{};
  ZivAreUnregisterServer();
  CoUninitialize();
}

}  // namespace

int main(int argc, char** argv) {
  if (const long calls = kovax::bench::countedCalls(argc, argv)) {
    const int rc = runCounted(calls);
    shutDown();
    return rc;
  }
  benchmark::Initialize(&argc, argv);
  kovax::bench::PairedReporter reporter("com", "core");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  shutDown();
  benchmark::Shutdown();
  return 0;
}
