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

#include "bench/PairedTiming.h"
#include "common/ComOwners.h"
#include "common/ComPtr.h"
#include "engine/com/ZivAreControl.h"
#include "engine/thermo/Csv.h"
#include "engine/thermo/Thermo.h"
#include "link/BreInterfaces.h"

const char* ref_mixtures_csv();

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
  const thermo::CsvTable table(ref_mixtures_csv(), "mixtures.csv");
  Gas gas;
  for (std::size_t r = 0; r < table.rows(); ++r)
    if (table.text(r, table.column("mixture")) == "ng10") {
      gas.cas.push_back(static_cast<int32_t>(table.integer(r, table.column("cas_int"))));
      gas.z.push_back(table.number(r, table.column("z")));
    }
  return gas;
}

void ok(HRESULT hr, const char* what) {
  if (FAILED(hr)) {
    std::fprintf(stderr, "%s failed with 0x%08X\n", what, static_cast<unsigned>(hr));
    std::exit(1);
  }
}

// The calculator of an environment "PR" holding the gas, as the plug-in builds it.
ComPtr<bre::IPhysProp> comCalculator(const Gas& gas, ComPtr<bre::IBreApplication>& application) {
  ComPtr<IUnknown> unknown;
  ok(CoCreateInstance(bre::CLSID_BreApplication, nullptr, 0x17, IID_IUnknown, unknown.putVoid()), "CoCreateInstance");
  ok(OleRun(unknown.get()), "OleRun");
  ok(unknown->QueryInterface(bre::IID_IBreApplication, application.putVoid()), "QueryInterface");
  ComPtr<bre::IBreWorkspace> workspace;
  ok(application->GetWorkspace(workspace.put()), "GetWorkspace");
  ComPtr<bre::IBreComponentDatabase> database;
  ok(workspace->GetComponentDatabase(database.put()), "GetComponentDatabase");
  ComPtr<bre::IBreEnvironments> environments;
  ok(workspace->GetEnvironments(environments.put()), "GetEnvironments");
  ComPtr<bre::IBreEnvironment> env;
  ok(environments->Add(kovax::Variant::bstr("PR").value(), kovax::Variant::missing().value(), env.put()), "Add");
  ComPtr<bre::IBrePropertyPackage> package;
  ok(env->GetPropertyPackage(package.put()), "GetPropertyPackage");
  ok(package->Load(kovax::Variant::bstr("PR").value(), kovax::Variant::missing().value()), "Load");
  kovax::SafeArray list = kovax::SafeArray::dispatchVector(static_cast<ULONG>(gas.cas.size()), bre::IID_IBreComponent);
  for (std::size_t i = 0; i < gas.cas.size(); ++i) {
    ComPtr<bre::IBreComponent> c;
    ok(database->Item(kovax::Variant::i4(gas.cas[i]).value(), c.put()), "Item");
    LONG index = static_cast<LONG>(i);
    ok(SafeArrayPutElement(list.get(), &index, static_cast<IDispatch*>(c.get())), "SafeArrayPutElement");
  }
  ComPtr<bre::IBreComponentList> components;
  ok(env->GetComponentList(components.put()), "GetComponentList");
  kovax::Variant v = kovax::Variant::array(std::move(list), VT_DISPATCH);
  ok(components->AddComponents(v.value()), "AddComponents");
  ComPtr<bre::IPhysProp> calc;
  ok(env->GetPhysProp(calc.put()), "GetPhysProp");
  return calc;
}

struct Fixture {
  Fixture() : gas(naturalGas()) {
    ok(CoInitializeEx(nullptr, COINIT_MULTITHREADED), "CoInitializeEx");
    ok(ZivAreRegisterServer(), "ZivAreRegisterServer");
    calc = comCalculator(gas, application);
    std::vector<const thermo::Component*> components;
    for (int32_t n : gas.cas) components.push_back(thermo::ComponentDatabase::instance().find(n));
    core = std::make_unique<thermo::Mixture>(*thermo::PropertyPackage::find("PR"), components);
    composition = kovax::SafeArray::vector(VT_R8, static_cast<ULONG>(gas.z.size()));
    kovax::SafeArrayData<double> data(composition.get());
    for (std::size_t i = 0; i < gas.z.size(); ++i) data[i] = gas.z[i];
  }
  Gas gas;
  ComPtr<bre::IBreApplication> application;
  ComPtr<bre::IPhysProp> calc;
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
    hr_ |= f_.calc->CalcMixture(3, 0, 0, &info, T, kPressure, &x, &value);
    if (withDerivative) hr_ |= f_.calc->CalcMixture_dT(3, 0, 0, &info, T, kPressure, &x, &derivative);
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
  fixture().calc.reset();
  fixture().application.reset();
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
