// The tracer's cricondenbar and cricondentherm against T-P flashes alone: a 60 x 40 grid over
// the traced envelope finds the highest split pressure and temperature to a cell, bisection of
// the boundary in the columns (rows) beside the best cell refines them, and the traced points
// must agree to 0.5 %. The reference mixtures and the examples' condensate and CO2-rich gas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

#include "engine/thermo/equilibrium/EnvelopeTrace.h"
#include "tests/engine_flash/ReferenceTable.h"

namespace {

using namespace zivare::thermo;
using namespace zivare::thermo::equilibrium;
using namespace flashtest;

using Case = MixtureCase;
const Case kCases[] = {{"ng10", "PR78"}, {"ng10", "SRK"}, {"condensate12", "SRK"}, {"sour7", "PR78"}, {"sour7", "SRK"}};

constexpr int kColumns = 60, kRows = 40, kRefine = 6, kBisections = 24;

// A feed given by its components, for the example cases beside the reference mixtures.
struct Feed {
  const char* name;
  std::vector<long> cas;
  std::vector<double> z;
};
void PrintTo(const Feed& f, std::ostream* os) { *os << f.name; }
const Feed kExamples[] = {
    {"retrograde_condensate",
     {74828, 74840, 74986, 106978, 109660, 110543, 124185},
     {0.75, 0.08, 0.05, 0.04, 0.03, 0.02, 0.03}},
    {"co2_rich_gas", {124389, 74828, 7727379, 74840}, {0.85, 0.10, 0.03, 0.02}},
};

struct ScanFeed {
  const Mixture* mixture;
  std::vector<double> z;
};

// Whether the T-P flash splits the feed (two phases or more with an amount).
bool splits(const ScanFeed& rm, double T, double P) {
  const FlashResult r = flash(*rm.mixture, rm.z, {SpecType::Temperature, T}, {SpecType::Pressure, P});
  int present = 0;
  for (const FlashPhase& p : r.phases) present += p.amount > 0 ? 1 : 0;
  return present >= 2;
}

// The split/single boundary between a split state at `lo` and a single phase at `hi` of the
// variable the lambda varies.
template <class Split>
double boundary(double lo, double hi, Split split) {
  for (int i = 0; i < kBisections; ++i) {
    const double mid = 0.5 * (lo + hi);
    (split(mid) ? lo : hi) = mid;
  }
  return lo;
}

void expectScanMeetsTheTrace(const ScanFeed& rm) {
  EnvelopeTrace t;
  ASSERT_TRUE(traceEnvelope(*rm.mixture, rm.z, 1, {}, t)) << t.endReason;
  ASSERT_TRUE(t.cricondenbar.found && t.cricondentherm.found) << t.endReason;
  double tLo = 1e300, tHi = 0, pHi = 0;
  for (const EnvelopePoint& p : t.points) {
    tLo = std::min(tLo, p.T);
    tHi = std::max(tHi, p.T);
    pHi = std::max(pHi, p.P);
  }
  const double T0 = tLo, T1 = tHi * 1.05, P0 = 1e5, P1 = pHi * 1.05;
  const double dT = (T1 - T0) / (kColumns - 1), dP = (P1 - P0) / (kRows - 1);
  bool split[kColumns][kRows];
  int topRow = -1, topColumn = -1, rightColumn = -1, rightRow = -1;
  for (int c = 0; c < kColumns; ++c)
    for (int r = 0; r < kRows; ++r) {
      split[c][r] = splits(rm, T0 + c * dT, P0 + r * dP);
      if (split[c][r] && r > topRow) topRow = r, topColumn = c;
      if (split[c][r] && c > rightColumn) rightColumn = c, rightRow = r;
    }
  ASSERT_GE(topRow, 0) << "no split on the grid";
  ASSERT_LT(topRow, kRows - 1);
  ASSERT_LT(rightColumn, kColumns - 1);
  // Highest split pressure: the boundary up each column near the best cell, from its highest
  // split cell.
  double pMax = 0, tMax = 0;
  for (int c = std::max(0, topColumn - kRefine); c <= std::min(kColumns - 1, topColumn + kRefine); ++c) {
    int r = kRows - 1;
    while (r >= 0 && !split[c][r]) --r;
    if (r < 0) continue;
    const double T = T0 + c * dT;
    pMax = std::max(pMax, boundary(P0 + r * dP, P0 + (r + 1) * dP, [&](double P) { return splits(rm, T, P); }));
  }
  for (int r = std::max(0, rightRow - kRefine); r <= std::min(kRows - 1, rightRow + kRefine); ++r) {
    int c = kColumns - 1;
    while (c >= 0 && !split[c][r]) --c;
    if (c < 0) continue;
    const double P = P0 + r * dP;
    tMax = std::max(tMax, boundary(T0 + c * dT, T0 + (c + 1) * dT, [&](double T) { return splits(rm, T, P); }));
  }
  // The scan's columns miss the exact T of the cricondenbar by up to half a cell: the
  // boundary there is lower by the curvature times dT^2, well inside the tolerance.
  EXPECT_NEAR(pMax, t.cricondenbar.P, 5e-3 * t.cricondenbar.P) << "cricondenbar at T " << t.cricondenbar.T;
  EXPECT_NEAR(tMax, t.cricondentherm.T, 5e-3 * t.cricondentherm.T) << "cricondentherm at P " << t.cricondentherm.P;
  EXPECT_LE(pMax, t.cricondenbar.P * (1 + 1e-6));
  EXPECT_LE(tMax, t.cricondentherm.T * (1 + 1e-6));
}

class EnvelopeScanTest : public ::testing::TestWithParam<Case> {};

TEST_P(EnvelopeScanTest, CricondenbarAndCricondenthermMatchTheHighestSplitOfATPScan) {
  const ReferenceFeed& rm = referenceFeed(GetParam().mixture, GetParam().eos);
  expectScanMeetsTheTrace({rm.mixture.get(), rm.z});
}

class EnvelopeExampleScanTest : public ::testing::TestWithParam<Feed> {};

TEST_P(EnvelopeExampleScanTest, CricondenbarAndCricondenthermMatchTheHighestSplitOfATPScan) {
  std::vector<const Component*> components;
  for (long c : GetParam().cas) components.push_back(ComponentDatabase::instance().find(c));
  const Mixture mixture(*PropertyPackage::find("PR"), components);
  expectScanMeetsTheTrace({&mixture, GetParam().z});
}

INSTANTIATE_TEST_SUITE_P(Examples, EnvelopeExampleScanTest, ::testing::ValuesIn(kExamples),
                         [](const ::testing::TestParamInfo<Feed>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(ReferenceMixtures, EnvelopeScanTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                           return testNameOf(i.param.mixture, i.param.eos);
                         });

}  // namespace
