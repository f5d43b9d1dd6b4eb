// Cost of the plug-in's property requests against the engine called directly over COM on a
// calculator of the same components with a prepared composition array:
//   - KOVAX_TAVBRE, mixture enthalpy (ID 3, value), against one CalcMixture;
//   - KOVAX_BREIDL with its six requests (values), against six CalcPure calls;
//   - both by the number of components, 2 to 45 (the engine's database holds 45).
// Temperatures cycle through 64 values in both paths, so that the engine computes every
// answer (it keeps only the last one) and both paths do the same engine work.
// Report: overhead = time(plug-in) / time(direct) - 1, benchmarks side by side.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/ComCall.h"
#include "common/ComOwners.h"
#include "common/ComPtr.h"
#include "engine/com/ZivAreControl.h"
#include "engine/thermo/Thermo.h"
#include "host/KovaxGetCas.h"
#include "host/KovaxPropertyRoutine.h"
#include "hostsim/HostControl.h"
#include "link/BreInterfaces.h"
#include "link/BreLinkLifecycle.h"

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
    comCall(environment_, &bre::IBreEnvironment::NewPhysProp, pp.put());
    SafeArray chosen = SafeArray::dispatchVector(static_cast<ULONG>(n), IID_IDispatch);
    for (LONG k = 0; k < n; ++k) checkHr(SafeArrayPutElement(chosen.get(), &k, components_[k].get()));
    Variant list = Variant::array(std::move(chosen), VT_DISPATCH);
    comCall(pp, &bre::IPhysProp::PutComponents, *list.get());
    return pp.get();
  }
  bre::IPhysProp* directFull() { return full_.get(); }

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

    ComPtr<bre::IBreApplication> app;
    checkHr(CoCreateInstance(bre::CLSID_BreApplication, nullptr, CLSCTX_INPROC_SERVER, bre::IID_IBreApplication,
                             app.putVoid()));
    ComPtr<bre::IBreWorkspace> workspace;
    comCall(app, &bre::IBreApplication::GetWorkspace, workspace.put());
    ComPtr<bre::IBreComponentDatabase> db;
    comCall(workspace, &bre::IBreWorkspace::GetComponentDatabase, db.put());
    for (const auto* c : databaseComponents()) {
      ComPtr<bre::IBreComponent> component;
      Variant number = Variant::i4(static_cast<LONG>(c->casInt));
      comCall(db, &bre::IBreComponentDatabase::Item, *number.get(), component.put());
      components_.push_back(component);
    }
    ComPtr<bre::IBreEnvironments> environments;
    comCall(workspace, &bre::IBreWorkspace::GetEnvironments, environments.put());
    Variant name = Variant::bstr("PR"), missing = Variant::missing();
    comCall(environments, &bre::IBreEnvironments::Add, *name.get(), *missing.get(), environment_.put());
    ComPtr<bre::IBrePropertyPackage> package;
    comCall(environment_, &bre::IBreEnvironment::GetPropertyPackage, package.put());
    Variant packageName = Variant::bstr("PR"), missing2 = Variant::missing();
    comCall(package, &bre::IBrePropertyPackage::Load, *packageName.get(), *missing2.get());
    ComPtr<bre::IBreComponentList> list;
    comCall(environment_, &bre::IBreEnvironment::GetComponentList, list.put());
    SafeArray all = SafeArray::dispatchVector(static_cast<ULONG>(components_.size()), bre::IID_IBreComponent);
    for (LONG k = 0; k < static_cast<LONG>(components_.size()); ++k)
      checkHr(SafeArrayPutElement(all.get(), &k, components_[static_cast<std::size_t>(k)].get()));
    Variant allList = Variant::array(std::move(all), VT_DISPATCH);
    comCall(list, &bre::IBreComponentList::AddComponents, *allList.get());
    comCall(environment_, &bre::IBreEnvironment::GetPhysProp, full_.put());
    calculators_.resize(components_.size() + 1);
    workspace_ = workspace;
    app_ = app;
  }

  ComPtr<bre::IBreApplication> app_;
  ComPtr<bre::IBreWorkspace> workspace_;
  ComPtr<bre::IBreEnvironment> environment_;
  ComPtr<bre::IPhysProp> full_;
  std::vector<ComPtr<bre::IBreComponent>> components_;
  std::vector<ComPtr<bre::IPhysProp>> calculators_;
};

