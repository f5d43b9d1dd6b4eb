// Values and temperature derivatives through KOVAX_TAVBRE equal the engine's own answers
// to the last bit, 1000 times them for IDs 3 to 6.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/com/ZivAreControl.h"
#include "tests/properties/Bits.h"
#include "tests/properties/EngineValues.h"
#include "tests/properties/PropertyHost.h"

namespace kovax::test {
namespace {

// Host components 1..6 of the fixture, in the engine environment's order.
const std::vector<std::string> kHostList = {"nitrogen", "methane", "ethane", "propane", "n-butane", "carbon dioxide"};

std::vector<long> casNumbersOf(const std::vector<int32_t>& hostNumbers) {
  std::vector<long> out;
  for (int32_t k : hostNumbers) out.push_back(casNumberOf(kHostList[static_cast<std::size_t>(k - 1)]));
  return out;
}

std::vector<long> allCasNumbers() { return casNumbersOf({1, 2, 3, 4, 5, 6}); }

double hostScale(int32_t id) { return id >= 3 && id <= 6 ? 1000.0 : 1.0; }

struct ValueCase {
  const char* label;
  int32_t id;
  int32_t phase;
  std::vector<int32_t> list;
  double T, P;
  std::vector<double> x, x2;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.label; }

class TavbreValues : public PropertyTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(TavbreValues, EqualTheEngineToTheLastBit) {
  const ValueCase& c = GetParam();
  startLink();
  TavbreRequest r;
  r.propertyId = c.id;
  r.phase = c.phase;
  r.list = c.list;
  r.T = c.T;
  r.P = c.P;
  r.x = c.x;
  r.x2 = c.x2;
  r.mode = 3;
  const CallOutcome out = tavbre(r);
  ASSERT_EQ(out.status, 0) << ::testing::PrintToString(out.transcript);
  EXPECT_TRUE(out.transcript.empty()) << ::testing::PrintToString(out.transcript);

