// The unchanged-list path of KOVAX_INITIALIZE, the one taken before every property request:
// no engine call, no allocation, no message, no host service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/KovaxCom.h"
#include "engine/com/ZivAreControl.h"
#include "hostsim/HostControl.h"
#include "link/BreLinkState.h"
#include "routines/KovaxRoutines.h"
#include "tests/support/AllocationHooks.h"
#include "tests/support/EngineFixture.h"

namespace kovax::test {
namespace {

class UnchangedListTest : public EngineFixture, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(UnchangedListTest, MakesNoEngineCallNoAllocationAndNoMessage) {
  const std::vector<std::string>& entries = GetParam();
  ASSERT_EQ(initialize(entries), 0);
  const BreLink* link = breLinkState().breLink.get();
  const std::string table = casTable(entries);
  const auto n = static_cast<int32_t>(entries.size());
  ZivAreControl_Reset();
  HostSim_ClearCaptures();
#if !defined(_WIN32)
  const long coCalls = KovaxCom_Counters().coInitializeCalls;
#endif

  int32_t status = -1;
  startCountingAllocations();
  for (int repeat = 0; repeat < 100; ++repeat) KOVAX_INITIALIZE(&n, table.data(), &status);
  const AllocationCount allocations = stopCountingAllocations();

  EXPECT_EQ(status, 0);
  EXPECT_EQ(allocations.operatorNew, 0);
  EXPECT_EQ(allocations.mallocFamily, 0);
  EXPECT_EQ(engineCalls(), 0);
  EXPECT_EQ(HostSim_CallSequenceLength(), 0);
  EXPECT_EQ(breLinkState().breLink.get(), link);
#if !defined(_WIN32)
  EXPECT_EQ(KovaxCom_Counters().coInitializeCalls, coCalls);
#endif
}

INSTANTIATE_TEST_SUITE_P(Lists, UnchangedListTest,
                         ::testing::Values(std::vector<std::string>{}, std::vector<std::string>{"74828"},
                                           std::vector<std::string>{"74828", "", "74840", "99999999", "74986"}));

// The counter itself must see what it is meant to see, or the test above proves nothing.
TEST(AllocationCounterTest, SeesAllocationsOfThisProgramAndItsLibraries) {
  startCountingAllocations();
  std::vector<int>* volatile p = new std::vector<int>(10);  // volatile: not elided
  delete p;
  BSTR b = SysAllocString(L"counted");
  SysFreeString(b);
  const AllocationCount allocations = stopCountingAllocations();
  EXPECT_GE(allocations.operatorNew, 1);
  if (countsMalloc()) {
    EXPECT_GE(allocations.mallocFamily, 1);
  }
}

}  // namespace
}  // namespace kovax::test
