// Calculators by property-package name and component list, each made once per link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ComError.h"
#include "engine/com/ZivAreControl.h"
#include "hostsim/HostControl.h"
#include "link/BreEnvironmentCache.h"
#include "link/BreLinkState.h"
#include "routines/KovaxRoutines.h"
#include "tests/support/EngineFixture.h"

namespace kovax::test {
namespace {

// Checks that calculators are made once and then shared, by comparing the pointers handed out and
// counting engine calls. A request leads from the package name to an environment record in the
// link's chain, and from the component list to a set in that record; whatever is missing is built
// and put at the front of its chain. Component lists hold host numbers counted from 1. Tests of
// reuse first make their calculators, then reset the engine's counters, so that later calls show
// up as a count above 0.
const std::vector<std::string> kThree = {"74-82-8", "74-84-0", "74-98-6"};

class EnvironmentCacheTest : public EngineFixture {
 protected:
  static BreEnvironment* record(const char* name) { return FindEnvironment(name); }
  // The full set is in the chain too, so a record on which no other list has been requested counts
  // 1.
  static int32_t setCount(const BreEnvironment& r) {
    int32_t n = 0;
    for (const BreComponentSet* s = r.componentSets.get(); s; s = s->next.get()) ++n;
    return n;
  }
};

TEST_F(EnvironmentCacheTest, FirstRequestBuildsTheEnvironmentWithEveryAvailableComponent) {
  startLink(kThree);
  ComPtr<bre::IPhysProp> full = calculator("PR", {1, 2, 3});
  ASSERT_TRUE(full);
  BreEnvironment* pr = record("PR");
  ASSERT_NE(pr, nullptr);
  EXPECT_EQ(pr->componentCount, 3);
  ASSERT_NE(pr->fullSet, nullptr);
  // The full set is the first one made, so at this point it is also the head of the chain.
  EXPECT_EQ(pr->fullSet, pr->componentSets.get());
  EXPECT_EQ(pr->fullSet->owner, pr);
  EXPECT_EQ(pr->fullSet->hostIndices, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(full.get(), pr->fullSet->physProp.get());
  EXPECT_EQ(ZivAreControl_CallCount("Add"), 1);
  EXPECT_EQ(ZivAreControl_CallCount("Load"), 1);
  EXPECT_EQ(ZivAreControl_CallCount("AddComponents"), 1);
  // The full set takes its calculator from the environment itself; NewPhysProp is needed only for
  // other lists.
  EXPECT_EQ(ZivAreControl_CallCount("NewPhysProp"), 0);
  EXPECT_TRUE(transcript().empty());
}

TEST_F(EnvironmentCacheTest, TheFullListAndASingleComponentReuseTheFullSetWithoutAnEngineCall) {
  startLink(kThree);
  ComPtr<bre::IPhysProp> full = calculator("PR", {1, 2, 3});
  ZivAreControl_Reset();
  EXPECT_EQ(calculator("PR", {1, 2, 3}).get(), full.get());
  // A single component does not get a set of its own: the full set answers for it.
  EXPECT_EQ(calculator("PR", {2}).get(), full.get());
  EXPECT_EQ(engineCalls(), 0);
  EXPECT_EQ(setCount(*record("PR")), 1);
}

TEST_F(EnvironmentCacheTest, EachDistinctListGetsOneSetAndAnotherOrderIsAnotherList) {
  startLink(kThree);
  ComPtr<bre::IPhysProp> full = calculator("PR", {1, 2, 3});
  ComPtr<bre::IPhysProp> reversed = calculator("PR", {3, 2, 1});
  ComPtr<bre::IPhysProp> pair = calculator("PR", {1, 3});
  ASSERT_TRUE(reversed);
  ASSERT_TRUE(pair);
  // The pointers held by the test keep the objects alive, so different addresses really mean
  // different objects.
  EXPECT_NE(reversed.get(), full.get());
  EXPECT_NE(pair.get(), reversed.get());
  // One each for {3, 2, 1} and {1, 3}; the full list needs none.
  EXPECT_EQ(ZivAreControl_CallCount("NewPhysProp"), 2);
  EXPECT_EQ(ZivAreControl_CallCount("PutComponents"), 2);

  ZivAreControl_Reset();
  EXPECT_EQ(calculator("PR", {3, 2, 1}).get(), reversed.get());
  EXPECT_EQ(calculator("PR", {1, 3}).get(), pair.get());
  EXPECT_EQ(engineCalls(), 0);
  const BreEnvironment& pr = *record("PR");
  // The full set, {3, 2, 1} and {1, 3}; the repeated requests added nothing.
  EXPECT_EQ(setCount(pr), 3);
  EXPECT_EQ(pr.componentSets->hostIndices, (std::vector<int32_t>{1, 3}));  // newest first
  EXPECT_EQ(pr.componentSets->owner, &pr);
}

TEST_F(EnvironmentCacheTest, NamesAreFoundExactlyAndEachBuiltOnce) {
  startLink(kThree);
  ASSERT_TRUE(calculator("PR", {1, 2}));
  ASSERT_TRUE(calculator("SRK", {1, 2}));
  // A name without a package still gets its record, kept and found like any other.
  EXPECT_EQ(requestOutcome("NRTL", {1, 2}), "COM error " + hrText(E_POINTER));
  // Neither letter case nor a trailing blank is evened out in this lookup.
  EXPECT_EQ(FindEnvironment("pr"), nullptr);
  EXPECT_EQ(FindEnvironment("PR "), nullptr);
  // NRTL counts as well, because its environment is added before loading the package fails.
  EXPECT_EQ(ZivAreControl_CallCount("Add"), 3);

  EXPECT_EQ(requestOutcome("UNIQUAC", {1, 2}), "COM error " + hrText(E_POINTER));
  EXPECT_EQ(ZivAreControl_CallCount("Add"), 4);
  std::vector<std::string> names;
  for (const BreEnvironment* r = breLinkState().breLink->FirstEnvironment(); r; r = r->next.get())
    names.emplace_back(r->name);
  EXPECT_EQ(names, (std::vector<std::string>{"UNIQUAC", "NRTL", "SRK", "PR"}));

  ZivAreControl_Reset();
  EXPECT_TRUE(calculator("PR", {1, 2}));
  EXPECT_EQ(requestOutcome("NRTL", {1, 2}), "COM error " + hrText(E_POINTER));
  EXPECT_EQ(engineCalls(), 0);
  // NRTL was requested twice but is reported once, since the second request finds the failed
  // record and does not try again.
  EXPECT_EQ(transcript(), concat({{"Failed to load BRE property package NRTL"},
                                  hostErrorLines(4),
                                  {"Failed to load BRE property package UNIQUAC"},
                                  hostErrorLines(4)}));
}

TEST_F(EnvironmentCacheTest, NoAvailableComponentStillGivesAnEmptyEnvironmentAndFullSet) {
  ASSERT_EQ(initialize({"", "METHANE"}), 0);
  // The empty list equals the full set here, as neither entry gave a component number, so a
  // calculator is handed out.
  EXPECT_EQ(requestOutcome("PR", {}), "calculator");
  const BreEnvironment& pr = *record("PR");
  ASSERT_NE(pr.fullSet, nullptr);
  EXPECT_EQ(pr.fullSet->count, 0);
  EXPECT_TRUE(pr.fullSet->physProp);
  EXPECT_EQ(ZivAreControl_CallCount("AddComponents"), 1);
  // Host number 1 is within the list, but its entry has no engine component, and that is refused
  // like a number outside the list.
  EXPECT_EQ(requestOutcome("PR", {1}), "none");
  EXPECT_EQ(transcript(),
            std::vector<std::string>{"Error: Component number 1 in component list not found in ZivAre database"});
}

// Host numbers the list does not have are components without an engine counterpart.
struct BadList {
  const char* what;
  std::vector<int32_t> hostIndices;
  // The first number that cannot be used, which need not be the first in the list: {1, 0, 2}
  // reports 0.
  int32_t reported;
};

class BadComponentListTest : public EnvironmentCacheTest, public ::testing::WithParamInterface<BadList> {};

TEST_P(BadComponentListTest, NamesTheFirstBadNumberAndGivesNoCalculator) {
  startLink(kThree);
  HostSim_ClearCaptures();
  EXPECT_EQ(requestOutcome("PR", GetParam().hostIndices), "none");
  EXPECT_EQ(transcript(), std::vector<std::string>{"Error: Component number " + std::to_string(GetParam().reported) +
                                                   " in component list not found in ZivAre database"});
  // The numbers are checked before a set is begun, so a refused list costs no engine object.
  EXPECT_EQ(ZivAreControl_CallCount("NewPhysProp"), 0);
}

INSTANTIATE_TEST_SUITE_P(Lists, BadComponentListTest,
                         ::testing::Values(BadList{"Zero", {1, 0, 2}, 0}, BadList{"PastTheEnd", {4}, 4},
                                           BadList{"Negative", {2, -1}, -1},
                                           BadList{"FarPastTheEnd", {1, 2, 1000000}, 1000000}),
                         [](const ::testing::TestParamInfo<BadList>& info) { return std::string(info.param.what); });

TEST_F(EnvironmentCacheTest, NegativeCountGivesNoCalculatorAndNoSet) {
  startLink(kThree);
  HostSim_ClearCaptures();
  int32_t status = -1;
  const int32_t one = 1;
  // Only one number stands behind the pointer, so the count has to be refused before the list is
  // read. The caller gets an empty pointer with status 0, not an exception.
  EXPECT_FALSE(GetPhysPropPtr("PR", -2, &one, &status));
  EXPECT_EQ(status, 0);
  EXPECT_EQ(transcript(), std::vector<std::string>{"Error: Component count -2 in component list is negative"});
  // The record and its full set are built all the same; only the set for the refused list is
  // missing.
  EXPECT_EQ(setCount(*record("PR")), 1);
}

TEST_F(EnvironmentCacheTest, AFailedBuildIsKeptAndNeverRebuiltOrUsed) {
  startLink(kThree);
  ASSERT_EQ(ZivAreControl_FailOperation("GetPhysProp", kInjectedFailure, 1), 0);
  EXPECT_EQ(requestOutcome("PR", {1, 2, 3}), "COM error " + hrText(E_POINTER));
  const BreEnvironment& pr = *record("PR");
  ASSERT_NE(pr.fullSet, nullptr);
  // The set object was made before its calculator failed. Its empty reference stays, and later
  // requests for this package answer E_POINTER.
  EXPECT_FALSE(pr.fullSet->physProp);

  // The injected failure was for the first call only, so the engine would work by now; the zero
  // count below shows that nobody asks it.
  ZivAreControl_Reset();
  // One list of each kind: a single component, another order, and the full list.
  for (const std::vector<int32_t>& list : {std::vector<int32_t>{2}, {3, 1}, {1, 2, 3}})
    EXPECT_EQ(requestOutcome("PR", list), "COM error " + hrText(E_POINTER));
  EXPECT_EQ(engineCalls(), 0);
  EXPECT_EQ(transcript(), concat({{"Failed to create BRE environment"}, hostErrorLines(4)}));
}

TEST_F(EnvironmentCacheTest, AShortComponentAnswerIsNeverReadPast) {
  startLink(kThree);
  ASSERT_TRUE(calculator("PR", {1, 2, 3}));
  ASSERT_EQ(ZivAreControl_ShortAnswer("GetComponents", 1), 0);
  EXPECT_EQ(requestOutcome("PR", {3, 1}), "COM error " + hrText(DISP_E_BADINDEX));
  // The set under construction is dropped on failure, leaving just the full set.
  EXPECT_EQ(setCount(*record("PR")), 1);
}

TEST_F(EnvironmentCacheTest, ANameTooLongForItsRecordIsRefusedBeforeAnythingIsMade) {
  startLink(kThree);
  // One character more than the 31 a record's name may have, so this is the shortest name refused.
  const std::string name(32, 'P');
  EXPECT_EQ(requestOutcome(name.c_str(), {1, 2}), "COM error " + hrText(E_INVALIDARG));
  // The length is checked before the record is made, so unlike a failed build this leaves nothing
  // in the chain.
  EXPECT_EQ(breLinkState().breLink->FirstEnvironment(), nullptr);
  EXPECT_EQ(ZivAreControl_CallCount("Add"), 0);
  EXPECT_EQ(transcript(),
            std::vector<std::string>{"Error: Property package name " + name + "... is longer than 31 characters"});
}

// A request's lookup by the host's eight characters answers what the lookup by package
// name answers, whether it repeats the last request or not: the list is changed in place
// in the same buffer, the name is spelt another way, the link is restarted on another
// host list and stopped.
TEST_F(EnvironmentCacheTest, ARequestByTheHostsCharactersAnswersAsTheLookupByName) {
  struct Step {
    const char* hostName;  // eight characters, blank-padded
    const char* name;      // the package name they give
    std::vector<int32_t> list;
  };
  // The order of the steps matters, as each differs from the one before in a chosen way: not at
  // all, in order, in one number, by a longer list with the same beginning, or in the package
  // alone. "PR xx   " gives PR because the name ends at its first blank.
  const std::vector<Step> steps = {
      {"PR      ", "PR", {1, 2}}, {"PR      ", "PR", {1, 2}},    {"PR      ", "PR", {2, 1}},
      {"PR      ", "PR", {1, 3}}, {"PR      ", "PR", {1, 3, 2}}, {"PR      ", "PR", {1, 2, 3}},
      {"PR      ", "PR", {2}},    {"PR      ", "PR", {3}},       {"PR      ", "PR", {3}},
      {"PR      ", "PR", {}},     {"PR      ", "PR", {1, 2}},    {"SRK     ", "SRK", {1, 2}},
      {"PR xx   ", "PR", {1, 2}}, {"PR      ", "PR", {1, 2}},    {"SRK     ", "SRK", {3}},
      {"PR      ", "PR", {3}},
  };
  const auto checkSteps = [&](const char* when) {
    std::vector<int32_t> list;  // one buffer for every request, as a host reuses its own
    for (const Step& step : steps) {
      // Assigning a list that fits the buffer keeps its address while the numbers change, so an
      // answer remembered by pointer instead of by content would be wrong here.
      list = step.list;
      int32_t status = -1;
      // Asked before the lookup by name, so that this call is the one that has to build a missing
      // set or recall the last request.
      const ComPtr<bre::IPhysProp> byHost = GetPhysPropPtr(HostPackageName{step.hostName},
                                                           static_cast<int32_t>(list.size()), list.data(), &status);
      EXPECT_EQ(status, 0);
      // Inside a lambda this leaves only the lambda; the test itself goes on with the next link.
      ASSERT_TRUE(byHost) << when << ": " << step.hostName << " of " << list.size() << " components";
      EXPECT_EQ(byHost.get(), calculator(step.name, list).get())
          << when << ": " << step.hostName << " of " << list.size() << " components";
    }
  };
  startLink(kThree);
  checkSteps("first link");
  // The same components in another host order: a new link whose sets hold other components.
  startLink({"74-98-6", "74-82-8", "74-84-0"});
  // The numbers 1 and 2 now stand for 74986 and 74828 instead of 74828 and 74840, so anything
  // remembered from the first link would give the wrong calculator.
  checkSteps("restarted link");
  // A number the new list lacks is refused again, after a request the memory could answer.
  const std::vector<int32_t> pair = {1, 2}, beyond = {1, 4};
  int32_t status = -1;
  ASSERT_TRUE(GetPhysPropPtr(HostPackageName{"PR      "}, 2, pair.data(), &status));
  EXPECT_FALSE(GetPhysPropPtr(HostPackageName{"PR      "}, 2, beyond.data(), &status));
  ASSERT_TRUE(GetPhysPropPtr(HostPackageName{"PR      "}, 1, &pair[1], &status));
  EXPECT_FALSE(GetPhysPropPtr(HostPackageName{"PR      "}, 1, &beyond[1], &status));
  KOVAX_TERMINATE();
  // The same request succeeded before the stop. An answer kept beyond the link's life would come
  // back here instead of the exception.
  EXPECT_THROW(GetPhysPropPtr(HostPackageName{"PR      "}, 2, pair.data(), &status), ComError);
}

TEST_F(EnvironmentCacheTest, WithoutALinkThereIsNothingToFind) {
  EXPECT_EQ(FindEnvironment("PR"), nullptr);
  EXPECT_EQ(requestOutcome("PR", {1}), "COM error " + hrText(E_POINTER));
  const int32_t one = 1;
  EXPECT_EQ(CheckComponentsFound(1, &one), E_FAIL);
  // With a count of 0 nothing is read, so the null pointer is allowed and the missing link does
  // not matter.
  EXPECT_EQ(CheckComponentsFound(0, nullptr), S_OK);
  // The one text comes from CheckComponentsFound; the request before it failed for want of a link
  // without writing anything.
  EXPECT_EQ(transcript(),
            std::vector<std::string>{"Error: Component number 1 in component list not found in ZivAre database"});
}

}  // namespace
}  // namespace kovax::test
