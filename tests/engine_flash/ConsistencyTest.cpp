// Every flash answer agrees with the T-P flash at its own T and P: the same phases, amounts
// and compositions. States come from a Halton sequence over each reference mixture's range
// in both packages; from each T-P state the pairs P-H, P-S, T-H and, where it is two-phase,
// P-VF and T-VF are solved and their answers flashed again at T and P.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "tests/engine_flash/ReferenceTable.h"

namespace {

using namespace zivare::thermo;
using namespace flashtest;

struct Case {
  const char* mixture;
  const char* eos;
  double tLow, tHigh, pLow, pHigh;  // K, Pa
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.mixture << " " << c.eos; }

const Case kCases[] = {
    {"ng10", "PR78", 160, 400, 1e5, 1.5e7},       {"ng10", "SRK", 160, 400, 1e5, 1.5e7},
    {"sour7", "PR78", 160, 400, 1e5, 1.5e7},      {"sour7", "SRK", 160, 400, 1e5, 1.5e7},
    {"water-hc", "PR78", 280, 560, 1e4, 2e7},     {"water-hc", "SRK", 280, 560, 1e4, 2e7},
    {"condensate12", "PR78", 200, 550, 1e5, 2e7}, {"condensate12", "SRK", 200, 550, 1e5, 2e7},
    {"aromatics5", "PR78", 300, 600, 1e4, 6e6},   {"aromatics5", "SRK", 300, 600, 1e4, 6e6},
    {"alcohols", "PR78", 300, 560, 1e4, 1e7},     {"alcohols", "SRK", 300, 560, 1e4, 1e7},
};

double halton(int i, int base) {
  double f = 1, r = 0;
  for (; i > 0; i /= base) {
    f /= base;
    r += f * (i % base);
  }
  return r;
}

// Phases with an amount must match slot by slot, amounts and compositions to 1e-7.
bool sameAsTP(const FlashResult& r, const FlashResult& tp, std::string& why) {
  for (std::size_t k = 0; k < r.phases.size(); ++k) {
    const FlashPhase &a = r.phases[k], &b = tp.phases[k];
    const double amountA = a.present ? a.amount : 0, amountB = b.present ? b.amount : 0;
    if (std::fabs(amountA - amountB) > 1e-7) {
      why = "phase " + std::to_string(k) + " amount " + std::to_string(amountA) + " against " +
            std::to_string(amountB) + " from the T-P flash";
      return false;
    }
    if (amountA <= 1e-7 || amountB <= 1e-7) continue;
    for (std::size_t i = 0; i < a.x.size(); ++i)
      if (std::fabs(a.x[i] - b.x[i]) > 1e-7) {
        why = "phase " + std::to_string(k) + " mole fraction " + std::to_string(i) + " " + std::to_string(a.x[i]) +
              " against " + std::to_string(b.x[i]);
        return false;
      }
  }
  return true;
}

class Consistency : public ::testing::TestWithParam<Case> {};

TEST_P(Consistency, EveryAnswerIsItsOwnTPFlash) {
  const Case& c = GetParam();
  const ReferenceFeed& rm = referenceFeed(c.mixture, c.eos);
  int states = 0, answers = 0, wrong = 0, failed = 0;
  for (int i = 1; i <= 40; ++i) {
    const double T = c.tLow + halton(i, 2) * (c.tHigh - c.tLow);
    const double P = c.pLow * std::pow(c.pHigh / c.pLow, halton(i, 3));
    FlashResult tp;
    try {
      tp = flash(*rm.mixture, rm.z, {SpecType::Temperature, T}, {SpecType::Pressure, P});
    } catch (const ThermoError& e) {
      ADD_FAILURE() << c.mixture << " " << c.eos << " T-P at T=" << T << ", P=" << P << ": " << e.what();
      continue;
    }
    ++states;
    const double vf = tp.phases[0].amount;
    struct Pair {
      const char* name;
      FlashSpec a, b;
    };
    std::vector<Pair> pairs = {{"P-H", {SpecType::Pressure, P}, {SpecType::Enthalpy, tp.H}},
                               {"P-S", {SpecType::Pressure, P}, {SpecType::Entropy, tp.S}},
                               {"T-H", {SpecType::Temperature, T}, {SpecType::Enthalpy, tp.H}}};
    if (vf > 0 && vf < 1) {
      pairs.push_back({"P-VF", {SpecType::Pressure, P}, {SpecType::VapourFraction, vf}});
      pairs.push_back({"T-VF", {SpecType::Temperature, T}, {SpecType::VapourFraction, vf}});
    }
    for (const Pair& p : pairs) {
      const std::string where = std::string(c.mixture) + " " + c.eos + " " + p.name + " from T=" + std::to_string(T) +
                                " K, P=" + std::to_string(P) + " Pa";
      try {
        const FlashResult r = flash(*rm.mixture, rm.z, p.a, p.b);
        ++answers;
        const FlashResult again = flash(*rm.mixture, rm.z, {SpecType::Temperature, r.T}, {SpecType::Pressure, r.P});
        std::string why;
        if (!sameAsTP(r, again, why)) {
          ++wrong;
          ADD_FAILURE() << where << ": the answer at T=" << r.T << ", P=" << r.P
                        << " is not its own T-P flash: " << why;
        }
      } catch (const ThermoError& e) {
        ++failed;
        ADD_FAILURE() << where << ": " << e.what();
      }
    }
  }
  std::printf("consistency %s %s: %d states, %d answers re-flashed, %d wrong, %d failed\n", c.mixture, c.eos, states,
              answers, wrong, failed);
}

// The database's components of these names, in this order (fewer where a name is not there).
std::vector<const Component*> componentsNamed(std::initializer_list<const char*> names) {
  std::vector<const Component*> cs;
  for (const char* name : names)
    for (const Component& c : ComponentDatabase::instance().components())
      if (c.name == name) cs.push_back(&c);
  return cs;
}

// A T-H search whose splits were each started from the one before converged on two phases
// that a flash from scratch at the same T and P does not give (vapour fraction 0.95 against
// 0.38): the answer was not the equilibrium.
TEST(ConsistencyRegression, AWarmStartedSplitIsTestedBeforeItIsAnswered) {
  const std::vector<double> z = {0.319376, 0.692817, 0.139032, 0.864283, 0.811889};
  const std::vector<const Component*> cs = componentsNamed(
      {"ammonia", "isopentane", "ethylene glycol", "n-butane", "carbon monoxide"});
  ASSERT_EQ(cs.size(), 5u);
  const Mixture m(*PropertyPackage::find("SRK"), cs);
  const FlashSpec t{SpecType::Temperature, 383.24};
  const FlashResult tp = flash(m, z, t, {SpecType::Pressure, 4.82236e6});
  const FlashResult th = flash(m, z, t, {SpecType::Enthalpy, tp.H});
  const FlashResult again = flash(m, z, {SpecType::Temperature, th.T}, {SpecType::Pressure, th.P});
  std::string why;
  EXPECT_TRUE(sameAsTP(th, again, why)) << "T-H answer at P=" << th.P << ": " << why;
}

// T-H of the sour gas's liquid at 160 K: its H barely depends on P and the search from
// 1e5 Pa stalled 2.6 kJ/mol away; started inside the first step over which H crosses the
// target it is answered, and the answer is its own T-P flash.
TEST(ConsistencyRegression, TheTHOfALiquidIsFoundFromTheFirstCrossing) {
  const ReferenceFeed& rm = referenceFeed("sour7", "PR78");
  const FlashSpec t{SpecType::Temperature, 160.37};
  const FlashResult tp = flash(*rm.mixture, rm.z, t, {SpecType::Pressure, 1.58992e6});
  try {
    const FlashResult th = flash(*rm.mixture, rm.z, t, {SpecType::Enthalpy, tp.H});
    const FlashResult again = flash(*rm.mixture, rm.z, {SpecType::Temperature, th.T}, {SpecType::Pressure, th.P});
    std::string why;
    EXPECT_TRUE(sameAsTP(th, again, why)) << why;
    EXPECT_NEAR(th.H, tp.H, 1e-9 * std::fabs(tp.H));
  } catch (const ThermoError& e) {
    ADD_FAILURE() << e.what();
  }
}

// T-H of a liquid just above its bubble point: at fixed T its H falls with P across the
// two-phase region to the bubble point and rises slowly beyond it, so an H a little above the
// bubble point's is met twice. The search stepped between a two-phase state below the target
// and a liquid past the minimum for ever; it answers the low-pressure branch, a two-phase
// state below the bubble point, which is its own T-P flash.
TEST(ConsistencyRegression, TheTHJustAboveABubblePointIsAnsweredOnTheLowPressureBranch) {
  const std::vector<const Component*> cs = componentsNamed({"ethane", "n-heptane"});
  ASSERT_EQ(cs.size(), 2u);
  const std::vector<double> z = {0.6, 0.4};
  for (const char* eos : {"PR", "SRK"}) {
    const Mixture m(*PropertyPackage::find(eos), cs);
    for (double T : {222.4, 240.0, 260.0, 280.0}) {
      const FlashSpec t{SpecType::Temperature, T};
      const double bubble = flash(m, z, t, {SpecType::VapourFraction, 0}).P;
      for (double above : {1.02, 1.1, 1.25}) {
        const FlashResult liquid = flash(m, z, t, {SpecType::Pressure, bubble * above});
        const std::string where = std::string(eos) + " T=" + std::to_string(T) + " K, H of the liquid at " +
                                  std::to_string(above) + " times the bubble pressure";
        try {
          const FlashResult th = flash(m, z, t, {SpecType::Enthalpy, liquid.H});
          const FlashResult again = flash(m, z, t, {SpecType::Pressure, th.P});
          std::string why;
          EXPECT_TRUE(sameAsTP(th, again, why)) << where << ": " << why;
          EXPECT_LT(th.P, bubble) << where;
          EXPECT_NEAR(again.H, liquid.H, 1e-9 * std::fabs(liquid.H)) << where;
        } catch (const ThermoError& e) {
          ADD_FAILURE() << where << ": " << e.what();
        }
      }
    }
  }
}

// T-VF a little below the bubble point of a mixture next to its critical point: Wilson's
// start lay above the region, in the one phase there, which reads as a vapour; the search
// climbed to the highest pressure and reported the vapour fraction out of reach. Started
// again inside the region it finds the split, and one phase beyond it counts as past the
// boundary whatever its label.
TEST(ConsistencyRegression, TheTVFNextToACriticalPointIsFound) {
  const std::vector<const Component*> cs = componentsNamed({"ethane", "n-heptane"});
  ASSERT_EQ(cs.size(), 2u);
  const std::vector<double> z = {0.6, 0.4};
  for (const char* eos : {"PR", "SRK"}) {
    const Mixture m(*PropertyPackage::find(eos), cs);
    for (double T : {430.0, 445.0, 460.0}) {
      const FlashSpec t{SpecType::Temperature, T};
      for (double P : {6.5e6, 7e6, 7.25e6}) {
        const FlashResult tp = flash(m, z, t, {SpecType::Pressure, P});
        if (!tp.phases[0].present || !(tp.phases[0].amount > 0 && tp.phases[0].amount < 1)) continue;
        const std::string where = std::string(eos) + " T=" + std::to_string(T) +
                                  " K, vapour fraction at P=" + std::to_string(P) + " Pa";
        try {
          const FlashResult tvf = flash(m, z, t, {SpecType::VapourFraction, tp.phases[0].amount});
          const FlashResult again = flash(m, z, t, {SpecType::Pressure, tvf.P});
          std::string why;
          EXPECT_TRUE(sameAsTP(tvf, again, why)) << where << ": " << why;
          EXPECT_NEAR(tvf.P, P, 1e-6 * P) << where;
        } catch (const ThermoError& e) {
          ADD_FAILURE() << where << ": " << e.what();
        }
      }
    }
  }
}

// The alcohols' T-P flash at the answer of a T-H search (304.44 K, 14.24 kPa: a vapour of
// 3e-4 beside two liquids) was refused as not converged at one P in a few hundred: Newton's
// three-phase steps near the answer promise a change of G below the rounding of G itself,
// and the line search refused each as a rise. Every P of a fine scan around it is answered.
TEST(ConsistencyRegression, AThreePhaseSplitNearItsAnswerIsNotRefusedForRoundingOfG) {
  const ReferenceFeed& rm = referenceFeed("alcohols", "PR78");
  const double T = 304.44, P0 = 14239.968917508453;
  int refused = 0;
  for (int k = -200; k <= 200; ++k) {
    const double P = P0 * (1 + k * 1e-7);
    try {
      flash(*rm.mixture, rm.z, {SpecType::Temperature, T}, {SpecType::Pressure, P});
    } catch (const ThermoError& e) {
      if (++refused <= 3) ADD_FAILURE() << "P=" << P << ": " << e.what();
    }
  }
  EXPECT_EQ(refused, 0);
}

INSTANTIATE_TEST_SUITE_P(Mixtures, Consistency, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return testNameOf(info.param.mixture, info.param.eos);
                         });

}  // namespace
