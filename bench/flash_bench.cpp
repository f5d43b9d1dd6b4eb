// Cost of a flash through the plug-in against the engine called directly over COM:
//   - KOVAX_BREFLSH, T-P (code 2) and P-H (code 1) flashes of the 10-component natural
//     gas (ng10 of the reference mixtures), two-phase at 250 K and 4 MPa, stream updated;
//   - against the engine's own Solve on a stream prepared once, followed by the same
//     read-back calls (GetValue 2, 3, 4, 0, 1; per phase present GetComposition, three
//     CalcMixture, GetPhaseValue 11).
// Report: overhead = time(plug-in) / time(direct) - 1, benchmarks side by side; --calls=N
// for instruction counts with callgrind.
#include <benchmark/benchmark.h>

#include "bench/DirectEngine.h"
#include "bench/PairedTiming.h"

#include <cstdint>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/ComCall.h"
#include "common/ComOwners.h"
#include "common/ComPtr.h"
#include "engine/com/ZivAreControl.h"
#include "engine/thermo/model/Mixture.h"
#include "hostsim/HostControl.h"
#include "hostsim/HostWorkAreas.h"
#include "interfaces/BreInterfaces.h"
#include "interfaces/HostServices.h"
#include "routines/KovaxRoutines.h"

namespace {

using namespace kovax;

// ng10: N2, CO2, C1, C2, C3, iC4, nC4, iC5, nC5, nC6.
const int32_t kCas[] = {7727379, 124389, 74828, 74840, 74986, 75285, 106978, 78784, 109660, 110543};
const double kZ[] = {0.01, 0.015, 0.85, 0.06, 0.03, 0.008, 0.01, 0.005, 0.004, 0.008};
constexpr int kN = 10;
constexpr double kT = 250.0, kP = 4.0e6;
constexpr double kH = -4178.394474844266;  // J/mol of the feed at kT, kP

const zivare::thermo::Component& component(int i) {
  const auto* c = zivare::thermo::ComponentDatabase::instance().find(kCas[i]);
  if (!c) throw std::runtime_error("ng10 component missing from the engine's database");
  return *c;
}

class Setup {
 public:
  static Setup& instance() {
    static Setup s;
    return s;
  }

  // The host side: a stream vector and the work areas KOVAX_BREFLSH reads.
  std::vector<double> stream;
  std::vector<double> kValues;
  int32_t nameBlock = 0;
  double molecularWeight = 0;

  // The direct side: a stream holding the feed, and a flash.
  ComPtr<bre::IBreStream> directStream;
  ComPtr<bre::IBreFlash> directFlash;
  ComPtr<bre::IPhysProp> calculator;

 private:
  Setup() {
    ZivAreRegisterServer();
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    HostSim_Reset();
    std::vector<std::string> cas;
    for (int i = 0; i < kN; ++i) cas.push_back(component(i).cas);
    std::vector<const char*> texts;
    for (const auto& t : cas) texts.push_back(t.c_str());
    HostSim_SetComponents(kN, texts.data());
    int32_t ready = 0;
    KOVAX_GETCAS(&ready);
    if (ready != 1) throw std::runtime_error("the plug-in's link did not start");
    HostFlashAreas areas{};
    if (HostSim_LayOutFlashWorkAreas(kN, &areas) != 0) throw std::runtime_error("no room for the work areas");
    nameBlock = HostSim_NewNameBlock("PR");
    stream.assign(kN + 9, 0.0);
    for (int i = 0; i < kN; ++i) {
      stream[i] = kZ[i];
      molecularWeight += kZ[i] * HostSim_ComponentMolecularWeight(i + 1);
    }
    stream[kN] = 1.0;
    stream[kN + 8] = molecularWeight;
    stream[kN + 3] = 1000.0 * kH / molecularWeight;
    kValues.assign(2 * kN, 0.0);

    engine_ = bench::openDirectEngine("PR", std::vector<int32_t>(std::begin(kCas), std::end(kCas)));
    calculator = engine_.calculator;

    checkHr(CoCreateInstance(bre::CLSID_BreStream, nullptr, CLSCTX_INPROC_SERVER, bre::IID_IBreStream,
                             directStream.putVoid()));
    checkHr(CoCreateInstance(bre::CLSID_BreFlash, nullptr, CLSCTX_INPROC_SERVER, bre::IID_IBreFlash,
                             directFlash.putVoid()));
    comCall(directStream, &bre::IBreStream::PutEnvironment, engine_.environment.get());
    SafeArray feed = SafeArray::vector(VT_R8, kN);
    {
      SafeArrayData<double> data(feed.get());
      for (int i = 0; i < kN; ++i) data[static_cast<std::size_t>(i)] = kZ[i];
    }
    SAFEARRAY* feedArray = feed.get();
    comCall(directStream, &bre::IBreStream::PutComposition, LONG{5}, &feedArray);
  }

