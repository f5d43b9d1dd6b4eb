// KOVAX_BREIDL, the host's property routine: its six ideal-gas requests at 100000 Pa in
// phase 0, the link check before them, and the status it returns.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/ComError.h"
#include "engine/com/ZivAreControl.h"
#include "hostsim/HostControl.h"
#include "tests/properties/Bits.h"
#include "tests/properties/EngineValues.h"
#include "tests/properties/PropertyHost.h"
#include "tests/support/HostTranscript.h"

namespace kovax::test {
namespace {

const HRESULT kEngineFailure = static_cast<HRESULT>(0x80040301u);
// Request k (1-based) asks for this property ID.
const int32_t kRequestIds[6] = {37, 39, 38, 37, 39, 38};

std::vector<long> fixtureCasNumbers() {
  std::vector<long> out;
  for (const char* name : {"nitrogen", "methane", "ethane", "propane", "n-butane", "carbon dioxide"})
    out.push_back(casNumberOf(name));
  return out;
}

struct IdealGasCase {
  const char* label;
  int32_t host;  // 1-based host component
  double T;
};

void PrintTo(const IdealGasCase& c, std::ostream* os) { *os << c.label; }

class BreidlIdealGas : public PropertyTest, public ::testing::WithParamInterface<IdealGasCase> {};

// Each request gives the engine's pure ideal-gas value and derivative at 100000 Pa in
// phase 0, unscaled; requests 4 to 6 repeat 1 to 3 exactly.
TEST_P(BreidlIdealGas, EqualsTheEngineAtTheFixedPressure) {
  const IdealGasCase& c = GetParam();
  BreidlRequest r;
  r.T = c.T;
  r.list = {c.host};
  const BreidlOutcome out = breidl(r);
  ASSERT_EQ(out.status, 0) << ::testing::PrintToString(out.transcript);
  EXPECT_TRUE(out.transcript.empty()) << ::testing::PrintToString(out.transcript);
  const EngineValues engine("PR", fixtureCasNumbers());
  for (int k = 0; k < 6; ++k) {
    const auto e = engine.pure(kRequestIds[k], 0, c.T, 100000.0, static_cast<std::size_t>(c.host - 1));
    EXPECT_TRUE(sameBits(out.value[k], e.value)) << "request " << k + 1;
    EXPECT_TRUE(sameBits(out.derivative[k], e.dT)) << "request " << k + 1;
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_TRUE(sameBits(out.value[k + 3], out.value[k]));
    EXPECT_TRUE(sameBits(out.derivative[k + 3], out.derivative[k]));
  }
  EXPECT_EQ(ZivAreControl_CallCount("CalcPure"), 6);
  EXPECT_EQ(ZivAreControl_CallCount("CalcPure_dT"), 6);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BreidlIdealGas,
    ::testing::Values(IdealGasCase{"nitrogen_cold", 1, 150.0}, IdealGasCase{"methane_reference_T", 2, 298.15},
                      IdealGasCase{"ethane_warm", 3, 450.0}, IdealGasCase{"carbon_dioxide_hot", 6, 900.0}),
    [](const ::testing::TestParamInfo<IdealGasCase>& info) { return std::string(info.param.label); });

// Which requests run: modes above 0 only; 1 value, 2 derivative, 3 both.
TEST_F(PropertyTest, BreidlMakesOnlyTheRequestsAskedFor) {
  BreidlRequest r;
  r.list = {2};
  const int32_t modes[6] = {1, 0, 2, -1, 3, 0};
  std::copy(std::begin(modes), std::end(modes), std::begin(r.modes));
  const BreidlOutcome out = breidl(r);
  ASSERT_EQ(out.status, 0);
  const bool valueWritten[6] = {true, false, false, false, true, false};
  const bool derivativeWritten[6] = {false, false, true, false, true, false};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(out.value[k] != kUntouched, valueWritten[k]) << "request " << k + 1;
    EXPECT_EQ(out.derivative[k] != kUntouched, derivativeWritten[k]) << "request " << k + 1;
  }
  EXPECT_EQ(ZivAreControl_CallCount("CalcPure"), 2);
  EXPECT_EQ(ZivAreControl_CallCount("CalcPure_dT"), 2);
}

// With every mode 0 or less the component list is still registered; nothing is written.
TEST_F(PropertyTest, BreidlWithNoRequestStillRegisters) {
  BreidlRequest r;
  r.list = {2};
  std::fill(std::begin(r.modes), std::end(r.modes), 0);
  r.modes[4] = -3;
  const BreidlOutcome out = breidl(r);
  EXPECT_EQ(out.status, 0);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(out.value[k], kUntouched);
    EXPECT_EQ(out.derivative[k], kUntouched);
  }
  EXPECT_GT(HostSim_CallCount(HOST_SERVICE_COMPCAS), 0);
  EXPECT_EQ(ZivAreControl_CallCount("Create:Application"), 1);
  EXPECT_EQ(ZivAreControl_CallCount("CalcPure"), 0);
}

