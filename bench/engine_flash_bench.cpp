// Flash cost on the reference natural gas (ng10: split and, at 300 K and 1 bar, one gas phase
// that only the stability test has to confirm) and the water + hydrocarbon mixture,
// each beside one mixture enthalpy call of the same mixture (the baseline of the ratio),
// the T-P flash as the component list grows, and the whole phase envelope of ng10 (dew and
// bubble branches in one trace through the critical point). Each flash reports the phases of
// its answer (the sized T-P flashes are two-phase at every size).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/thermo/equilibrium/EnvelopeTrace.h"
#include "engine/thermo/equilibrium/Flash.h"

namespace {

using namespace zivare::thermo;

struct BenchMixture {
  std::unique_ptr<Mixture> mixture;
  std::vector<double> z;
};

BenchMixture make(const std::vector<std::pair<long, double>>& parts) {
  std::vector<const Component*> cs;
  BenchMixture m;
  for (auto [cas, z] : parts) {
    cs.push_back(ComponentDatabase::instance().find(cas));
    m.z.push_back(z);
  }
  m.mixture = std::make_unique<Mixture>(*PropertyPackage::find("PR"), cs);
  return m;
}

const BenchMixture& ng10() {
  static const BenchMixture m = make({{7727379, 0.01},
                                      {124389, 0.015},
                                      {74828, 0.85},
                                      {74840, 0.06},
                                      {74986, 0.03},
                                      {75285, 0.008},
                                      {106978, 0.01},
                                      {78784, 0.005},
                                      {109660, 0.004},
                                      {110543, 0.008}});
  return m;
}

const BenchMixture& waterHc() {
  static const BenchMixture m = make(
      {{7732185, 0.5}, {74828, 0.15}, {74986, 0.05}, {110543, 0.1}, {124185, 0.1}, {108883, 0.1}});
  return m;
}

// Gas-condensate-like mixtures of n components: methane, ethane, propane, n-butane and
// n-hexane first (so that even the smallest splits at 250 K, 4 MPa), then the database's
// other components but water.
const BenchMixture& sized(int n) {
  static std::vector<std::unique_ptr<BenchMixture>> cache(64);
  if (!cache[n]) {
    const auto& all = ComponentDatabase::instance().components();
    std::vector<std::pair<long, double>> parts;
    for (long cas : {74828L, 74840L, 74986L, 106978L, 110543L})
      if (static_cast<int>(parts.size()) < n) parts.push_back({cas, 0});
    for (const Component& c : all) {
      if (static_cast<int>(parts.size()) == n) break;
      const bool listed = std::any_of(parts.begin(), parts.end(), [&](const auto& p) { return p.first == c.casInt; });
      if (c.casInt == 7732185 || listed) continue;
      parts.push_back({c.casInt, 0});
    }
    // Repeat the list when the database is shorter than n: a long list of components is
    // what is being timed.
    const std::size_t distinct = parts.size();
    while (static_cast<int>(parts.size()) < n) parts.push_back(parts[parts.size() % distinct]);
    BenchMixture m = make(parts);
    // Methane-rich feed with a decaying tail, so the mixture splits at 250 K, 4 MPa.
    double s = 0;
    for (int i = 0; i < n; ++i) {
      const bool methane = m.mixture->component(i).casInt == 74828;
      m.z[i] = methane ? 5.0 : 1.0 / (1 + i);
      s += m.z[i];
    }
    for (double& v : m.z) v /= s;
    cache[n] = std::make_unique<BenchMixture>(std::move(m));
  }
  return *cache[n];
}

void enthalpyCall(benchmark::State& state, const BenchMixture& m, double T, double P) {
  for (auto _ : state) benchmark::DoNotOptimize(m.mixture->mixtureProperty(3, 0, T, P, m.z.data()));
}

// Seconds per call of f, timed over enough calls to be steady.
template <class F>
double secondsPerCall(F&& f, int calls) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / calls;
}

// Reports, beside the time, the flash's cost in enthalpy calls of the same mixture at
// the flash's answer, measured in the same run.
void runFlash(benchmark::State& state, const BenchMixture& m, FlashSpec a, FlashSpec b) {
  const FlashResult r = flash(*m.mixture, m.z, a, b);
  const double enthalpy =
      secondsPerCall([&] { benchmark::DoNotOptimize(m.mixture->mixtureProperty(3, 0, r.T, r.P, m.z.data())); }, 20000);
  const auto t0 = std::chrono::steady_clock::now();
  std::int64_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(flash(*m.mixture, m.z, a, b));
    ++n;
  }
  const double perFlash = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
  state.counters["enthalpy_calls"] = perFlash / enthalpy;
  int phases = 0;
  for (const FlashPhase& p : r.phases) phases += p.amount > 0;
  state.counters["phases"] = phases;
}

// Molar enthalpy of the feed from a mass-specific one, J/kg.
double molarEnthalpy(const BenchMixture& m, double perKg) {
  double mw = 0;  // g/mol
  for (std::size_t i = 0; i < m.z.size(); ++i) mw += m.z[i] * m.mixture->component(i).mw;
  return perKg * mw * 1e-3;
}

