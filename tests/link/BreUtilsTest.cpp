// COM is started once and stopped once, whatever the callers do; the installation check
// asks the registry only while COM is not running.
#include "link/BreUtils.h"
#include "routines/KovaxRoutines.h"

#include <string>
#include <thread>
#include <vector>

#include "tests/support/AllocationHooks.h"
#include "tests/support/HostTranscript.h"
#include "tests/support/InstallationKey.h"

namespace kovax::test {
namespace {

// Exercises starting and stopping COM and the installation check, judging them from outside by the
// calling thread's apartment, the texts the host received and, off Windows, counts of the COM
// calls made. Started state outlives a single call, so each test fixes its starting point first:
// it reads the counters, or writes or removes the installation key, and only then acts. The probe
// is itself a COM start and stop, which is why its place among the counter readings matters.
const char* const kNotInstalled = "BRE module not installed. Please install before using package";

// Whether the calling thread is in an apartment, found without leaving a trace: S_OK
// when it was not (and is not afterwards), S_FALSE when it was.
HRESULT probeApartment() {
  HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
  // S_FALSE also takes a reference, so both successes need this matching call; a failure such as
  // RPC_E_CHANGED_MODE took none and must not be balanced.
  if (SUCCEEDED(hr)) CoUninitialize();
  return hr;
}

#if !defined(_WIN32)
long coInitializeCalls() { return KovaxCom_Counters().coInitializeCalls; }
long coUninitializeCalls() { return KovaxCom_Counters().coUninitializeCalls; }
#endif

class BreComTest : public FreshHost {
 protected:
  void TearDown() override {
    // Runs whether or not the test left COM started, since a stop without a start does nothing.
    // Tests may therefore end with COM running.
    BreUninitializeCom();
    FreshHost::TearDown();
  }
};

TEST_F(BreComTest, TwoStartsInitializeComOnce) {
#if !defined(_WIN32)
  long before = coInitializeCalls();
#endif
  EXPECT_GE(BreInitializeCom(), 0);
  // A second CoInitializeEx on this thread would have answered S_FALSE, so S_OK shows that the
  // repeated start did not reach COM.
  EXPECT_EQ(BreInitializeCom(), S_OK);
  EXPECT_EQ(BreComStarted(), 1);
#if !defined(_WIN32)
  EXPECT_EQ(coInitializeCalls() - before, 1);
#endif
  BreUninitializeCom();
  EXPECT_EQ(BreComStarted(), 0);
  EXPECT_EQ(probeApartment(), S_OK) << "one stop left COM initialised: it was started twice";
}

TEST_F(BreComTest, StartStopStartInitializesTwiceAndUninitializesOnce) {
#if !defined(_WIN32)
  long initBefore = coInitializeCalls(), uninitBefore = coUninitializeCalls();
#endif
  EXPECT_GE(BreInitializeCom(), 0);
  BreUninitializeCom();
  EXPECT_EQ(probeApartment(), S_OK);
  EXPECT_GE(BreInitializeCom(), 0);
  EXPECT_EQ(BreComStarted(), 1);
#if !defined(_WIN32)
  // Two starts and one probe make 3 initialisations, one stop and the same probe make 2
  // uninitialisations. Both readings must come before the closing probe, which would add one to
  // each.
  EXPECT_EQ(coInitializeCalls() - initBefore, 2 + 1);  // the probe's own initialisation counts once
  EXPECT_EQ(coUninitializeCalls() - uninitBefore, 1 + 1);
#endif
  EXPECT_EQ(probeApartment(), S_FALSE) << "COM runs after the second start";
}

TEST_F(BreComTest, StopWithoutStartLeavesTheCallersApartmentAlone) {
  // The test holds the only reference of its own here, so a single unmatched CoUninitialize below
  // would take the thread out of its apartment and turn the probe's S_FALSE into S_OK.
  ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
#if !defined(_WIN32)
  long before = coUninitializeCalls();
#endif
  BreUninitializeCom();
  BreUninitializeCom();
#if !defined(_WIN32)
  EXPECT_EQ(coUninitializeCalls(), before);
#endif
  EXPECT_EQ(probeApartment(), S_FALSE) << "the caller's apartment was left";
  CoUninitialize();
  EXPECT_EQ(HostSim_HistoryCount(), 0);
}

TEST_F(BreComTest, ThreadAlreadySingleThreadedFailsWithTextAndStatus) {
  HRESULT hr = S_OK;
  int32_t started = -1;
  // The apartment kind belongs to a thread, so the conflict is staged on a thread of its own and
  // the test's thread stays free for the later start.
  std::thread sta([&] {
    HRESULT own = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    hr = BreInitializeCom();
    started = BreComStarted();
    if (SUCCEEDED(own)) CoUninitialize();
  });
  // The lambda writes hr and started by reference; they may be read only after the join.
  sta.join();
  EXPECT_EQ(hr, RPC_E_CHANGED_MODE);
  EXPECT_EQ(started, 0);
  const std::vector<std::string> text = {"CoInitializeEx failed in BreUtils: Failed to initialize COM library."};
  EXPECT_EQ(historyTexts(), text);
  EXPECT_EQ(terminalTexts(), text);
  // The failure leaves nothing behind: a later start on a free thread succeeds.
  EXPECT_GE(BreInitializeCom(), 0);
  EXPECT_EQ(BreComStarted(), 1);
}

// Tests of this group change the installation key; ctest runs them under one resource lock.
class BreInstallationTest : public BreComTest {
 protected:
  // As a member it outlives TearDown, so its destructor runs after COM has been stopped.
  InstallationKeyRestorer restorer_;
};

TEST_F(BreInstallationTest, KeyPresentIsInstalledWithoutMessages) {
  writeInstallationKey();
  EXPECT_EQ(BreCheckInstallation(), S_OK);
  // Neither of the two answers, so a 1 below must have been written by the call.
  int32_t flag = -1;
  KOVAX_CHKBREINST(&flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(HostSim_HistoryCount(), 0);
  EXPECT_EQ(BreComStarted(), 0) << "the check starts nothing";
}

TEST_F(BreInstallationTest, KeyAbsentWritesOneMessageAndFails) {
  removeInstallationKey();
  EXPECT_EQ(BreCheckInstallation(), E_FAIL);
  EXPECT_EQ(historyTexts(), std::vector<std::string>{kNotInstalled});
  EXPECT_EQ(terminalTexts(), std::vector<std::string>{kNotInstalled});
}

TEST_F(BreInstallationTest, ChkBreInstOnMissingKeyAnswersZeroWithBothTexts) {
  removeInstallationKey();
  int32_t flag = 7;
  KOVAX_CHKBREINST(&flag);
  EXPECT_EQ(flag, 0);
  const std::vector<std::string> texts = {kNotInstalled, "Error in KOVAX_CHKBREINST"};
  EXPECT_EQ(historyTexts(), texts);
  EXPECT_EQ(terminalTexts(), texts);
  EXPECT_EQ(HostSim_MsgCheckCount(), 0) << "no host error";
}

TEST_F(BreInstallationTest, WhileComRunsTheRegistryIsNotAsked) {
  writeInstallationKey();
  ASSERT_GE(BreInitializeCom(), 0);
  // With the key gone, S_OK can only come from COM being started.
  removeInstallationKey();
  EXPECT_EQ(BreCheckInstallation(), S_OK);
  int32_t flag = 0;
  KOVAX_CHKBREINST(&flag);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(HostSim_HistoryCount(), 0);
  EXPECT_EQ(BreComStarted(), 1) << "the check stops nothing";

  BreUninitializeCom();
  EXPECT_EQ(BreCheckInstallation(), E_FAIL) << "after the stop the registry is asked again";
}

TEST_F(BreInstallationTest, UnreadableKeyCountsAsNotInstalled) {
  UnreadableInstallationKey unreadable;
  if (!unreadable.active() || installationKeyExists())
    GTEST_SKIP() << "this registry does not refuse reading a key whose DACL grants nothing";
  EXPECT_EQ(BreCheckInstallation(), E_FAIL);
  int32_t flag = 1;
  KOVAX_CHKBREINST(&flag);
  EXPECT_EQ(flag, 0);
  // The first text comes from the direct check, the other two from KOVAX_CHKBREINST, which runs
  // the check again and adds its own line.
  EXPECT_EQ(historyTexts(), (std::vector<std::string>{kNotInstalled, kNotInstalled, "Error in KOVAX_CHKBREINST"}));
}

// No memory at any one point of the check: nothing is thrown into the host, and the
// answer is 1 only when the key is there.
TEST_F(BreInstallationTest, ChkBreInstWithoutMemoryThrowsNothing) {
  for (const bool present : {true, false}) {
    if (present) {
      writeInstallationKey();
    } else {
      removeInstallationKey();
    }
    // Fails the first allocation, then the second, and so on. If an undisturbed call makes 3, the
    // round with failing = 4 fails nothing, made is 3 and the loop ends. HasFailure stops it too,
    // so a broken round is reported once.
    for (long failing = 1;; ++failing) {
      int32_t flag = -1;
      bool threw = false;
      failAllocationNumber(failing);
      try {
        KOVAX_CHKBREINST(&flag);
      } catch (...) {
        threw = true;
      }
      // The hook must be off before the trace text is built, because those strings allocate as
      // well.
      const long made = stopFailingAllocations();
      SCOPED_TRACE("key present " + std::to_string(present) + ", allocation " + std::to_string(failing) + " failed");
      EXPECT_FALSE(threw) << "an exception reached the host";
      // An answer of 0 is accepted even with the key present, as the check itself may have run out
      // of memory; an untouched -1 is not.
      EXPECT_TRUE(flag == 0 || (present && flag == 1)) << flag;
      if (made < failing || HasFailure()) break;
    }
  }
}

}  // namespace
}  // namespace kovax::test
