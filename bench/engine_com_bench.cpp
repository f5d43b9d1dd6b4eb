// CalcMixture of the 10-component natural gas (ng10 of the thermo reference data):
// enthalpy value and temperature derivative through the engine's COM interface against
// Mixture::mixtureProperty called directly, in the same run. The temperature cycles over
// 16 values so that no call repeats the state of the one before (the calculator keeps
// only its last answer, for the derivative that follows a value). Prints the medians and
// the ratios at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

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

void BM_CoreMixtureProperty(benchmark::State& state) {
  Fixture& f = fixture();
  int i = 0;
  for (auto _ : state) {
    const thermo::ValueWithDerivative h = f.core->mixtureProperty(3, 0, temperature(i++), kPressure, f.gas.z.data());
    benchmark::DoNotOptimize(h);
  }
}

// What the plug-in does for a value with its derivative: CalcMixture, then CalcMixture_dT.
void BM_ComCalcMixtureValueAndDerivative(benchmark::State& state) {
  Fixture& f = fixture();
  SAFEARRAY* x = f.composition.get();
  int i = 0;
  for (auto _ : state) {
    double value = 0, derivative = 0;
    LONG info = 0;
    const double T = temperature(i++);
    f.calc->CalcMixture(3, 0, 0, &info, T, kPressure, &x, &value);
    f.calc->CalcMixture_dT(3, 0, 0, &info, T, kPressure, &x, &derivative);
    benchmark::DoNotOptimize(value);
    benchmark::DoNotOptimize(derivative);
  }
}

// One CalcMixture alone (a new state every call).
void BM_ComCalcMixtureValue(benchmark::State& state) {
  Fixture& f = fixture();
  SAFEARRAY* x = f.composition.get();
  int i = 0;
  for (auto _ : state) {
    double value = 0;
    LONG info = 0;
    f.calc->CalcMixture(3, 0, 0, &info, temperature(i++), kPressure, &x, &value);
    benchmark::DoNotOptimize(value);
  }
}

BENCHMARK(BM_CoreMixtureProperty)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_ComCalcMixtureValueAndDerivative)->Repetitions(15)->ReportAggregatesOnly(true);
BENCHMARK(BM_ComCalcMixtureValue)->Repetitions(15)->ReportAggregatesOnly(true);

// Keeps the medians for the ratios printed after the run.
class MedianReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.aggregate_name == "median") medians[r.run_name.function_name] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> medians;
};

}  // namespace

int main(int argc, char** argv) {
  // Repetitions of the three benchmarks interleaved, so that a change of machine load
  // during the run does not favour one of them.
  std::vector<char*> args(argv, argv + argc);
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, interleave);
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto& m = reporter.medians;
  const auto core = m.find("BM_CoreMixtureProperty");
  if (core != m.end()) {
    std::printf("\nmedians (ns): core mixtureProperty %.1f", core->second);
    for (const char* name : {"BM_ComCalcMixtureValueAndDerivative", "BM_ComCalcMixtureValue"}) {
      const auto com = m.find(name);
      if (com != m.end()) std::printf(", %s %.1f (ratio %.3f)", name + 3, com->second, com->second / core->second);
    }
    std::printf("\n");
  }
  fixture().calc.reset();
  fixture().application.reset();
  ZivAreUnregisterServer();
  CoUninitialize();
  benchmark::Shutdown();
  return 0;
}