// ---- KOVAX_TAVBRE against CalcMixture -----------------------------------------------------

void BM_TavbreEnthalpy(benchmark::State& state) {
  Setup::instance();
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::vector<int32_t> list(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) list[static_cast<std::size_t>(i)] = i + 1;
  const std::vector<double> x = composition(n);
  const int32_t id = 3, phase = 0, flag = 0, mode = 1;
  const double P = 2.0e6;
  double value = 0, derivative = 0;
  int32_t status = 0;
  int64_t i = 0;
  for (auto _ : state) {
    const double T = temperatureAt(i++);
    KOVAX_TAVBRE(kName, &id, &phase, &flag, list.data(), &n, &T, &P, x.data(), x.data(), &mode, &value, &derivative,
                 &status);
    benchmark::DoNotOptimize(value);
  }
  if (status != 0) state.SkipWithError("KOVAX_TAVBRE failed");
}

void BM_DirectCalcMixture(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  bre::IPhysProp* pp = Setup::instance().directCalculator(n);
  const std::vector<double> x = composition(n);
  SafeArray prepared = SafeArray::vector(VT_R8, static_cast<ULONG>(n));
  {
    SafeArrayData<double> data(prepared.get());
    for (int k = 0; k < n; ++k) data[static_cast<std::size_t>(k)] = x[static_cast<std::size_t>(k)];
  }
  SAFEARRAY* array = prepared.get();
  double value = 0;
  HRESULT hr = S_OK;
  int64_t i = 0;
  for (auto _ : state) {
    LONG info = 0;
    hr = pp->CalcMixture(3, 0, 0, &info, temperatureAt(i++), 2.0e6, &array, &value);
    benchmark::DoNotOptimize(value);
  }
  if (FAILED(hr)) state.SkipWithError("CalcMixture failed");
}

// ---- KOVAX_BREIDL against six CalcPure ------------------------------------------------------

// The engine environment of the host list: the plug-in's link registered every component,
// so pure requests are on a calculator of all of them; n picks the size of that list.
void BM_BreidlSixRequests(benchmark::State& state) {
  Setup::instance();
  const int32_t host = 2, n = 1;  // the second database component, position 1 of the direct calculator
  const double x = 1.0;
  const int32_t modes[6] = {1, 1, 1, 1, 1, 1};
  double value[6] = {}, derivative[6] = {};
  int32_t status = 0;
  int64_t i = 0;
  for (auto _ : state) {
    const double T = temperatureAt(i++);
    KOVAX_BREIDL(kName, &T, &x, &x, &n, &host, nullptr, &modes[0], &modes[1], &modes[2], &modes[3], &modes[4],
                 &modes[5], &value[0], &value[1], &value[2], &derivative[0], &derivative[1], &derivative[2],
                 &value[3], &value[4], &value[5], &derivative[3], &derivative[4], &derivative[5], &status);
    benchmark::DoNotOptimize(value);
  }
  if (status != 0) state.SkipWithError("KOVAX_BREIDL failed");
}

void BM_DirectSixCalcPure(benchmark::State& state) {
  bre::IPhysProp* pp = Setup::instance().directFull();
  const LONG codes[6] = {37, 39, 38, 37, 39, 38};
  double value[6] = {};
  HRESULT hr = S_OK;
  int64_t i = 0;
  for (auto _ : state) {
    const double T = temperatureAt(i++);
    LONG info = 0;
    for (int k = 0; k < 6; ++k) hr |= pp->CalcPure(codes[k], 0, 0, &info, T, 100000.0, 1, &value[k]);
    benchmark::DoNotOptimize(value);
  }
  if (FAILED(hr)) state.SkipWithError("CalcPure failed");
}

}  // namespace

BENCHMARK(BM_TavbreEnthalpy)->Arg(10)->Arg(2)->Arg(5)->Arg(20)->Arg(45);
BENCHMARK(BM_DirectCalcMixture)->Arg(10)->Arg(2)->Arg(5)->Arg(20)->Arg(45);
BENCHMARK(BM_BreidlSixRequests);
BENCHMARK(BM_DirectSixCalcPure);

BENCHMARK_MAIN();
