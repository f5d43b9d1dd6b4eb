// The missing-value rule, the request kinds and the host-unit scaling, each as a table of
// requests through KOVAX_TAVBRE; and the requests the plug-in refuses before any lookup.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/com/ZivAreControl.h"
#include "tests/properties/Bits.h"
#include "tests/properties/EngineValues.h"
#include "tests/properties/PropertyHost.h"
#include "tests/support/HostTranscript.h"

namespace kovax::test {
namespace {

int32_t calcCalls() {
  int32_t total = 0;
  for (const char* op : {"CalcPure", "CalcPure_dT", "CalcMixture", "CalcMixture_dT", "CalcComponent",
                         "CalcComponent_dT", "CalcInterPhase", "CalcInterPhase_dT"})
    total += ZivAreControl_CallCount(op);
  return total;
}

// What a request leaves in each output.
enum class Expect { Untouched, Missing, Computed, ScaledUntouched };

struct EdgeCase {
  const char* label;
  int32_t id;
  std::vector<int32_t> list;
  std::vector<double> x, x2;
  int32_t mode;
  Expect value, derivative;
  int32_t results;                // doubles per output that the request may write
  std::optional<int32_t> n = {};  // the list's size unless given
};

void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.label; }

class TavbreEdgeCases : public PropertyTest, public ::testing::WithParamInterface<EdgeCase> {};

void expectOutput(const std::vector<double>& out, Expect expect, int32_t results, const char* which) {
  for (int32_t i = 0; i < results; ++i) {
    const double v = out[static_cast<std::size_t>(i)];
    switch (expect) {
      case Expect::Untouched: EXPECT_EQ(v, kUntouched) << which << " " << i; break;
      case Expect::ScaledUntouched: EXPECT_EQ(v, kUntouched * 1000.0) << which << " " << i; break;
      case Expect::Missing: EXPECT_EQ(v, kMissing) << which << " " << i; break;
      case Expect::Computed:
        EXPECT_NE(v, kUntouched) << which << " " << i;
        EXPECT_NE(v, kMissing) << which << " " << i;
        break;
    }
  }
  for (std::size_t i = static_cast<std::size_t>(results); i < out.size(); ++i)
    EXPECT_EQ(out[i], kUntouched) << which << " " << i << ", past the results";
}

TEST_P(TavbreEdgeCases, WriteWhatTheRuleGives) {
  const EdgeCase& c = GetParam();
  startLink();
  TavbreRequest r;
  r.propertyId = c.id;
  r.list = c.list;
  r.x = c.x;
  r.x2 = c.x2;
  r.mode = c.mode;
  r.n = c.n;
  const CallOutcome out = tavbre(r);
  EXPECT_EQ(out.status, 0);
  EXPECT_TRUE(out.transcript.empty()) << ::testing::PrintToString(out.transcript);
  expectOutput(out.value, c.value, c.results, "value");
  expectOutput(out.derivative, c.derivative, c.results, "derivative");
  const bool computes = c.value == Expect::Computed || c.derivative == Expect::Computed;
  if (!computes) {
    EXPECT_EQ(calcCalls(), 0);
  }
}

constexpr Expect U = Expect::Untouched, M = Expect::Missing, C = Expect::Computed, S = Expect::ScaledUntouched;

INSTANTIATE_TEST_SUITE_P(
    Cases, TavbreEdgeCases,
    ::testing::Values(
        // A fraction at or above the missing value, or no positive sum: the missing value
        // as every requested result, and no engine operation.
        EdgeCase{"fraction_equal_to_missing", 7, {2, 3}, {0.5, kMissing}, {}, 3, M, M, 1},
        EdgeCase{"fraction_above_missing", 7, {2, 3}, {0.5, 2.0e35}, {}, 3, M, M, 1},
        EdgeCase{"fraction_not_a_number", 7, {2, 3}, {0.5, std::nan("")}, {}, 3, M, M, 1},
        EdgeCase{"all_fractions_zero", 7, {2, 3}, {0.0, 0.0}, {}, 3, M, M, 1},
        EdgeCase{"negative_sum", 7, {2, 3}, {-0.5, 0.2}, {}, 3, M, M, 1},
        EdgeCase{"no_components", 7, {}, {}, {}, 3, M, M, 1},
        EdgeCase{"no_components_per_component_id", 1, {}, {}, {}, 3, U, U, 0},
        EdgeCase{"missing_per_component_fills_all", 9, {2, 3, 4}, {0.5, 0.5, kMissing}, {}, 3, M, M, 3},
        EdgeCase{"missing_value_only", 7, {2, 3}, {0.0, 0.0}, {}, 1, M, U, 1},
        EdgeCase{"missing_derivative_only", 7, {2, 3}, {0.0, 0.0}, {}, 2, U, M, 1},
        // For the inter-phase ID either composition can make it unusable.
        EdgeCase{"inter_phase_second_missing", 10, {2, 4}, {0.5, 0.5}, {0.5, kMissing}, 3, M, M, 1},
        EdgeCase{"inter_phase_first_missing", 10, {2, 4}, {kMissing, 0.5}, {0.5, 0.5}, 3, M, M, 1},
        // One component is calculated whatever its fraction.
        EdgeCase{"one_component_missing_fraction", 7, {3}, {kMissing}, {}, 3, C, C, 1},
        EdgeCase{"one_component_zero_fraction", 7, {3}, {0.0}, {}, 3, C, C, 1},
        // Kinds other than 1, 2 and 3 compute nothing.
        EdgeCase{"kind_0", 7, {2, 3}, {0.5, 0.5}, {}, 0, U, U, 1},
        EdgeCase{"kind_4", 7, {2, 3}, {0.5, 0.5}, {}, 4, U, U, 1},
        EdgeCase{"kind_4_one_component", 7, {3}, {1.0}, {}, 4, U, U, 1},
        EdgeCase{"kind_minus_1_unusable", 7, {2, 3}, {0.0, 0.0}, {}, -1, U, U, 1},
        EdgeCase{"kind_1", 7, {2, 3}, {0.5, 0.5}, {}, 1, C, U, 1},
        EdgeCase{"kind_2", 7, {2, 3}, {0.5, 0.5}, {}, 2, U, C, 1},
        // Host units: IDs 3 to 6 scale the first derivative element for every mode of 2 or
        // more, even where nothing was computed.
        EdgeCase{"scaled_kind_4_scales_the_untouched_derivative", 5, {2, 3}, {0.5, 0.5}, {}, 4, U, S, 1}),
    [](const ::testing::TestParamInfo<EdgeCase>& info) { return std::string(info.param.label); });

// The host-unit scaling against the engine's own numbers.
struct ScalingCase {
  const char* label;
  int32_t id;
  int32_t mode;
  double valueScale, derivativeScale;  // 0: left untouched
};

void PrintTo(const ScalingCase& c, std::ostream* os) { *os << c.label; }

class TavbreScaling : public PropertyTest, public ::testing::WithParamInterface<ScalingCase> {};

TEST_P(TavbreScaling, MultipliesIdsThreeToSixByAThousand) {
  const ScalingCase& c = GetParam();
  startLink();
  TavbreRequest r;
  r.propertyId = c.id;
  r.list = {2, 3};
  r.x = {0.6, 0.4};
  r.T = 310.0;
  r.P = 2.0e6;
  r.mode = c.mode;
  const CallOutcome out = tavbre(r);
  ASSERT_EQ(out.status, 0);
  const EngineValues engine("PR", {casNumberOf("methane"), casNumberOf("ethane")});
  const auto e = engine.mixture(c.id, 0, r.T, r.P, r.x);
  if (c.valueScale != 0.0) {
    EXPECT_TRUE(sameBits(out.value[0], e.value * c.valueScale));
  } else {
    EXPECT_EQ(out.value[0], kUntouched);
  }
  if (c.derivativeScale != 0.0) {
    EXPECT_TRUE(sameBits(out.derivative[0], e.dT * c.derivativeScale));
  } else {
    EXPECT_EQ(out.derivative[0], kUntouched);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, TavbreScaling,
                         ::testing::Values(ScalingCase{"entropy_both", 5, 3, 1000.0, 1000.0},
                                           ScalingCase{"entropy_derivative_only", 5, 2, 0.0, 1000.0},
                                           ScalingCase{"entropy_value_only", 5, 1, 1000.0, 0.0},
                                           ScalingCase{"enthalpy_both", 3, 3, 1000.0, 1000.0},
                                           ScalingCase{"gibbs_both", 4, 3, 1000.0, 1000.0},
                                           ScalingCase{"volume_both", 6, 3, 1000.0, 1000.0},
                                           ScalingCase{"compressibility_unscaled", 7, 3, 1.0, 1.0},
                                           ScalingCase{"speed_of_sound_unscaled", 8, 3, 1.0, 1.0}),
                         [](const ::testing::TestParamInfo<ScalingCase>& info) {
                           return std::string(info.param.label);
                         });

// A failed request of IDs 3 to 6 is scaled as it stands.
TEST_F(PropertyTest, FailedRequestIsScaledAsItStands) {
  startLink();
  ZivAreControl_FailOperation("CalcMixture", static_cast<int32_t>(0x80040301u), 0);
  TavbreRequest r;
  r.propertyId = 3;
  r.list = {2, 3};
  r.x = {0.5, 0.5};
  r.mode = 1;
  const CallOutcome out = tavbre(r);
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(out.value[0], kUntouched * 1000.0);
  EXPECT_EQ(out.derivative[0], kUntouched);
}

// Requests the link cannot serve are refused before any lookup or array, with the texts of
// a failed lookup.
class RefusedRequests : public PropertyTest {
 protected:
  void expectRefused(const CallOutcome& out) {
    EXPECT_EQ(out.status, 4);
    EXPECT_EQ(out.transcript, concat({{"Error in KOVAX_CALCULATE : Failed to GetPhysPropPtr"}, hostErrorLines(4)}));
    EXPECT_EQ(out.value[0], kUntouched);
    EXPECT_EQ(out.derivative[0], kUntouched);
    EXPECT_EQ(calcCalls(), 0);
  }
};

// Refused requests leave the host's outputs as they were, also for the IDs whose answers
// KOVAX_TAVBRE brings to host units (3 to 6): there is no answer to scale.
constexpr int32_t kRefusedIds[] = {7, 3, 6};

// Mended: a request before any registration reports a failed lookup and touches no link.
TEST_F(RefusedRequests, NoLinkYet) {
  for (int32_t id : kRefusedIds) {
    SCOPED_TRACE(id);
    TavbreRequest r;
    r.propertyId = id;
    r.list = {2, 3};
    r.x = {0.5, 0.5};
    expectRefused(tavbre(r));
    r.list = {2};
    r.x = {1.0};
    expectRefused(tavbre(r));
  }
  EXPECT_EQ(ZivAreControl_CallCount("Create:Application"), 0);
  EXPECT_EQ(liveEngineObjects(), 0);
}

// Mended: a negative count is refused the same way; nothing is made for it.
TEST_F(RefusedRequests, NegativeCount) {
  startLink();
  for (int32_t id : kRefusedIds)
    for (int32_t n : {-1, -2, -1000000}) {
      TavbreRequest r;
      r.propertyId = id;
      r.list = {2, 3};
      r.x = {0.5, 0.5};
      r.n = n;
      SCOPED_TRACE(::testing::Message() << "ID " << id << ", n " << n);
      expectRefused(tavbre(r));
    }
  EXPECT_EQ(ZivAreControl_CallCount("Add"), 0);
  EXPECT_EQ(ZivAreControl_CallCount("NewPhysProp"), 0);
}

}  // namespace
}  // namespace kovax::test