  bench::DirectEngine engine_;
};

// One KOVAX_BREFLSH call as the host makes it.
struct PlugInFlash {
  int32_t code;
  double spec1, spec2;
  int32_t status = 0;
  void operator()() {
    Setup& s = Setup::instance();
    const int32_t update = 1;
    KOVAX_BREFLSH(s.stream.data(), nullptr, nullptr, nullptr, &s.nameBlock, &code, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr, &update, s.kValues.data(), nullptr, &status, &spec1, &spec2);
    benchmark::DoNotOptimize(s.stream.data());
  }
};

// The engine's own Solve and the same read-back calls, made directly over COM.
struct DirectFlash {
  LONG type1;
  double value1;
  LONG type2;
  double value2;
  HRESULT failed = S_OK;
  void operator()() {
    Setup& s = Setup::instance();
    Variant v1 = Variant::r8(value1), v2 = Variant::r8(value2), missing = Variant::missing();
    double sink = 0;
    LONG iterations = 0;
    HRESULT hr = s.directFlash->Solve(type1, *v1.get(), type2, *v2.get(), s.directStream.get(), *missing.get(),
                                      &iterations);
    double amounts[3] = {}, T = 0, P = 0;
    for (LONG code = 2; code <= 4; ++code) hr |= s.directStream->GetValue(code, &amounts[code - 2]);
    hr |= s.directStream->GetValue(0, &T);
    hr |= s.directStream->GetValue(1, &P);
    for (LONG phase = 0; phase < 3; ++phase) {
      if (!(amounts[phase] > 0)) continue;
      SafeArray x;
      hr |= s.directStream->GetComposition(phase, x.put());
      SAFEARRAY* xa = x.get();
      for (LONG property : {3L, 5L, 6L}) {
        LONG info = 0;
        double value = 0;
        hr |= s.calculator->CalcMixture(property, phase, 0, &info, T, P, &xa, &value);
        sink += value;
      }
      double q = 0;
      hr |= s.directStream->GetPhaseValue(11, phase, &q);
      sink += q;
    }
    if (FAILED(hr)) failed = hr;
    benchmark::DoNotOptimize(sink);
  }
};

// Batches of the two alternate, so that a change of load falls on both alike.
void paired(benchmark::State& state, PlugInFlash plugIn, DirectFlash direct) {
  kovax::bench::timePaired(state, "plugin", plugIn, "direct", direct, 5);
  if (plugIn.status != 0) state.SkipWithError("KOVAX_BREFLSH failed");
  if (FAILED(direct.failed)) state.SkipWithError("the direct flash failed");
}

void BM_Breflsh_vs_Solve_TP(benchmark::State& state) { paired(state, {2, kT, kP}, {0, kT, 1, kP}); }
void BM_Breflsh_vs_Solve_PH(benchmark::State& state) { paired(state, {1, kP, 0.0}, {1, kP, 26, kH}); }

BENCHMARK(BM_Breflsh_vs_Solve_TP)->Iterations(2000)->UseManualTime();
BENCHMARK(BM_Breflsh_vs_Solve_PH)->Iterations(1000)->UseManualTime();

// ---- fixed call counts for callgrind ---------------------------------------------------------

template <class Way>
__attribute__((noinline)) void run(Way& way, long calls) {
  for (long k = 0; k < calls; ++k) way();
}
// Each makes its own way, so that the four stay distinct functions (the compiler merges
// identical ones) and callgrind names each.
__attribute__((noinline)) bool counted_breflsh_tp(long calls) {
  PlugInFlash w{2, kT, kP};
  run(w, calls);
  return w.status == 0;
}
__attribute__((noinline)) bool counted_direct_tp(long calls) {
  DirectFlash w{0, kT, 1, kP};
  run(w, calls);
  return SUCCEEDED(w.failed);
}
__attribute__((noinline)) bool counted_breflsh_ph(long calls) {
  PlugInFlash w{1, kP, 0.0};
  run(w, calls);
  return w.status == 0;
}
__attribute__((noinline)) bool counted_direct_ph(long calls) {
  DirectFlash w{1, kP, 26, kH};
  run(w, calls);
  return SUCCEEDED(w.failed);
}

int runCounted(long calls) {
  // One of each first, so that what is made once is not counted.
  PlugInFlash warmTp{2, kT, kP}, warmPh{1, kP, 0.0};
  DirectFlash warmDirectTp{0, kT, 1, kP}, warmDirectPh{1, kP, 26, kH};
  warmTp();
  warmDirectTp();
  warmPh();
  warmDirectPh();
  const bool warm = warmTp.status == 0 && warmPh.status == 0 && SUCCEEDED(warmDirectTp.failed) &&
                    SUCCEEDED(warmDirectPh.failed);
  const bool ok = warm && counted_breflsh_tp(calls) && counted_direct_tp(calls) && counted_breflsh_ph(calls) &&
                  counted_direct_ph(calls);
  std::printf("%ld calls of each way%s\n", calls, ok ? "" : ": A FLASH FAILED");
  return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const long calls = kovax::bench::countedCalls(argc, argv)) return runCounted(calls);
  benchmark::Initialize(&argc, argv);
  kovax::bench::PairedReporter reporter("plugin", "direct");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
