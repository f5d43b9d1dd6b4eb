// The direct critical-point calculation against the envelope tracer's critical point, for
// binaries of the database and the reference mixtures in both packages: the two share only
// the model, so their agreement to 1e-6 checks both. At the answer both criteria vanish, and
// the answer is a point of the envelope: the tracer's points pass by it.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/thermo/equilibrium/CriticalPoint.h"
#include "engine/thermo/equilibrium/EnvelopeTrace.h"
#include "tests/engine_flash/ReferenceTable.h"

namespace {

using namespace zivare::thermo;
using namespace zivare::thermo::equilibrium;

struct Feed {
  const char* name;
  const char* package;  // "PR" or "SRK"
  std::vector<long> cas;
  std::vector<double> z;  // empty: the reference mixture `name`
};
void PrintTo(const Feed& f, std::ostream* os) { *os << f.name << " " << f.package; }

const Feed kFeeds[] = {
    {"methane_ethane", "PR", {74828, 74840}, {0.6, 0.4}},
    {"methane_ethane", "SRK", {74828, 74840}, {0.3, 0.7}},
    {"methane_propane", "PR", {74828, 74986}, {0.5, 0.5}},
    {"methane_propane", "SRK", {74828, 74986}, {0.7, 0.3}},
    {"ethane_nbutane", "PR", {74840, 106978}, {0.5, 0.5}},
    {"ethane_nbutane", "SRK", {74840, 106978}, {0.8, 0.2}},
    {"co2_ethane", "PR", {124389, 74840}, {0.4, 0.6}},
    {"co2_propane", "SRK", {124389, 74986}, {0.5, 0.5}},
    {"ng10", "PR", {}, {}},
    {"ng10", "SRK", {}, {}},
    // The examples' retrograde condensate and CO2-rich gas.
    {"retrograde_condensate",
     "PR",
     {74828, 74840, 74986, 106978, 109660, 110543, 124185},
     {0.75, 0.08, 0.05, 0.04, 0.03, 0.02, 0.03}},
    {"co2_rich_gas", "PR", {124389, 74828, 7727379, 74840}, {0.85, 0.10, 0.03, 0.02}},
    // Near its azeotrope's composition: every K passes through 1 at the azeotrope as well.
    {"co2_ethane_azeotropic", "SRK", {124389, 74840}, {0.7, 0.3}},
};

struct Built {
  std::unique_ptr<Mixture> own;
  const Mixture* mixture = nullptr;
  std::vector<double> z;
};
const Built& build(const Feed& f) {
  static std::map<std::string, Built> cache;
  const std::string key = std::string(f.name) + "/" + f.package;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  Built b;
  if (f.cas.empty()) {
    const flashtest::ReferenceFeed& rm = flashtest::referenceFeed(f.name,
                                                                  std::string(f.package) == "PR" ? "PR78" : "SRK");
    b.mixture = rm.mixture.get();
    b.z = rm.z;
  } else {
    std::vector<const Component*> components;
    for (long c : f.cas) components.push_back(ComponentDatabase::instance().find(c));
    b.own = std::make_unique<Mixture>(*PropertyPackage::find(f.package), components);
    b.mixture = b.own.get();
    b.z = f.z;
  }
  return cache.emplace(key, std::move(b)).first->second;
}

class CriticalPointTest : public ::testing::TestWithParam<Feed> {};

TEST_P(CriticalPointTest, DirectCalculationMeetsTheTracersCriticalPoint) {
  const Built& b = build(GetParam());
  const CriticalPointResult direct = criticalPoint(*b.mixture, b.z);
  ASSERT_TRUE(direct.found) << direct.message;
  ASSERT_TRUE(std::isfinite(direct.T) && std::isfinite(direct.P));
  // Both criteria vanish at the answer, and not at a point beside it.
  EXPECT_LT(std::fabs(direct.eigenvalue), 1e-8);
  EXPECT_LT(std::fabs(direct.cubic), 1e-6);
  double lambda, cubic;
  ASSERT_TRUE(criticalCriteria(*b.mixture, b.z, direct.T * 1.01, direct.P, lambda, cubic));
  EXPECT_GT(std::fabs(lambda), 1e-4);

  for (double beta : {1.0, 0.0}) {
    EnvelopeTrace t;
    ASSERT_TRUE(traceEnvelope(*b.mixture, b.z, beta, {}, t)) << t.endReason;
    ASSERT_TRUE(t.critical.found) << "beta " << beta << ": " << t.endReason;
    // The trace's own extrapolation, not its fallback to the direct calculation: else the
    // comparison below would compare the direct calculation with itself.
    EXPECT_FALSE(t.critical.fromDirectCalculation) << "beta " << beta;
    EXPECT_NEAR(t.critical.T, direct.T, 1e-6 * direct.T) << "beta " << beta;
    EXPECT_NEAR(t.critical.P, direct.P, 1e-6 * direct.P) << "beta " << beta;
  }
}

// Where every K passes through 1 with the phases apart (an azeotrope), the trace passes it
// on the same phase: no critical point is reported there, and the one it reports is the
// direct calculation's.
TEST(CriticalPointAzeotrope, AzeotropeIsNotTakenForTheCriticalPoint) {
  const Built& b = build({"co2_ethane_azeotropic", "SRK", {124389, 74840}, {0.7, 0.3}});
  const CriticalPointResult direct = criticalPoint(*b.mixture, b.z);
  ASSERT_TRUE(direct.found) << direct.message;
  for (double beta : {1.0, 0.0, 0.5}) {
    EnvelopeTrace t;
    ASSERT_TRUE(traceEnvelope(*b.mixture, b.z, beta, {}, t)) << t.endReason;
    // Round the critical point and down the other side (to where solid carbon dioxide is likely).
    EXPECT_TRUE(t.backToStartPressure || t.solidLimit) << "beta " << beta << ": " << t.endReason;
    ASSERT_FALSE(t.azeotropes.empty()) << "beta " << beta;
    for (const EnvelopeSpecialPoint& a : t.azeotropes) EXPECT_LT(a.T, direct.T - 50) << "beta " << beta;
    ASSERT_TRUE(t.critical.found) << "beta " << beta;
    EXPECT_NEAR(t.critical.T, direct.T, 1e-6 * direct.T) << "beta " << beta;
    EXPECT_NEAR(t.critical.P, direct.P, 1e-6 * direct.P) << "beta " << beta;
    // One phase stays the vapour from the start to the critical point, the other after it.
    int changes = 0;
    for (std::size_t i = 1; i < t.points.size(); ++i) changes += t.points[i].yIsVapour != t.points[i - 1].yIsVapour;
    EXPECT_EQ(changes, 1) << "beta " << beta;
  }
}

INSTANTIATE_TEST_SUITE_P(Feeds, CriticalPointTest, ::testing::ValuesIn(kFeeds),
                         [](const ::testing::TestParamInfo<Feed>& i) {
                           return std::string(i.param.name) + "_" + i.param.package;
                         });

}  // namespace