// Argument 7 is never read, whatever it points at.
TEST_F(PropertyTest, BreidlNeverReadsArgumentSeven) {
  BreidlRequest r;
  r.list = {3};
  const BreidlOutcome plain = breidl(r);
  r.argument7 = reinterpret_cast<const void*>(static_cast<uintptr_t>(8));  // not a readable address
  const BreidlOutcome odd = breidl(r);
  ASSERT_EQ(odd.status, 0);
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(sameBits(odd.value[k], plain.value[k]));
}

// The link cannot start: status 1, nothing calculated, no output touched.
TEST_F(PropertyTest, BreidlWithoutALinkAnswersNotReady) {
  ASSERT_EQ(ZivAreControl_FailOperation("Create:Application", static_cast<int32_t>(kEngineFailure), 0), 0);
  BreidlRequest r;
  r.list = {2};
  const BreidlOutcome out = breidl(r);
  EXPECT_EQ(out.status, 1);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(out.value[k], kUntouched);
    EXPECT_EQ(out.derivative[k], kUntouched);
  }
  EXPECT_EQ(ZivAreControl_CallCount("CalcPure"), 0);
  for (const std::string& line : out.transcript) EXPECT_EQ(line.find("KOVAX_CALCULATE"), std::string::npos) << line;
}

// Mended: the status is 0 only when every request made succeeded, otherwise that of the
// last request that failed; every request still runs and writes its texts.
struct StatusCase {
  const char* label;
  std::vector<std::pair<const char*, int32_t>> failing;  // operation and which of its calls fails
  int32_t modes[6];
  int32_t status;
  std::vector<std::string> failureTexts;  // in the order the requests report them
};

void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.label; }

class BreidlStatus : public PropertyTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(BreidlStatus, ReportsAFailedRequestAfterGoodOnes) {
  const StatusCase& c = GetParam();
  startLink();
  for (const auto& f : c.failing)
    ASSERT_EQ(ZivAreControl_FailOperation(f.first, static_cast<int32_t>(kEngineFailure), f.second), 0);
  BreidlRequest r;
  r.list = {2};
  std::copy(std::begin(c.modes), std::end(c.modes), std::begin(r.modes));
  const BreidlOutcome out = breidl(r);
  EXPECT_EQ(out.status, c.status);
  std::vector<std::string> expected;
  for (const std::string& text : c.failureTexts) expected = concat({expected, {text}, hostErrorLines(4)});
  EXPECT_EQ(out.transcript, expected);
  // Every request asked for was made, the failed ones included.
  int32_t made = 0;
  for (int32_t mode : c.modes) made += mode == 1 || mode == 3 ? 1 : 0;
  EXPECT_EQ(ZivAreControl_CallCount("CalcPure"), made);
}

const char* const kPureText = "Failed in CalcPure : KOVAX_CALCULATE";
const char* const kPureDerivativeText = "Failed in CalcPure_dT : KOVAX_CALCULATE";

INSTANTIATE_TEST_SUITE_P(
    Cases, BreidlStatus,
    ::testing::Values(
        StatusCase{"first_fails_second_succeeds", {{"CalcPure", 1}}, {1, 1, 0, 0, 0, 0}, 4, {kPureText}},
        StatusCase{"first_fails_all_others_succeed", {{"CalcPure", 1}}, {1, 1, 1, 1, 1, 1}, 4, {kPureText}},
        StatusCase{"last_fails", {{"CalcPure", 6}}, {1, 1, 1, 1, 1, 1}, 4, {kPureText}},
        StatusCase{"middle_fails_with_gaps", {{"CalcPure", 2}}, {1, 0, 1, 0, 1, 0}, 4, {kPureText}},
        StatusCase{
            "two_fail", {{"CalcPure", 1}, {"CalcPure_dT", 4}}, {3, 3, 3, 3, 3, 3}, 4, {kPureText, kPureDerivativeText}},
        StatusCase{"none_fails", {}, {3, 3, 3, 3, 3, 3}, 0, {}}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.label); });

// Several components: the ideal-gas IDs have no mixture operation, so every request made
// fails through the general handler and the routine answers 1.
TEST_F(PropertyTest, BreidlForSeveralComponentsReportsEachRequest) {
  startLink();
  BreidlRequest r;
  r.list = {2, 3};
  r.x = {0.5, 0.5};
  r.x2 = {0.5, 0.5};
  const int32_t modes[6] = {3, 0, 0, 1, 0, 0};
  std::copy(std::begin(modes), std::end(modes), std::begin(r.modes));
  const BreidlOutcome out = breidl(r);
  EXPECT_EQ(out.status, 1);
  const std::vector<std::string> once = concat({{"Invalid property ID specified : KOVAX_CALCULATE"},
                                                hostErrorLines(4),
                                                {"Error in KOVAX_CALCULATE", comErrorDescription(E_FAIL)},
                                                hostErrorLines(4)});
  EXPECT_EQ(out.transcript, concat({once, once}));
  for (int k = 0; k < 6; ++k) EXPECT_EQ(out.value[k], kUntouched);
}

}  // namespace
}  // namespace kovax::test
