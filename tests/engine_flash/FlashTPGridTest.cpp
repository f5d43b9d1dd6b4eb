// The T-P flash over generated grids: every state converges, each answer has equal
// fugacities and closes the material balance, and no converged phase is unstable against
// trials of its own (each pure component, Wilson's vapour- and liquid-like K values).
// Then lines through bubble and dew points: the incipient phase is there just inside.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/Stability.h"
#include "engine/thermo/equilibrium/WilsonK.h"
#include "tests/engine_flash/FlashChecks.h"
#include "tests/engine_flash/ReferenceTable.h"

namespace {

using namespace zivare::thermo;
using namespace flashtest;

// Lowest tm any trial reaches from phase x: below zero the phase is unstable.
double lowestTangentPlaneDistance(const Mixture& mix, double T, double P, const FlashPhase& phase) {
  const std::size_t n = mix.size();
  equilibrium::FlashWorkspace ws(n);
  std::vector<double> d(n), w(n), lnK(n);
  equilibrium::tangentPlaneReference(mix, T, P, phase.x.data(), phase.root, d.data(), ws);
  equilibrium::wilsonLnK(mix, T, P, lnK.data());
  double lowest = 0;
  for (std::size_t t = 0; t < n + 2; ++t) {
    for (std::size_t i = 0; i < n; ++i) {
      if (phase.x[i] <= 0) {
        w[i] = 0;
      } else if (t < n) {
        w[i] = i == t ? 1 : 1e-3 * phase.x[i];
      } else {
        w[i] = phase.x[i] * std::exp((t == n ? 1 : -1) * std::fmin(lnK[i], 50.0));
      }
    }
    bool trivial = false;
    const double tm = equilibrium::stationaryPoint(mix, T, P, phase.x.data(), d.data(), w.data(), ws, trivial, true);
    if (!trivial) lowest = std::fmin(lowest, tm);
  }
  return lowest;
}

struct Grid {
  const char* label;
  const char* mixture;
  const char* eos;
  double tLow, tHigh, pLow, pHigh;  // K, Pa
  int nT, nP;
};

// The region next to the natural gas's critical point at the resolution where states
// failed to converge, and each feed over its working range.
const Grid kGrids[] = {
    {"ng10_PR78_critical", "ng10", "PR78", 220, 260, 7.5e6, 10.5e6, 41, 31},
    {"ng10_SRK_critical", "ng10", "SRK", 220, 260, 7.5e6, 10.5e6, 41, 31},
    {"ng10_PR78_wide", "ng10", "PR78", 150, 320, 1e5, 15e6, 18, 16},
    {"sour7_PR78", "sour7", "PR78", 180, 320, 1e5, 12e6, 29, 25},
    {"sour7_SRK", "sour7", "SRK", 180, 320, 1e5, 12e6, 29, 25},
    {"water_hc_PR78", "water-hc", "PR78", 280, 520, 1e5, 15e6, 13, 11},
    {"water_hc_SRK", "water-hc", "SRK", 280, 520, 1e5, 15e6, 13, 11},
};

class FlashTPGrid : public ::testing::TestWithParam<Grid> {};

TEST_P(FlashTPGrid, ConvergesToAStableSplitEverywhere) {
  const Grid& g = GetParam();
  const ReferenceFeed& rm = referenceFeed(g.mixture, g.eos);
  int failed = 0, unstable = 0;
  for (int iT = 0; iT < g.nT; ++iT)
    for (int iP = 0; iP < g.nP; ++iP) {
      const double T = g.tLow + iT * (g.tHigh - g.tLow) / (g.nT - 1);
      const double P = g.pLow + iP * (g.pHigh - g.pLow) / (g.nP - 1);
      const std::string where = std::string(g.label) + " T=" + std::to_string(T) + " K, P=" + std::to_string(P) + " Pa";
      const FlashSpec t{SpecType::Temperature, T}, p{SpecType::Pressure, P};
      FlashResult r;
      try {
        r = flash(*rm.mixture, rm.z, t, p);
      } catch (const ThermoError& e) {
        ++failed;
        ADD_FAILURE() << where << ": " << e.what();
        continue;
      }
      expectConsistent(*rm.mixture, rm.z, r, t, p, where);
      for (int k = 0; k < 3; ++k) {
        if (!r.phases[k].present) continue;
        const double tm = lowestTangentPlaneDistance(*rm.mixture, T, P, r.phases[k]);
        if (tm < -1e-8) {
          ++unstable;
          ADD_FAILURE() << where << ": phase " << k << " is unstable, tm = " << tm;
        }
      }
    }
  std::printf("grid %s: %d of %d states failed, %d unstable phases\n", g.label, failed, g.nT * g.nP, unstable);
}

INSTANTIATE_TEST_SUITE_P(Feeds, FlashTPGrid, ::testing::ValuesIn(kGrids),
                         [](const ::testing::TestParamInfo<Grid>& info) { return info.param.label; });

bool incipientPresent(const ReferenceFeed& rm, double T, double P, bool bubble) {
  const FlashResult r = flash(*rm.mixture, rm.z, {SpecType::Temperature, T}, {SpecType::Pressure, P});
  return bubble ? r.phases[0].present : r.phases[1].present && r.phases[0].present;
}

// Along isotherms through the bubble and dew points of the engine's own boundary solver:
// at a relative distance down to 1e-7 the T-P flash has the incipient phase on the side
// where it forms and not on the other. The natural gas's bubble point at 220 K lies 2 K
// from its critical point, where the test of stability has least to go on.
TEST(FlashTPBoundary, FindsTheIncipientPhaseRightUpToTheBoundary) {
  int lines = 0;
  for (const char* id : {"ng10", "sour7"})
    for (const char* eos : {"PR78", "SRK"}) {
      const ReferenceFeed& rm = referenceFeed(id, eos);
      for (double T = 150; T <= 300; T += 10)
        for (double vf : {0.0, 1.0}) {
          double Pb;
          try {
            Pb = flash(*rm.mixture, rm.z, {SpecType::Temperature, T}, {SpecType::VapourFraction, vf}).P;
          } catch (const ThermoError&) {
            continue;  // past the cricondentherm or the critical point
          }
          if (Pb < 1e3) continue;
          const bool bubble = vf == 0;
          // The side where the phase forms: below a bubble point, above a lower dew point.
          const bool lowSide = incipientPresent(rm, T, Pb * 0.99, bubble);
          if (lowSide == incipientPresent(rm, T, Pb * 1.01, bubble)) continue;
          ++lines;
          for (double eps : {1e-3, 1e-5, 1e-7}) {
            const std::string where = std::string(id) + "/" + eos + " T=" + std::to_string(T) +
                                      (bubble ? " bubble" : " dew") + " eps=" + std::to_string(eps);
            EXPECT_EQ(incipientPresent(rm, T, Pb * (1 - eps), bubble), lowSide) << where;
            EXPECT_EQ(incipientPresent(rm, T, Pb * (1 + eps), bubble), !lowSide) << where;
          }
        }
    }
  EXPECT_GT(lines, 20) << "too few boundaries found to test";
}

// Ethylbenzene in ethylene glycol: two liquids and no water. The split put its lighter
// liquid on the vapour root, as if it were a vapour, and never converged.
TEST(FlashTPRegression, TwoLiquidsWithoutWaterStayOnTheLiquidRoot) {
  const std::vector<const Component*> cs = {ComponentDatabase::instance().find(100414),
                                            ComponentDatabase::instance().find(107211)};
  const std::vector<double> z = {0.0366, 0.9634};
  for (const char* package : {"PR", "SRK"}) {
    const Mixture m(*PropertyPackage::find(package), cs);
    for (double T : {360.0, 380.0, 400.0}) {
      const FlashSpec t{SpecType::Temperature, T}, p{SpecType::Pressure, 3.8e5};
      const std::string where = std::string(package) + " T=" + std::to_string(T);
      try {
        const FlashResult r = flash(m, z, t, p);
        flashtest::expectConsistent(m, z, r, t, p, where);
        EXPECT_TRUE(r.phases[1].amount > 0 && r.phases[2].amount > 0) << where << ": two liquids";
      } catch (const ThermoError& e) {
        ADD_FAILURE() << where << ": " << e.what();
      }
    }
  }
}

}  // namespace