  const std::size_t n = c.list.size();
  if (n == 1) {
    // One component: the environment's calculator, addressed by its position.
    const EngineValues engine("PR", allCasNumbers());
    const auto e = engine.pure(c.id, c.phase, c.T, c.P, static_cast<std::size_t>(c.list[0] - 1));
    EXPECT_TRUE(sameBits(out.value[0], e.value * hostScale(c.id)));
    EXPECT_TRUE(sameBits(out.derivative[0], e.dT * hostScale(c.id)));
    EXPECT_EQ(ZivAreControl_CallCount("CalcPure"), 1);
    EXPECT_EQ(ZivAreControl_CallCount("CalcPure_dT"), 1);
  } else if (c.id == 1 || c.id == 9 || c.id == 22) {
    const EngineValues engine("PR", casNumbersOf(c.list));
    std::vector<double> values, derivatives;
    engine.component(c.id, c.phase, c.T, c.P, c.x, values, derivatives);
    for (std::size_t i = 0; i < n; ++i) {
      EXPECT_TRUE(sameBits(out.value[i], values[i])) << "component " << i;
      EXPECT_TRUE(sameBits(out.derivative[i], derivatives[i])) << "component " << i;
    }
    EXPECT_EQ(ZivAreControl_CallCount("CalcComponent"), 1);
    EXPECT_EQ(ZivAreControl_CallCount("CalcComponent_dT"), 1);
  } else if (c.id == 10) {
    const EngineValues engine("PR", casNumbersOf(c.list));
    const auto e = engine.interPhase(c.id, c.phase, c.T, c.P, c.x, c.x2);
    EXPECT_TRUE(sameBits(out.value[0], e.value));
    EXPECT_TRUE(sameBits(out.derivative[0], e.dT));
    EXPECT_EQ(ZivAreControl_CallCount("CalcInterPhase"), 1);
    EXPECT_EQ(ZivAreControl_CallCount("CalcInterPhase_dT"), 1);
  } else {
    const EngineValues engine("PR", casNumbersOf(c.list));
    const auto e = engine.mixture(c.id, c.phase, c.T, c.P, c.x);
    EXPECT_TRUE(sameBits(out.value[0], e.value * hostScale(c.id)));
    EXPECT_TRUE(sameBits(out.derivative[0], e.dT * hostScale(c.id)));
    EXPECT_EQ(ZivAreControl_CallCount("CalcMixture"), 1);
    EXPECT_EQ(ZivAreControl_CallCount("CalcMixture_dT"), 1);
  }
  // Nothing past the results is written.
  EXPECT_EQ(out.value[std::max<std::size_t>(n, 1)], kUntouched);
  EXPECT_EQ(out.derivative[std::max<std::size_t>(n, 1)], kUntouched);
}

const std::vector<int32_t> kAll = {1, 2, 3, 4, 5, 6};
const std::vector<double> kGas = {0.02, 0.80, 0.08, 0.05, 0.03, 0.02};

INSTANTIATE_TEST_SUITE_P(Cases, TavbreValues,
                         ::testing::Values(
                             // Mixture IDs on the environment's full component list (its own calculator).
                             ValueCase{"enthalpy_gas", 3, 0, kAll, 300.0, 5.0e6, kGas, {}},
                             ValueCase{"gibbs_gas", 4, 0, kAll, 300.0, 5.0e6, kGas, {}},
                             ValueCase{"entropy_gas", 5, 0, kAll, 300.0, 5.0e6, kGas, {}},
                             ValueCase{"volume_gas", 6, 0, kAll, 300.0, 5.0e6, kGas, {}},
                             ValueCase{"compressibility_gas", 7, 0, kAll, 300.0, 5.0e6, kGas, {}},
                             ValueCase{"speed_of_sound_gas", 8, 0, kAll, 300.0, 5.0e6, kGas, {}},
                             // A list in another order than the environment's, and a liquid phase: the phase
                             // reaches the engine unchanged.
                             ValueCase{"enthalpy_liquid_reordered", 3, 1, {5, 4, 2}, 250.0, 2.0e6, {0.5, 0.4, 0.1}, {}},
                             ValueCase{"enthalpy_vapour_reordered", 3, 0, {5, 4, 2}, 250.0, 2.0e6, {0.5, 0.4, 0.1}, {}},
                             ValueCase{"volume_liquid_pair", 6, 1, {4, 3}, 230.0, 1.0e6, {0.7, 0.3}, {}},
                             // Fractions that do not add up to 1 go to the engine as they are.
                             ValueCase{"enthalpy_unnormalised", 3, 0, {2, 3}, 320.0, 1.0e6, {0.3, 0.3}, {}},
                             ValueCase{"compressibility_sum_above_one", 7, 0, {2, 3}, 320.0, 1.0e6, {1.2, 0.9}, {}},
                             // Per-component IDs: one value per component, list order.
                             ValueCase{"fugacity_coefficient", 1, 0, {2, 3, 4}, 280.0, 3.0e6, {0.7, 0.2, 0.1}, {}},
                             ValueCase{"ln_fugacity_coefficient_liquid", 9, 1, {4, 5}, 260.0, 1.0e6, {0.4, 0.6}, {}},
                             ValueCase{"fugacity", 22, 0, {6, 1, 2}, 300.0, 2.0e6, {0.1, 0.1, 0.8}, {}},
                             // Between two compositions.
                             ValueCase{"tangent_plane_distance", 10, 1, {2, 4}, 220.0, 2.0e6, {0.3, 0.7}, {0.9, 0.1}},
                             // One component: every ID goes to the pure operations, 2 and 37 included.
                             ValueCase{"pure_vapour_pressure", 2, 0, {4}, 300.0, 1.0e6, {1.0}, {}},
                             ValueCase{"pure_enthalpy_liquid", 3, 1, {4}, 250.0, 2.0e6, {1.0}, {}},
                             ValueCase{"pure_entropy", 5, 0, {2}, 300.0, 1.0e6, {1.0}, {}},
                             ValueCase{"pure_heat_capacity", 11, 0, {3}, 350.0, 1.0e6, {1.0}, {}},
                             ValueCase{"pure_fugacity", 22, 0, {6}, 320.0, 4.0e6, {1.0}, {}},
                             ValueCase{"pure_ideal_gas_enthalpy", 37, 0, {5}, 400.0, 1.0e5, {1.0}, {}}),
                         [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.label); });

// Argument 4 does not enter the calculation; the name is read up to its first blank.
TEST_F(PropertyTest, FlagAndTextAfterTheFirstBlankChangeNothing) {
  startLink();
  TavbreRequest r;
  r.propertyId = 5;
  r.list = {2, 3};
  r.x = {0.6, 0.4};
  const CallOutcome plain = tavbre(r);
  r.flag = 77;
  r.name = "PR  SRK";
  const CallOutcome other = tavbre(r);
  ASSERT_EQ(plain.status, 0);
  ASSERT_EQ(other.status, 0);
  EXPECT_TRUE(sameBits(other.value[0], plain.value[0]));
  EXPECT_TRUE(sameBits(other.derivative[0], plain.derivative[0]));
  // Both requests used the one environment "PR".
  EXPECT_EQ(ZivAreControl_CallCount("Add"), 1);
  EXPECT_EQ(ZivAreControl_CallCount("Load"), 1);
}

// The package name is the first 8 characters when none of them is blank; the bytes
// after them are never read.
TEST_F(PropertyTest, NameOfEightCharactersIsCutThere) {
  startLink();
  TavbreRequest r;
  r.name = "SRKSRKSR";  // HostName puts non-blank bytes after the 8 characters
  r.list = {2, 3};
  r.x = {0.5, 0.5};
  const CallOutcome out = tavbre(r);
  ASSERT_FALSE(out.transcript.empty());
  EXPECT_EQ(out.transcript[0], "Failed to load BRE property package SRKSRKSR");
}

// Each package name has its own environment: SRK differs from PR and equals the engine's SRK.
TEST_F(PropertyTest, EachPackageNameIsItsOwnEnvironment) {
  startLink();
  TavbreRequest r;
  r.propertyId = 7;
  r.list = {2, 4};
  r.x = {0.5, 0.5};
  r.T = 280.0;
  r.P = 2.0e6;
  const CallOutcome pr = tavbre(r);
  r.name = "SRK";
  const CallOutcome srk = tavbre(r);
  ASSERT_EQ(pr.status, 0);
  ASSERT_EQ(srk.status, 0);
  const EngineValues engine("SRK", casNumbersOf(r.list));
  const auto e = engine.mixture(7, 0, r.T, r.P, r.x);
  EXPECT_TRUE(sameBits(srk.value[0], e.value));
  EXPECT_TRUE(sameBits(srk.derivative[0], e.dT));
  EXPECT_NE(srk.value[0], pr.value[0]);
}

}  // namespace
}  // namespace kovax::test
