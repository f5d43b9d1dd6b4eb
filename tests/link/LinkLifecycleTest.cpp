// Start, keep, rebuild and stop of the engine link, and the ways a start fails.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/KovaxCom.h"
#include "engine/com/ZivAreControl.h"
#include "hostsim/HostControl.h"
#include "link/BreLinkState.h"
#include "link/BreUtils.h"
#include "routines/KovaxRoutines.h"
#include "tests/support/EngineFixture.h"
#include "tests/support/InstallationKey.h"

namespace kovax::test {
namespace {

const std::vector<std::string> kThree = {"74828", "74840", "74986"};

class LinkLifecycleTest : public EngineFixture {};

// Bare addresses that hold no reference: fit for comparing, but not to be followed once a later
// call may have released the objects.
struct Snapshot {
  const BreLink* link;
  const void* application;
  const void* workspace;
};

Snapshot snapshot() {
  const BreLinkState& s = breLinkState();
  return {s.breLink.get(), s.breApplication.get(), s.breWorkspace.get()};
}

// A link counts as down only when all three holders are empty and COM is stopped as well; one that
// lost its map but kept its application answers false.
bool linkIsDown() {
  const BreLinkState& s = breLinkState();
  return !s.breLink && !s.breApplication && !s.breWorkspace && BreComStarted() == 0;
}

TEST_F(LinkLifecycleTest, SameListAgainMakesNoEngineCallAndKeepsEveryObject) {
  ASSERT_EQ(initialize(kThree), 0);
  const Snapshot before = snapshot();
  // Taken before the reset and compared at the end: with the equal addresses it shows that the
  // second start neither added nor dropped an engine object. The reset makes engineCalls() cover
  // the second start alone.
  const int32_t live = liveEngineObjects();
  ZivAreControl_Reset();

  EXPECT_EQ(initialize(kThree), 0);
  EXPECT_EQ(engineCalls(), 0);
  const Snapshot after = snapshot();
  EXPECT_EQ(after.link, before.link);
  EXPECT_EQ(after.application, before.application);
  EXPECT_EQ(after.workspace, before.workspace);
  EXPECT_EQ(liveEngineObjects(), live);
  EXPECT_TRUE(transcript().empty());
}

// Any differing byte of the 16 n, or another count, is another list.
struct ListChange {
  // Becomes the last part of the test's name, so it must be unique within the suite and hold no
  // blanks or punctuation.
  const char* what;
  std::vector<std::string> entries;
};

class LinkRebuildTest : public EngineFixture, public ::testing::WithParamInterface<ListChange> {};

TEST_P(LinkRebuildTest, RebuildsTheMapOnTheSameApplication) {
  ASSERT_EQ(initialize(kThree), 0);
  const Snapshot before = snapshot();
  ZivAreControl_Reset();

  EXPECT_EQ(initialize(GetParam().entries), 0);
  const Snapshot after = snapshot();
  // The map's address is not compared with the old one, because the allocator may place a new map
  // where the old one was. The single GetWorkspace and GetComponentDatabase calls counted below
  // show the rebuild instead.
  EXPECT_NE(after.link, nullptr);
  EXPECT_EQ(after.application, before.application);
  EXPECT_EQ(ZivAreControl_CallCount("Create:Application"), 0);
  EXPECT_EQ(ZivAreControl_CallCount("GetWorkspace"), 1);
  EXPECT_EQ(ZivAreControl_CallCount("GetComponentDatabase"), 1);
  EXPECT_EQ(breLinkState().breLink->componentCount, static_cast<int32_t>(GetParam().entries.size()));
  EXPECT_EQ(BreComStarted(), 1);
}

// In TrailingBlank the third entry is 5 digits, 10 blanks and an x, 16 characters in all, so the x
// falls on the last byte of its entry. SameEntriesReordered shows that order counts: the same
// components in another order are another list.
INSTANTIATE_TEST_SUITE_P(Changes, LinkRebuildTest,
                         ::testing::Values(ListChange{"FirstByte", {"84828", "74840", "74986"}},
                                           ListChange{"LastDigit", {"74828", "74840", "74987"}},
                                           ListChange{"TrailingBlank",
                                                      {"74828", "74840",
                                                       std::string("74986") + std::string(10, ' ') + "x"}},
                                           ListChange{"FewerEntries", {"74828", "74840"}},
                                           ListChange{"MoreEntries", {"74828", "74840", "74986", "7732185"}},
                                           ListChange{"SameEntriesReordered", {"74840", "74828", "74986"}}),
                         [](const ::testing::TestParamInfo<ListChange>& info) { return std::string(info.param.what); });

TEST_F(LinkLifecycleTest, NoComponentsOnADownLinkComesUpEmptyAndStaysWhateverTheTable) {
  const int32_t zero = 0;
  int32_t status = -1;
  KOVAX_INITIALIZE(&zero, nullptr, &status);
  EXPECT_EQ(status, 0);
  ASSERT_NE(breLinkState().breLink, nullptr);
  EXPECT_EQ(breLinkState().breLink->componentCount, 0);
  EXPECT_EQ(breLinkState().breLink->availableCount, 0);

  const BreLink* link = breLinkState().breLink.get();
  ZivAreControl_Reset();
  const char garbage[] = "not a table at all";
  // With a count of 0 no byte of the table matters, so going from null to this text is no change
  // and the empty link is kept. An empty map must not be taken for a missing one.
  KOVAX_INITIALIZE(&zero, garbage, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(breLinkState().breLink.get(), link);
  EXPECT_EQ(engineCalls(), 0);
  EXPECT_TRUE(transcript().empty());
}

TEST_F(LinkLifecycleTest, TerminateWithoutStartOrTwiceDoesNothing) {
#if !defined(_WIN32)
  // The counter is not assumed to start at 0, so the case works with differences: none for stops
  // without a link, exactly one for a start followed by two stops.
  const long uninitialized = KovaxCom_Counters().coUninitializeCalls;
#endif
  KOVAX_TERMINATE();
  KOVAX_TERMINATE();
  EXPECT_TRUE(linkIsDown());
#if !defined(_WIN32)
  EXPECT_EQ(KovaxCom_Counters().coUninitializeCalls, uninitialized);
#endif

  ASSERT_EQ(initialize(kThree), 0);
  KOVAX_TERMINATE();
  KOVAX_TERMINATE();
  EXPECT_TRUE(linkIsDown());
#if !defined(_WIN32)
  EXPECT_EQ(KovaxCom_Counters().coUninitializeCalls, uninitialized + 1);
#endif
  EXPECT_TRUE(transcript().empty());
}

TEST_F(LinkLifecycleTest, ComErrorDuringRebuildTakesEverythingDownAndTheNextStartBeginsAnew) {
  ASSERT_EQ(initialize(kThree), 0);
  ASSERT_EQ(ZivAreControl_FailOperation("GetWorkspace", kInjectedFailure, 1), 0);

  EXPECT_EQ(initialize({"74828"}), 3);
  EXPECT_TRUE(linkIsDown());
  EXPECT_EQ(transcript(), concat({{"Error in KOVAX_INITIALIZE"}, hostErrorLines(3)}));
  EXPECT_EQ(liveEngineObjects(), 0);

  EXPECT_EQ(initialize({"74828"}), 0);
  // Two creations in the whole case: the first start and the start after the failure. The failed
  // rebuild made none, as it began with the application already there.
  EXPECT_EQ(ZivAreControl_CallCount("Create:Application"), 2);
  EXPECT_EQ(breLinkState().breLink->availableCount, 1);
}

// The other engine call of a rebuild fails here. The map that was up before is not kept as a
// fallback.
TEST_F(LinkLifecycleTest, ComErrorInTheComponentMapAlsoTakesAnUpLinkDown) {
  ASSERT_EQ(initialize(kThree), 0);
  ASSERT_EQ(ZivAreControl_FailOperation("GetComponentDatabase", kInjectedFailure, 1), 0);
  EXPECT_EQ(initialize({"74828"}), 3);
  EXPECT_TRUE(linkIsDown());
  EXPECT_EQ(transcript(), concat({{"Error in KOVAX_INITIALIZE"}, hostErrorLines(3)}));
}

TEST_F(LinkLifecycleTest, NotInstalledRefusesWithStatus2AndNeverStartsCom) {
  InstallationKeyRestorer restorer;
  removeInstallationKey();
#if !defined(_WIN32)
  // An unchanged count shows that the installation check comes before the COM start, so this
  // refusal has no COM start to undo.
  const long initialized = KovaxCom_Counters().coInitializeCalls;
#endif
  EXPECT_EQ(initialize(kThree), 2);
  EXPECT_TRUE(linkIsDown());
#if !defined(_WIN32)
  EXPECT_EQ(KovaxCom_Counters().coInitializeCalls, initialized);
#endif
  EXPECT_EQ(engineCalls(), 0);
  EXPECT_EQ(transcript(),
            concat({{"BRE module not installed. Please install before using package", "Error in KOVAX_INITIALIZE"},
                    hostErrorLines(2)}));
}

TEST_F(LinkLifecycleTest, ComStartRefusedOnASingleThreadedApartmentThreadIsStatus3) {
  int32_t status = -1;
  // Apartment state belongs to a thread, so the conflicting model is set up on a separate one and
  // the test's own thread stays as it was. status is written through a reference and read only
  // after join().
  std::thread caller([&] {
    // The calling thread already runs COM in another model: CoInitializeEx refuses.
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int32_t n = 3;
    const std::string table = casTable(kThree);
    KOVAX_INITIALIZE(&n, table.data(), &status);
    if (SUCCEEDED(hr)) CoUninitialize();
  });
  caller.join();
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(linkIsDown());
  EXPECT_EQ(engineCalls(), 0);
  EXPECT_EQ(transcript(), concat({{"CoInitializeEx failed in BreUtils: Failed to initialize COM library.",
                                   "Error in KOVAX_INITIALIZE"},
                                  hostErrorLines(3)}));
}

TEST_F(LinkLifecycleTest, NegativeCountIsRefusedWithStatus3AndTheLinkDown) {
  const std::string refusal =
      "Error: Component count -4 given to KOVAX_INITIALIZE is negative; the host's component list must hold 0 or "
      "more components";
  const int32_t negative = -4;
  // The first pass leaves the link down; the second shows that a negative count also takes down a
  // working link. The table is null in both, so the count must be judged before any entry is read.
  for (bool up : {false, true}) {
    SCOPED_TRACE(up ? "link up" : "link down");
    if (up) {
      ASSERT_EQ(initialize(kThree), 0);
    }
    // Without this the second pass would still find the first pass's refusal in the transcript.
    HostSim_ClearCaptures();
    int32_t status = -1;
    KOVAX_INITIALIZE(&negative, nullptr, &status);
    EXPECT_EQ(status, 3);
    EXPECT_TRUE(linkIsDown());
    EXPECT_EQ(transcript(), concat({{refusal, "Error in KOVAX_INITIALIZE"}, hostErrorLines(3)}));
  }
}

// The process-wide state as the library's unloading destroys it: workspace and application
// are released, COM stays started, and a component map still held is not destroyed.
TEST_F(LinkLifecycleTest, UnloadReleasesWorkspaceAndApplicationButNotTheMap) {
  ASSERT_EQ(initialize(kThree), 0);
  BreLinkState& live = breLinkState();
  // Taken before the move, because the case needs a way to reach the map once its holder is gone.
  BreLink* left = live.breLink.get();
  {
    // Its destruction at the end of the block is what the case tests. The members are moved in, so
    // the live state no longer owns them and nothing is released twice.
    BreLinkState unloading;
    unloading.breApplication = std::move(live.breApplication);
    unloading.breWorkspace = std::move(live.breWorkspace);
    unloading.breLink = std::move(live.breLink);
  }
  EXPECT_EQ(ZivAreControl_LiveObjects("Workspace"), 0);
  EXPECT_EQ(ZivAreControl_LiveObjects("Application"), 0);
  EXPECT_EQ(ZivAreControl_LiveObjects("Component"), 3) << "the map's components were released";
  EXPECT_EQ(left->availableCount, 3);
  EXPECT_EQ(BreComStarted(), 1);
  delete left;  // what an unloaded library leaves to the process
}

}  // namespace
}  // namespace kovax::test
