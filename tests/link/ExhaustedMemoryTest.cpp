// No memory from some point on, for the host's writers as well as for the plug-in (natively
// they share one allocator, so a writer that records a text then throws): the exported
// routines of the link throw nothing into the host and answer a status that matches the
// link they leave; a calculator request leaves no engine object, SAFEARRAY or BSTR behind
// on any of its failure paths.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/KovaxCom.h"
#include "engine/com/ZivAreControl.h"
#include "hostsim/HostControl.h"
#include "link/BreEnvironmentCache.h"
#include "link/BreLinkState.h"
#include "link/BreUtils.h"
#include "routines/KovaxRoutines.h"
#include "tests/support/AllocationHooks.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/InstallationKey.h"

namespace kovax::test {
namespace {

// Far more allocations than any one call below makes; reaching it means a sweep never ended.
constexpr long kMostAllocations = 20000;

const std::vector<std::string> kThree = {"74-82-8", "74-84-0", "74-98-6"};

bool linkIsDown() {
  const BreLinkState& s = breLinkState();
  return !s.breLink && !s.breApplication && !s.breWorkspace && BreComStarted() == 0;
}

// Sweeps `call` with allocations failing from 1, 2, ... on (or only that one, `onward`
// false) until a run makes all its allocations; `prepare` runs before each with memory
// enough, `check` judges each run right after it.
template <class Prepare, class Call, class Check>
void sweep(bool onward, Prepare prepare, Call call, Check check) {
  long first = 1;
  for (; first <= kMostAllocations; ++first) {
    prepare();
    if (::testing::Test::HasFatalFailure()) return;
    bool threw = false;
    onward ? failAllocationsFrom(first) : failAllocationNumber(first);
    try {
      call();
    } catch (...) {
      threw = true;
    }
    const long made = stopFailingAllocations();
    SCOPED_TRACE("allocations failing from number " + std::to_string(first));
    check(threw);
    HostSim_ClearCaptures();  // the writers that failed have left history and terminal apart
    if (::testing::Test::HasFailure() || made < first) break;
  }
  EXPECT_LE(first, kMostAllocations) << "the sweep never reached a run with memory enough";
}

class ExhaustedMemoryTest : public EngineFixture {
 protected:
  void SetUp() override {
#if defined(_WIN32)
    GTEST_SKIP() << "the host's DLL allocates through its own operator new";
#endif
    EngineFixture::SetUp();
  }
};

TEST_F(ExhaustedMemoryTest, RegistrationThrowsNothingIntoTheHost) {
  sweep(
      true, [] { setHostComponents(kThree); },  // a fresh context: every run builds the registration
      [] {
        int32_t ready = -1;
        KOVAX_GETCAS(&ready);
        if (ready != 0 && ready != 1) throw "ready neither 0 nor 1";
      },
      [](bool threw) {
        EXPECT_FALSE(threw) << "an exception reached the host";
        KOVAX_TERMINATE();
        EXPECT_EQ(liveEngineObjects(), 0);
      });
}

TEST_F(ExhaustedMemoryTest, LinkStartAndRebuildThrowNothingAndAnswerTheLinkTheyLeave) {
  for (bool rebuild : {false, true}) {
    SCOPED_TRACE(rebuild ? "rebuild of an up link" : "start of a down link");
    const std::string table = casTable({"74828", "74840", "74986"});
    const int32_t n = 3;
    int32_t status = -1;
    sweep(
        true,
        [&] {
          if (rebuild) {
            ASSERT_EQ(initialize({"74828"}), 0);
          }
        },
        [&] { KOVAX_INITIALIZE(&n, table.data(), &status); },
        [&](bool threw) {
          EXPECT_FALSE(threw) << "an exception reached the host";
          if (status == 0) {
            EXPECT_NE(breLinkState().breLink, nullptr);
          } else {
            EXPECT_TRUE(status == 2 || status == 3) << status;
            EXPECT_TRUE(linkIsDown());
          }
          KOVAX_TERMINATE();
          EXPECT_EQ(liveEngineObjects(), 0);
        });
  }
}

TEST_F(ExhaustedMemoryTest, NotInstalledThrowsNothingAndAnswersStatus2) {
  InstallationKeyRestorer restorer;
  removeInstallationKey();
  const std::string table = casTable({"74828"});
  const int32_t n = 1;
  int32_t status = -1;
  sweep(
      true, [] {}, [&] { KOVAX_INITIALIZE(&n, table.data(), &status); },
      [&](bool threw) {
        EXPECT_FALSE(threw) << "an exception reached the host";
        EXPECT_EQ(status, 2);
        EXPECT_TRUE(linkIsDown());
      });
}

// A calculator request may fail (a ComError or std::bad_alloc to its caller), but whatever
// it made on the way is owned: after KOVAX_TERMINATE nothing is left.
TEST_F(ExhaustedMemoryTest, CalculatorRequestsLeaveNothingBehindOnAnyFailurePath) {
#if !defined(_WIN32)
  const KovaxComCounters before = KovaxCom_Counters();
#endif
  for (bool onward : {false, true}) {
    SCOPED_TRACE(onward ? "memory exhausted from that allocation on" : "that one allocation failing");
    const int32_t full[] = {1, 2, 3}, pair[] = {3, 1};
    sweep(
        onward, [this] { startLink(kThree); },
        [&] {
          // The environment build with its full set, then a new component set.
          int32_t status = -1;
          try {
            GetPhysPropPtr("PR", 3, full, &status);
          } catch (...) {
          }
          GetPhysPropPtr("PR", 2, pair, &status);
        },
        [](bool) {
          KOVAX_TERMINATE();
          EXPECT_EQ(liveEngineObjects(), 0);
#if !defined(_WIN32)
          SetErrorInfo(0, nullptr);
          EXPECT_EQ(KovaxCom_Counters().lockedSafeArrays, 0);
#endif
        });
  }
#if !defined(_WIN32)
  SetErrorInfo(0, nullptr);
  const KovaxComCounters after = KovaxCom_Counters();
  EXPECT_EQ(after.liveSafeArrays, before.liveSafeArrays);
  EXPECT_EQ(after.liveBstrs, before.liveBstrs);
#endif
}

}  // namespace
}  // namespace kovax::test
