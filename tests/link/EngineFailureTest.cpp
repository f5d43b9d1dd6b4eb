// A failure injected at each engine operation the link makes: what the host sees (texts and
// numbered errors, in order), whether the link serves the list, and what calculator
// requests get afterwards. The fixture then proves that nothing of the engine is left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/com/ZivAreControl.h"
#include "link/BreLinkState.h"
#include "tests/support/EngineFixture.h"

namespace kovax::test {
namespace {

const std::string kPointer = "COM error " + hrText(E_POINTER);
const std::string kInjected = "COM error " + hrText(kInjectedFailure);
const std::string kFailed = "COM error " + hrText(E_FAIL);

struct FailureCase {
  const char* operation;
  int32_t onCall;                       // the failing call: 1 the first, 0 every one
  int32_t status;                       // KOVAX_INITIALIZE's answer
  std::vector<std::string> transcript;  // everything the host received, in order
  std::vector<std::string> outcomes;    // PR for {1,2,3}, then {3,1} twice
};

std::ostream& operator<<(std::ostream& os, const FailureCase& c) { return os << c.operation; }

const std::vector<std::string> kCreateFailed = concat(
    {{"Failed to CreateInstance of ZivAre in kovaxshim", "Error in KOVAX_INITIALIZE"}, hostErrorLines(3)});
const std::vector<std::string> kStartFailed = concat({{"Error in KOVAX_INITIALIZE"}, hostErrorLines(3)});
const std::vector<std::string> kEnvironmentFailed = concat({{"Failed to create BRE environment"}, hostErrorLines(4)});
const std::vector<std::string> kPackageFailed = concat({{"Failed to load BRE property package PR"}, hostErrorLines(4)});
const std::vector<std::string> kLinkDown = {kPointer, kPointer, kPointer};
// A record whose build failed is never used again: every request is an empty reference.
const std::vector<std::string> kRecordUnusable = {kPointer, kPointer, kPointer};

const FailureCase kCases[] = {
    // The link start: status 3, the link down, and so no calculator either.
    {"Create:Application", 1, 3, kCreateFailed, kLinkDown},
    {"Run", 1, 3, kCreateFailed, kLinkDown},
    // OleRun asks for IRunnableObject first and takes a refusal as "nothing to run", so
    // every call fails to reach the link's own QueryInterface.
    {"QueryInterface", 0, 3, kCreateFailed, kLinkDown},
    {"GetWorkspace", 1, 3, kStartFailed, kLinkDown},
    {"GetComponentDatabase", 1, 3, kStartFailed, kLinkDown},
    // A component the database will not give is only noted; requests naming it get none.
    {"Item",
     1,
     0,
     {"Information: Component number 1 in component list not found in ZivAre database",
      "Error: Component number 1 in component list not found in ZivAre database",
      "Error: Component number 1 in component list not found in ZivAre database",
      "Error: Component number 1 in component list not found in ZivAre database"},
     {"none", "none", "none"}},
    // The environment build: host error 4 once, the record kept with what was made.
    {"GetEnvironments", 1, 0, kEnvironmentFailed, kRecordUnusable},
    {"Add", 1, 0, kEnvironmentFailed, kRecordUnusable},
    {"GetPropertyPackage", 1, 0, kPackageFailed, kRecordUnusable},
    {"Load", 1, 0, kPackageFailed, kRecordUnusable},
    {"GetComponentList", 1, 0, kEnvironmentFailed, kRecordUnusable},
    {"AddComponents", 1, 0, kEnvironmentFailed, kRecordUnusable},
    {"GetPhysProp", 1, 0, kEnvironmentFailed, kRecordUnusable},
    // A new component set: the failure reaches the caller, the half-made set is not kept,
    // so the same request later makes it anew.
    {"NewPhysProp", 1, 0, {}, {"calculator", kInjected, "calculator"}},
    {"GetComponents", 1, 0, {}, {"calculator", kInjected, "calculator"}},
    {"PutComponents", 1, 0, {"Error: Failed in PutComponents"}, {"calculator", kFailed, "calculator"}},
};

class EngineFailureTest : public EngineFixture, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(EngineFailureTest, HostSeesTextsThenErrorsAndTheEngineIsLeftClean) {
  const FailureCase& c = GetParam();
  ASSERT_EQ(ZivAreControl_FailOperation(c.operation, kInjectedFailure, c.onCall), 0) << "unknown operation";
  EXPECT_EQ(initialize({"74828", "74840", "74986"}), c.status);
  EXPECT_EQ(breLinkState().breLink != nullptr, c.status == 0);
  std::vector<std::string> outcomes = {requestOutcome("PR", {1, 2, 3}), requestOutcome("PR", {3, 1}),
                                       requestOutcome("PR", {3, 1})};
  EXPECT_EQ(outcomes, c.outcomes);
  EXPECT_EQ(transcript(), c.transcript);
  EXPECT_GE(ZivAreControl_CallCount(c.operation), 1) << "the failure was never reached";
}

INSTANTIATE_TEST_SUITE_P(EachEngineOperation, EngineFailureTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                           std::string name = info.param.operation;
                           for (char& ch : name)
                             if (ch == ':') ch = '_';
                           return name;
                         });

}  // namespace
}  // namespace kovax::test
