// The phase-envelope tracer on the reference mixtures in both packages: every traced point
// is a boundary (fugacities equal, single phase just beside it), the cricondenbar and the
// cricondentherm are the envelope's highest P and T (two phases just below, one just above),
// and the curve is one whatever vapour fraction, 0 or 1, it starts from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>

#include "engine/thermo/equilibrium/EnvelopeTrace.h"
#include "tests/engine_flash/ReferenceTable.h"

namespace {

using namespace zivare::thermo;
using namespace zivare::thermo::equilibrium;
using namespace flashtest;

using Case = MixtureCase;

const Case kCases[] = {{"ng10", "PR78"},       {"ng10", "SRK"},          {"sour7", "PR78"},
                       {"sour7", "SRK"},       {"condensate12", "PR78"}, {"condensate12", "SRK"},
                       {"aromatics5", "PR78"}, {"aromatics5", "SRK"}};

// Vapour fraction of the T-P flash, 0 or 1 for a single phase.
double vapourFraction(const ReferenceFeed& rm, double T, double P) {
  const FlashResult r = flash(*rm.mixture, rm.z, {SpecType::Temperature, T}, {SpecType::Pressure, P});
  return r.phases[0].amount;
}
bool singlePhase(double vf) { return vf == 0 || vf == 1; }

class EnvelopeTraceTest : public ::testing::TestWithParam<Case> {};

TEST_P(EnvelopeTraceTest, EveryPointIsABoundaryWithSinglePhaseBesideIt) {
  const ReferenceFeed& rm = referenceFeed(GetParam().mixture, GetParam().eos);
  EnvelopeTrace t;
  ASSERT_TRUE(traceEnvelope(*rm.mixture, rm.z, 1, {}, t)) << t.endReason;
  ASSERT_GT(t.points.size(), 20u) << t.endReason;
  int wrong = 0;
  for (const EnvelopePoint& p : t.points) {
    EXPECT_LT(p.residual, 1e-9) << "T " << p.T << " P " << p.P;
    double largest = 0;
    for (std::size_t i = 0; i < p.x.size(); ++i) largest = std::max(largest, std::fabs(std::log(p.y[i] / p.x[i])));
    EXPECT_GT(largest, 1e-4) << "trivial solution at T " << p.T << " P " << p.P;
    // Across the curve, in P at fixed T or in T at fixed P, one side has a single phase.
    const double d = 1e-6;
    const bool besideInP = singlePhase(vapourFraction(rm, p.T, p.P * (1 + d))) ||
                           singlePhase(vapourFraction(rm, p.T, p.P * (1 - d)));
    const bool besideInT = singlePhase(vapourFraction(rm, p.T * (1 + d), p.P)) ||
                           singlePhase(vapourFraction(rm, p.T * (1 - d), p.P));
    if (!besideInP && !besideInT) {
      ++wrong;
      ADD_FAILURE() << "two phases on both sides of T " << p.T << " P " << p.P;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_P(EnvelopeTraceTest, CricondenbarAndCricondenthermBoundTheTwoPhaseRegion) {
  const ReferenceFeed& rm = referenceFeed(GetParam().mixture, GetParam().eos);
  EnvelopeTrace t;
  ASSERT_TRUE(traceEnvelope(*rm.mixture, rm.z, 1, {}, t)) << t.endReason;
  double pMax = 0, tMax = 0;
  for (const EnvelopePoint& p : t.points) {
    pMax = std::max(pMax, p.P);
    tMax = std::max(tMax, p.T);
  }
  if (!t.cricondentherm.found) {
    // A cricondentherm within the step over the critical point is not refined: the highest
    // traced T must then lie at the critical point.
    ASSERT_TRUE(t.critical.found) << t.endReason;
    EXPECT_NEAR(tMax, t.critical.T, 1e-3 * tMax);
    return;
  }
  EXPECT_GE(t.cricondentherm.T, tMax * (1 - 1e-12));
  // The T-P flashes: two phases just below the cricondentherm's T, one phase just above at
  // every pressure of a scan around it.
  EXPECT_FALSE(singlePhase(vapourFraction(rm, t.cricondentherm.T * (1 - 1e-4), t.cricondentherm.P)));
  for (double f = 0.8; f <= 1.2; f += 0.05)
    EXPECT_TRUE(singlePhase(vapourFraction(rm, t.cricondentherm.T * (1 + 1e-4), t.cricondentherm.P * f)))
        << "two phases above the cricondentherm at P " << t.cricondentherm.P * f;
  if (t.cricondenbar.found) {
    EXPECT_GE(t.cricondenbar.P, pMax * (1 - 1e-12));
    EXPECT_FALSE(singlePhase(vapourFraction(rm, t.cricondenbar.T, t.cricondenbar.P * (1 - 1e-4))));
    for (double f = 0.9; f <= 1.1; f += 0.02)
      EXPECT_TRUE(singlePhase(vapourFraction(rm, t.cricondenbar.T * f, t.cricondenbar.P * (1 + 1e-4))))
          << "two phases above the cricondenbar at T " << t.cricondenbar.T * f;
  }
}

TEST_P(EnvelopeTraceTest, BubbleAndDewStartsTraceOneCurveThroughOneCriticalPoint) {
  const ReferenceFeed& rm = referenceFeed(GetParam().mixture, GetParam().eos);
  EnvelopeTrace dew, bubble;
  ASSERT_TRUE(traceEnvelope(*rm.mixture, rm.z, 1, {}, dew)) << dew.endReason;
  ASSERT_TRUE(traceEnvelope(*rm.mixture, rm.z, 0, {}, bubble)) << bubble.endReason;
  EXPECT_EQ(dew.critical.found, bubble.critical.found);
  if (dew.critical.found && bubble.critical.found) {
    EXPECT_NEAR(dew.critical.T, bubble.critical.T, 1e-4 * dew.critical.T);
    EXPECT_NEAR(dew.critical.P, bubble.critical.P, 1e-4 * dew.critical.P);
  }
  // Every point carries its vapour fraction: 1 on the dew branch, 0 past the critical point.
  for (const EnvelopePoint& p : dew.points) EXPECT_TRUE(p.vapourFraction == 0 || p.vapourFraction == 1);
}

INSTANTIATE_TEST_SUITE_P(ReferenceMixtures, EnvelopeTraceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return testNameOf(i.param.mixture, i.param.eos);
                         });

}  // namespace
