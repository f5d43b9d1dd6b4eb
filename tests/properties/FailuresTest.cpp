// Every failure of a property request, made by the engine's control API: the texts and
// host-error lines in order, the status, and the outputs no operation wrote.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/ComError.h"
#include "engine/com/ZivAreControl.h"
#include "tests/properties/PropertyHost.h"
#include "tests/support/HostTranscript.h"

namespace kovax::test {
namespace {

// An engine-specific failure (the system has no text for it) and a system one.
const HRESULT kEngineFailure = static_cast<HRESULT>(0x80040301u);
const HRESULT kInvalidArgument = E_INVALIDARG;

// The lines of a request that ends in the general handler. In this file's expectations such a
// request has status 1, while one whose failures were only reported has status 4.
std::vector<std::string> generalHandler(HRESULT hr) {
  return concat({{"Error in KOVAX_CALCULATE", comErrorDescription(hr)}, hostErrorLines(4)});
}
// One reported failure: its text, then the host's error lines. Where two operations fail, as in
// pure_both, the whole block is expected twice, once per operation.
std::vector<std::string> reported(const std::string& text) { return concat({{text}, hostErrorLines(4)}); }

// The rows below leave onCall at 0, so an injected operation keeps failing for the whole request.
struct Injection {
  const char* operation;
  HRESULT hr;
  int32_t onCall = 0;  // 0: every call
};

// One request and all it must leave behind. The two defaulted fields stand last so that most rows
// can omit them; a row that needs only shortAnswer must still give an empty x2 before it, as
// component_short_answer does.
struct FailureCase {
  const char* label;
  std::vector<Injection> injections;
  int32_t id;
  std::vector<int32_t> list;
  // 1 asks for the value, 2 for the derivative, 3 for both.
  int32_t mode;
  // Compared as a whole, so an extra, missing or reordered line fails the row.
  std::vector<std::string> transcript;
  int32_t status;
  // Each flag covers every result the request may write: a row expects all of them written or
  // none.
  bool valueWritten, derivativeWritten;
  std::vector<double> x2 = {};
  int32_t shortAnswer = -1;  // elements of CalcComponent's answers, below 0 not cut
};

// GoogleTest finds this overload by argument-dependent lookup and prints the label for a failing
// row instead of the struct's bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.label; }

class CalculationFailures : public PropertyTest, public ::testing::WithParamInterface<FailureCase> {};

// Injections are armed only after the link has started, so they strike the request itself and not
// the registration before it. A row may have no injection at all: then the short answer or the
// request's own data causes the failure.
TEST_P(CalculationFailures, AreReportedInOrder) {
  const FailureCase& c = GetParam();
  startLink();
  for (const Injection& i : c.injections)
    ASSERT_EQ(ZivAreControl_FailOperation(i.operation, static_cast<int32_t>(i.hr), i.onCall), 0) << i.operation;
  // A limit of 0 would be a real cut, to an empty answer, hence the test for 0 or more. The row
  // that uses this cuts to 2 elements for a list of 3 components.
  if (c.shortAnswer >= 0) {
    ASSERT_EQ(ZivAreControl_ShortAnswer("CalcComponent", c.shortAnswer), 0);
  }
  TavbreRequest r;
  r.propertyId = c.id;
  r.list = c.list;
  // Equal fractions, for example 1/3 each for {2, 3, 4}, have a positive sum and lie below the
  // missing value. Without that the missing-value rule would answer the request and the injected
  // operation would not be called.
  r.x.assign(c.list.size(), 1.0 / static_cast<double>(c.list.size()));
  r.x2 = c.x2;
  r.mode = c.mode;
  const CallOutcome out = tavbre(r);
  EXPECT_EQ(out.transcript, c.transcript);
  EXPECT_EQ(out.status, c.status);
  // IDs 1, 9 and 22 give one result per component, so ID 9 with {2, 3, 4} has three elements
  // checked in each output; the other IDs have one.
  const std::size_t results = c.id == 1 || c.id == 9 || c.id == 22 ? c.list.size() : 1;
  for (std::size_t i = 0; i < results; ++i) {
    // Only whether an element changed is checked here, not its number. It works because the
    // outputs start out as kUntouched.
    EXPECT_EQ(out.value[i] != kUntouched, c.valueWritten) << "value " << i;
    EXPECT_EQ(out.derivative[i] != kUntouched, c.derivativeWritten) << "derivative " << i;
  }
}

// With mode 3 the value comes first and its failure does not stop the derivative, so the last
// operation decides how a request for several components ends. In
// mixture_value_then_good_derivative the status is 4 and the derivative is written; in
// mixture_derivative_last it is 1 and the value is written. The code in the general handler's text
// is not always the injected one: put_components injects kEngineFailure but expects E_FAIL, and
// the rows whose environment could not be built expect E_POINTER.
INSTANTIATE_TEST_SUITE_P(
    Cases, CalculationFailures,
    ::testing::Values(
        // One component: a failing pure operation is reported and goes no further.
        FailureCase{"pure_value",
                    {{"CalcPure", kEngineFailure}},
                    7,
                    {3},
                    1,
                    reported("Failed in CalcPure : KOVAX_CALCULATE"),
                    4,
                    false,
                    false},
        FailureCase{"pure_derivative",
                    {{"CalcPure_dT", kEngineFailure}},
                    7,
                    {3},
                    3,
                    reported("Failed in CalcPure_dT : KOVAX_CALCULATE"),
                    4,
                    true,
                    false},
        FailureCase{"pure_both",
                    {{"CalcPure", kEngineFailure}, {"CalcPure_dT", kInvalidArgument}},
                    7,
                    {3},
                    3,
                    concat({reported("Failed in CalcPure : KOVAX_CALCULATE"),
                            reported("Failed in CalcPure_dT : KOVAX_CALCULATE")}),
                    4,
                    false,
                    false},
        // Several components: the last operation of a branch failing ends in the general
        // handler with its COM error text.
        FailureCase{"mixture_value",
                    {{"CalcMixture", kEngineFailure}},
                    7,
                    {2, 3},
                    1,
                    concat({reported("Failed in CalcMixture : KOVAX_CALCULATE"), generalHandler(kEngineFailure)}),
                    1,
                    false,
                    false},
        FailureCase{"mixture_derivative_last",
                    {{"CalcMixture_dT", kInvalidArgument}},
                    7,
                    {2, 3},
                    3,
                    concat({reported("Failed in CalcMixture_dT : KOVAX_CALCULATE"), generalHandler(kInvalidArgument)}),
                    1,
                    true,
                    false},
        // A failing value followed by a good derivative is reported once, not raised.
        FailureCase{"mixture_value_then_good_derivative",
                    {{"CalcMixture", kEngineFailure}},
                    7,
                    {2, 3},
                    3,
                    reported("Failed in CalcMixture : KOVAX_CALCULATE"),
                    4,
                    false,
                    true},
        FailureCase{"mixture_both",
                    {{"CalcMixture", kEngineFailure}, {"CalcMixture_dT", kEngineFailure}},
                    7,
                    {2, 3},
                    3,
                    concat({reported("Failed in CalcMixture : KOVAX_CALCULATE"),
                            reported("Failed in CalcMixture_dT : KOVAX_CALCULATE"), generalHandler(kEngineFailure)}),
                    1,
                    false,
                    false},
        FailureCase{"component_value",
                    {{"CalcComponent", kEngineFailure}},
                    9,
                    {2, 3, 4},
                    1,
                    concat({reported("Failed in CalcComponent : KOVAX_CALCULATE"), generalHandler(kEngineFailure)}),
                    1,
                    false,
                    false},
        FailureCase{"component_derivative",
                    {{"CalcComponent_dT", kEngineFailure}},
                    9,
                    {2, 3, 4},
                    2,
                    concat({reported("Failed in CalcComponent_dT : KOVAX_CALCULATE"), generalHandler(kEngineFailure)}),
                    1,
                    false,
                    false},
        FailureCase{"component_value_then_good_derivative",
                    {{"CalcComponent", kEngineFailure}},
                    1,
                    {2, 3},
                    3,
                    reported("Failed in CalcComponent : KOVAX_CALCULATE"),
                    4,
                    false,
                    true},
        // An answer shorter than the list is a failed operation: nothing of it is copied.
        FailureCase{"component_short_answer",
                    {},
                    9,
                    {2, 3, 4},
                    1,
                    concat({reported("Failed in CalcComponent : KOVAX_CALCULATE"), generalHandler(E_UNEXPECTED)}),
                    1,
                    false,
                    false,
                    {},
                    2},
        FailureCase{"inter_phase_value",
                    {{"CalcInterPhase", kEngineFailure}},
                    10,
                    {2, 4},
                    1,
                    concat({reported("Failed in CalcInterPhase : KOVAX_CALCULATE"), generalHandler(kEngineFailure)}),
                    1,
                    false,
                    false,
                    {0.9, 0.1}},
        FailureCase{"inter_phase_derivative",
                    {{"CalcInterPhase_dT", kEngineFailure}},
                    10,
                    {2, 4},
                    3,
                    concat({reported("Failed in CalcInterPhase_dT : KOVAX_CALCULATE"), generalHandler(kEngineFailure)}),
                    1,
                    true,
                    false,
                    {0.9, 0.1}},
        // The second composition is screened for the missing value only, not for its sum:
        // one of all zeros goes to the engine, which refuses it.
        FailureCase{"inter_phase_second_all_zero",
                    {},
                    10,
                    {2, 4},
                    1,
                    concat({reported("Failed in CalcInterPhase : KOVAX_CALCULATE"), generalHandler(E_INVALIDARG)}),
                    1,
                    false,
                    false,
                    {0.0, 0.0}},
        // Making the component set of a new list.
        FailureCase{"put_components",
                    {{"PutComponents", kEngineFailure}},
                    7,
                    {3, 2},
                    3,
                    concat({{"Error: Failed in PutComponents"}, generalHandler(E_FAIL)}),
                    1,
                    false,
                    false},
        FailureCase{"new_calculator",
                    {{"NewPhysProp", kEngineFailure}},
                    7,
                    {3, 2},
                    3,
                    generalHandler(kEngineFailure),
                    1,
                    false,
                    false},
        FailureCase{"environment_components",
                    {{"GetComponents", kInvalidArgument}},
                    7,
                    {3, 2},
                    3,
                    generalHandler(kInvalidArgument),
                    1,
                    false,
                    false},
        // The first request for a name builds its environment; a failed build is reported
        // there, and the record without calculator then ends the request.
        FailureCase{"environment_not_created",
                    {{"Add", kEngineFailure}},
                    7,
                    {2, 3},
                    3,
                    concat({reported("Failed to create BRE environment"), generalHandler(E_POINTER)}),
                    1,
                    false,
                    false},
        FailureCase{"package_not_loaded",
                    {{"Load", kEngineFailure}},
                    7,
                    {2, 3},
                    3,
                    concat({reported("Failed to load BRE property package PR"), generalHandler(E_POINTER)}),
                    1,
                    false,
                    false},
        FailureCase{"components_not_added",
                    {{"AddComponents", kEngineFailure}},
                    7,
                    {2},
                    3,
                    concat({reported("Failed to create BRE environment"), generalHandler(E_POINTER)}),
                    1,
                    false,
                    false}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

// IDs without an operation for several components.
class InvalidIds : public PropertyTest, public ::testing::WithParamInterface<int32_t> {};

// Sends the same ID twice over one link, first for two components and then for one, to show that
// the refusal depends on the number of components and not on the ID alone.
TEST_P(InvalidIds, AreRefusedForSeveralComponentsOnly) {
  startLink();
  TavbreRequest r;
  r.propertyId = GetParam();
  r.list = {2, 3};
  r.x = {0.5, 0.5};
  const CallOutcome several = tavbre(r);
  // The refusal is reported with its own text and then raised as E_FAIL, which is why the status
  // is 1 and not 4.
  EXPECT_EQ(several.transcript,
            concat({reported("Invalid property ID specified : KOVAX_CALCULATE"), generalHandler(E_FAIL)}));
  EXPECT_EQ(several.status, 1);
  EXPECT_EQ(several.value[0], kUntouched);
  EXPECT_EQ(several.derivative[0], kUntouched);
  // The refusal must come before the engine is asked for a value; counts cannot be negative, so a
  // sum of 0 means that none of the three ran.
  EXPECT_EQ(ZivAreControl_CallCount("CalcMixture") + ZivAreControl_CallCount("CalcComponent") +
                ZivAreControl_CallCount("CalcInterPhase"),
            0);
  // The same ID for one component goes to the pure operations (the engine may refuse it).
  r.list = {2};
  r.x = {1.0};
  tavbre(r);
  // The counts run over both requests. One call each means that the pure operations were tried for
  // the single component, and that an engine refusing the value does not keep the derivative from
  // being tried.
  EXPECT_EQ(ZivAreControl_CallCount("CalcPure"), 1);
  EXPECT_EQ(ZivAreControl_CallCount("CalcPure_dT"), 1);
}

// 37 and 39 are also IDs that KOVAX_BREIDL requests for a single component, so being in this list
// does not make an ID invalid everywhere.
INSTANTIATE_TEST_SUITE_P(Ids, InvalidIds, ::testing::Values(2, 11, 21, 0, -1, 23, 37, 39));

// A host component the engine lacks: the lookup names it, the request names the lookup.
class MissingComponent : public PropertyTest {};

// The number in the text is the host's component number, not the place in the request's list: in
// {2, 3} ethane stands second, yet the text says 3.
TEST_F(MissingComponent, IsReportedByTheLookupThenTheRequest) {
  // Armed before the link starts, so the engine already lacks ethane during registration. The
  // failure is expected in the transcript of each request that names the component.
  ASSERT_EQ(ZivAreControl_FailItem(static_cast<int32_t>(casNumberOf("ethane")), static_cast<int32_t>(kEngineFailure)),
            0);
  startLink();
  // {2, 3} is a request for several components and {3} for one. Both must stop at the lookup with
  // the same lines, and the second must report the failure afresh.
  for (const std::vector<int32_t>& list : {std::vector<int32_t>{2, 3}, std::vector<int32_t>{3}}) {
    TavbreRequest r;
    r.propertyId = 7;
    r.list = list;
    r.x.assign(list.size(), 1.0 / static_cast<double>(list.size()));
    const CallOutcome out = tavbre(r);
    // The lookup adds only its own line; the host's error lines follow once, after the request's
    // line.
    EXPECT_EQ(out.transcript, concat({{"Error: Component number 3 in component list not found in ZivAre database",
                                       "Error in KOVAX_CALCULATE : Failed to GetPhysPropPtr"},
                                      hostErrorLines(4)}));
    // A failed lookup ends the request without the general handler, hence 4 here too.
    EXPECT_EQ(out.status, 4);
    EXPECT_EQ(out.value[0], kUntouched);
    EXPECT_EQ(out.derivative[0], kUntouched);
  }
  // A host component number outside the list has no counterpart either.
  TavbreRequest r;
  r.propertyId = 7;
  // One number without a counterpart is enough: component 2 can be found, but the request is
  // refused as a whole.
  r.list = {2, 9};
  r.x = {0.5, 0.5};
  const CallOutcome out = tavbre(r);
  EXPECT_EQ(out.transcript, concat({{"Error: Component number 9 in component list not found in ZivAre database",
                                     "Error in KOVAX_CALCULATE : Failed to GetPhysPropPtr"},
                                    hostErrorLines(4)}));
  EXPECT_EQ(out.status, 4);
}

// After a failed request the next one on the same calculator is whole again.
TEST_F(PropertyTest, RequestAfterAFailureSucceeds) {
  startLink();
  // The last argument limits the failure to the first CalcMixture call, so the second request
  // meets a working engine without any reset.
  ASSERT_EQ(ZivAreControl_FailOperation("CalcMixture", static_cast<int32_t>(kEngineFailure), 1), 0);
  TavbreRequest r;
  r.propertyId = 7;
  r.list = {2, 3};
  r.x = {0.5, 0.5};
  // The request's default mode asks for the derivative as well. That succeeds after the failed
  // value, so the failure is reported but not raised, and the status is 4 instead of 1.
  EXPECT_EQ(tavbre(r).status, 4);
  // The same request again, with the same list. The empty transcript shows that nothing of the
  // earlier error is reported a second time.
  const CallOutcome again = tavbre(r);
  EXPECT_EQ(again.status, 0);
  EXPECT_TRUE(again.transcript.empty());
}

}  // namespace
}  // namespace kovax::test