double enthalpyAt(const BenchMixture& m, double T, double P) {
  return flash(*m.mixture, m.z, {SpecType::Temperature, T}, {SpecType::Pressure, P}).H;
}

void BM_ng10_Enthalpy(benchmark::State& s) { enthalpyCall(s, ng10(), 250, 4e6); }
void BM_ng10_TP_TwoPhase(benchmark::State& s) {
  runFlash(s, ng10(), {SpecType::Temperature, 250}, {SpecType::Pressure, 4e6});
}
void BM_ng10_TP_SinglePhase(benchmark::State& s) {
  runFlash(s, ng10(), {SpecType::Temperature, 300}, {SpecType::Pressure, 1e5});
}
// The states the instruction table is kept for: two phases at 220 K and 5 MPa, and the
// P-H flash at 5 MPa and -200 kJ/kg (two phases near 258 K).
void BM_ng10_TP_220K_5MPa(benchmark::State& s) {
  runFlash(s, ng10(), {SpecType::Temperature, 220}, {SpecType::Pressure, 5e6});
}
void BM_ng10_PH_5MPa(benchmark::State& s) {
  runFlash(s, ng10(), {SpecType::Pressure, 5e6}, {SpecType::Enthalpy, molarEnthalpy(ng10(), -200e3)});
}
void BM_ng10_PH_TwoPhase(benchmark::State& s) {
  const double H = enthalpyAt(ng10(), 250, 4e6);
  runFlash(s, ng10(), {SpecType::Pressure, 4e6}, {SpecType::Enthalpy, H});
}
void BM_ng10_PVF_Half(benchmark::State& s) {
  runFlash(s, ng10(), {SpecType::Pressure, 2e6}, {SpecType::VapourFraction, 0.5});
}
void BM_ng10_PVF_Dew(benchmark::State& s) {
  runFlash(s, ng10(), {SpecType::Pressure, 2e6}, {SpecType::VapourFraction, 1});
}
// The dew-point start traced to the start pressure on the bubble branch, with the critical
// point, cricondenbar and cricondentherm, in enthalpy calls at the cricondenbar.
void BM_ng10_Envelope(benchmark::State& state) {
  const BenchMixture& m = ng10();
  equilibrium::EnvelopeTrace t;
  equilibrium::traceEnvelope(*m.mixture, m.z, 1, {}, t);
  const double enthalpy = secondsPerCall(
      [&] {
        benchmark::DoNotOptimize(m.mixture->mixtureProperty(3, 0, t.cricondenbar.T, t.cricondenbar.P, m.z.data()));
      },
      20000);
  const auto t0 = std::chrono::steady_clock::now();
  std::int64_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(equilibrium::traceEnvelope(*m.mixture, m.z, 1, {}, t));
    ++n;
  }
  const double perTrace = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / n;
  state.counters["enthalpy_calls"] = perTrace / enthalpy;
  state.counters["points"] = static_cast<double>(t.points.size());
}

void BM_waterhc_Enthalpy(benchmark::State& s) { enthalpyCall(s, waterHc(), 300, 2e6); }
void BM_waterhc_TP_ThreePhase(benchmark::State& s) {
  runFlash(s, waterHc(), {SpecType::Temperature, 300}, {SpecType::Pressure, 2e6});
}
void BM_waterhc_PH_ThreePhase(benchmark::State& s) {
  const double H = enthalpyAt(waterHc(), 300, 2e6);
  runFlash(s, waterHc(), {SpecType::Pressure, 2e6}, {SpecType::Enthalpy, H});
}
void BM_waterhc_PVF_Half(benchmark::State& s) {
  runFlash(s, waterHc(), {SpecType::Pressure, 2e6}, {SpecType::VapourFraction, 0.5});
}
void BM_sized_Enthalpy(benchmark::State& s) { enthalpyCall(s, sized(static_cast<int>(s.range(0))), 250, 4e6); }
void BM_sized_TP(benchmark::State& s) {
  runFlash(s, sized(static_cast<int>(s.range(0))), {SpecType::Temperature, 250}, {SpecType::Pressure, 4e6});
}

}  // namespace

BENCHMARK(BM_ng10_Enthalpy);
BENCHMARK(BM_ng10_TP_TwoPhase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ng10_TP_SinglePhase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ng10_PH_TwoPhase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ng10_TP_220K_5MPa)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ng10_PH_5MPa)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ng10_PVF_Half)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ng10_PVF_Dew)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ng10_Envelope)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_waterhc_Enthalpy);
BENCHMARK(BM_waterhc_TP_ThreePhase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_waterhc_PH_ThreePhase)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_waterhc_PVF_Half)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_sized_Enthalpy)->Arg(5)->Arg(10)->Arg(20)->Arg(40);
BENCHMARK(BM_sized_TP)->Arg(5)->Arg(10)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
