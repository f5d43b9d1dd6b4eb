/*
 * Brings host, engine and link to a known empty state before each test and checks afterwards that
 * the link let go of everything. SetUp clears leftovers and, natively, records the COM layer's
 * counters; TearDown terminates the link, compares against that record and resets again. The
 * helpers in between drive the link through its routines and turn the answers into values that
 * tests can compare.
 */
#include "tests/support/EngineFixture.h"

#include "common/ComError.h"
#include "engine/com/ZivAreControl.h"
#include "hostsim/HostControl.h"
#include "link/BreEnvironmentCache.h"
#include "link/BreLinkState.h"
#include "link/BreUtils.h"
#include "routines/KovaxRoutines.h"

namespace kovax::test {

namespace {

#if !defined(_WIN32)
// The COM layer's counts at the end of SetUp. TearDown compares with them, so strings and arrays
// that were already alive are not blamed on the test.
KovaxComCounters baseline{};
#endif

}  // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<const char*>& engineOperations() {
  static const std::vector<const char*> operations = {"Create:Application",
                                                      "Run",
                                                      "QueryInterface",
                                                      "GetWorkspace",
                                                      "GetComponentDatabase",
                                                      "Item",
                                                      "GetEnvironments",
                                                      "Add",
                                                      "GetPropertyPackage",
                                                      "Load",
                                                      "GetComponentList",
                                                      "AddComponents",
                                                      "GetPhysProp",
                                                      "NewPhysProp",
                                                      "GetComponents",
                                                      "PutComponents",
                                                      "CalcPure",
                                                      "CalcPure_dT",
                                                      "CalcMixture",
                                                      "CalcMixture_dT",
                                                      "CalcComponent",
                                                      "CalcComponent_dT",
                                                      "CalcInterPhase",
                                                      "CalcInterPhase_dT",
                                                      "Create:Stream",
                                                      "Create:Flash",
                                                      "PutEnvironment",
                                                      "PutComposition",
                                                      "GetComposition",
                                                      "GetPhaseValue",
                                                      "GetValue",
                                                      "Solve"};
  return operations;
}

void EngineFixture::SetUp() {
  HostSim_Reset();
#if !defined(_WIN32)
  // What an installer does; on win32 the test run registered the server with regsvr32.
  ASSERT_GE(ZivAreRegisterServer(), 0);
#endif
  // Ends a link that an earlier test may have left running. The engine's reset follows it, so that
  // calls made while terminating do not enter this test's counts.
  KOVAX_TERMINATE();
  ZivAreControl_Reset();
#if !defined(_WIN32)
  baseline = KovaxCom_Counters();
#endif
  // Fatal, so that a leftover from an earlier test stops this one here instead of appearing as its
  // own leak in TearDown.
  ASSERT_EQ(liveEngineObjects(), 0) << "engine objects left by an earlier test";
}

// The checks are EXPECTs, so one failure does not keep the later cleanup from running. Members of
// a derived fixture are still alive at this point: any engine pointer among them must be released
// before this runs, or it counts as a live object.
void EngineFixture::TearDown() {
  // Every text goes to the history file and then to the terminal.
  EXPECT_EQ(terminalTexts(), historyTexts());
  // Must come before the checks below, since the link may hold engine objects until it is
  // terminated. Locals of the test body are already gone by now.
  KOVAX_TERMINATE();
  EXPECT_EQ(breLinkState().breLink, nullptr);
  EXPECT_FALSE(breLinkState().breWorkspace);
  EXPECT_FALSE(breLinkState().breApplication);
  EXPECT_EQ(BreComStarted(), 0);
  EXPECT_EQ(liveEngineObjects(), 0) << "engine objects outlive KOVAX_TERMINATE";
  EXPECT_EQ(ZivAreControl_ServerLocks(), 0);
#if !defined(_WIN32)
  SetErrorInfo(0, nullptr);  // the thread's last error description is the platform's, not a leak
  const KovaxComCounters now = KovaxCom_Counters();
  EXPECT_EQ(now.liveSafeArrays, baseline.liveSafeArrays) << "SAFEARRAYs left alive";
  // Compared with zero, not with the baseline: no array may stay locked between tests.
  EXPECT_EQ(now.lockedSafeArrays, 0) << "SAFEARRAYs left locked";
  EXPECT_EQ(now.liveBstrs, baseline.liveBstrs) << "BSTRs left alive";
#endif
  ZivAreControl_Reset();
  HostSim_Reset();
#if !defined(_WIN32)
  ZivAreUnregisterServer();  // the class factories go with the test
#endif
}

void EngineFixture::startLink(const std::vector<std::string>& casTexts) {
  setHostComponents(casTexts);
  // A fatal failure returns from this method only; the calling test goes on unless it checks
  // HasFatalFailure.
  ASSERT_EQ(registerComponents(), 1) << ::testing::PrintToString(transcript());
}

int32_t EngineFixture::registerComponents() {
  // Starts at a value that is neither 0 nor 1, so an answer that was not written cannot pass for a
  // ready or not-ready one.
  int32_t ready = -1;
  KOVAX_GETCAS(&ready);
  return ready;
}

int32_t EngineFixture::initialize(const std::vector<std::string>& entries) {
  // Kept in a named string so that the pointer passed below stays valid during the call. The count
  // travels separately in n: two entries give one table and n = 2.
  const std::string table = casTable(entries);
  const auto n = static_cast<int32_t>(entries.size());
  int32_t status = -1;
  KOVAX_INITIALIZE(&n, table.data(), &status);
  return status;
}

ComPtr<bre::IPhysProp> EngineFixture::calculator(const char* name, const std::vector<int32_t>& hostIndices) {
  int32_t status = -1;
  ComPtr<bre::IPhysProp> result = GetPhysPropPtr(name, static_cast<int32_t>(hostIndices.size()), hostIndices.data(),
                                                 &status);
  // Holds for an empty result as well: "none" must come with status 0. When GetPhysPropPtr throws,
  // this check is not reached.
  EXPECT_EQ(status, 0);
  return result;
}

// Only ComError becomes a word; other exceptions pass on. A failure with kInjectedFailure, for
// example, gives "COM error 0x80040213".
std::string EngineFixture::requestOutcome(const char* name, const std::vector<int32_t>& hostIndices) {
  try {
    return calculator(name, hostIndices) ? "calculator" : "none";
  } catch (const ComError& e) {
    return "COM error " + hrText(e.hr());
  }
}

int32_t EngineFixture::engineCalls() {
  int32_t calls = 0;
  for (const char* operation : engineOperations()) {
    const int32_t n = ZivAreControl_CallCount(operation);
    // A negative count marks a name the engine does not know, so a misspelt or renamed operation
    // is reported here.
    EXPECT_GE(n, 0) << "the engine does not count " << operation;
    calls += n;
  }
  return calls;
}

int32_t EngineFixture::liveEngineObjects() { return ZivAreControl_LiveEngineObjects(); }

}  // namespace kovax::test
