// KOVAX_GETCAS: the CAS table in the host's pool, built once per host context, and the
// link started from it.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/com/ZivAreControl.h"
#include "hostsim/HostControl.h"
#include "interfaces/HostServices.h"
#include "link/BreLinkState.h"
#include "routines/KovaxRoutines.h"
#include "tests/support/EngineFixture.h"

namespace kovax::test {
namespace {

// Drives the component registration and reads its result straight from the simulated host's pool.
// The way there leads from the context block to the registration block, whose first word says
// whether the table is ready and whose second holds the table's block ID, and from there to the
// text the link is started from. Blocks refer to each other by ID, which must be turned into a
// location before use, and locations count words from 1, hence the subtraction here. Calling
// setHostComponents again gives a new context, and so a new registration.
int32_t& poolWord(int32_t k) { return HOST_POOL[k - 1]; }

// Usable only once a registration exists: the context's word stays 0 when making one has failed.
int32_t registrationLocation() {
  const int32_t context = HostSim_BlockLocation(HostSim_ContextBlockId());
  return HostSim_BlockLocation(poolWord(context + kHostSimRegistrationWord));
}

int32_t tableId() { return poolWord(registrationLocation() + 1); }

// The table's entries as the pool holds them, 16 characters each.
std::vector<std::string> tableEntries() {
  const int32_t words = HostSim_BlockWords(tableId());
  const auto* text = reinterpret_cast<const char*>(&poolWord(HostSim_BlockLocation(tableId())));
  std::vector<std::string> entries;
  // The index counts words while the text is addressed in bytes: the second entry has i = 4 and
  // starts at byte 16. A tail shorter than four words is left out.
  for (int32_t i = 0; i + 4 <= words; i += 4) entries.emplace_back(text + 4 * i, 16);
  return entries;
}

// The text must not exceed 16 characters, or the unsigned subtraction wraps round and the string
// constructor throws. "74828" gets 11 blanks.
std::string padded(const std::string& s) { return s + std::string(16 - s.size(), ' '); }

class ComponentRegistrationTest : public EngineFixture {};

struct CasCase {
  const char* what;
  const char* hostText;  // as HOST_COMPCAS hands it out
  std::string entry;     // the 16 characters stored
};

class CasNormalisationTest : public EngineFixture, public ::testing::WithParamInterface<CasCase> {};

TEST_P(CasNormalisationTest, StoresTheDigitsLeftAlignedAndBlankPadded) {
  setHostComponents({GetParam().hostText});
  registerComponents();
  EXPECT_EQ(tableEntries(), std::vector<std::string>{GetParam().entry});
}

// Only hyphens are dropped: " 74 82-8" keeps its leading and inner blanks and becomes the 7
// characters " 74 828" with 9 blanks behind. The first field becomes part of the test's name, so
// it must be unique and free of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Texts, CasNormalisationTest,
                         ::testing::Values(CasCase{"TwoHyphens", "7732-18-5", padded("7732185")},
                                           CasCase{"SixteenWithoutHyphens", "1234567890123456", "1234567890123456"},
                                           CasCase{"OnlyHyphens", "----------------", std::string(16, ' ')},
                                           CasCase{"HyphensAtTheEdges", "-74-82-8-", padded("74828")},
                                           CasCase{"BlanksKept", " 74 82-8", padded(" 74 828")}),
                         [](const ::testing::TestParamInfo<CasCase>& info) { return std::string(info.param.what); });

TEST_F(ComponentRegistrationTest, FirstCallBuildsTheTableAndStartsTheLinkForIt) {
  setHostComponents({"74-82-8", "74-84-0", "74-98-6"});
  EXPECT_EQ(registerComponents(), 1);
  EXPECT_EQ(poolWord(registrationLocation()), 1);
  // Three entries of 16 characters at 4 characters a word.
  EXPECT_EQ(HostSim_BlockWords(tableId()), 12);
  EXPECT_EQ(tableEntries(), (std::vector<std::string>{padded("74828"), padded("74840"), padded("74986")}));
  ASSERT_NE(breLinkState().breLink, nullptr);
  EXPECT_EQ(breLinkState().breLink->componentCount, 3);
  EXPECT_EQ(breLinkState().breLink->availableCount, 3);
  // One block for the registration and one for the table.
  EXPECT_EQ(HostSim_CallCount(HOST_SERVICE_NEWBLOCK), 2);
  EXPECT_EQ(HostSim_CallCount(HOST_SERVICE_COMPCAS), 3);
  // The captured calls are numbered from 0, the host's components from 1.
  for (int32_t k = 0; k < 3; ++k) {
    int32_t component = 0;
    int32_t one = 0;
    ASSERT_EQ(HostSim_CompCasCallAt(k, &component, &one), 1);
    EXPECT_EQ(component, k + 1);
    EXPECT_EQ(one, 1);
  }
  EXPECT_TRUE(transcript().empty());
}

TEST_F(ComponentRegistrationTest, LaterCallsHandTheSameTableOverWithoutRebuildingIt) {
  setHostComponents({"74-82-8", "74-84-0"});
  ASSERT_EQ(registerComponents(), 1);
  // Kept only to compare addresses; it owns nothing and is not followed.
  const BreLink* link = breLinkState().breLink.get();
  // Forgets the calls of the first registration, so that the zeros below speak of the second call
  // alone.
  HostSim_ClearCaptures();
  ZivAreControl_Reset();

  EXPECT_EQ(registerComponents(), 1);
  EXPECT_EQ(HostSim_CallCount(HOST_SERVICE_NEWBLOCK), 0);
  EXPECT_EQ(HostSim_CallCount(HOST_SERVICE_COMPCAS), 0);
  EXPECT_EQ(breLinkState().breLink.get(), link);
  EXPECT_EQ(engineCalls(), 0);
}

TEST_F(ComponentRegistrationTest, ANewContextBringsANewListToTheLink) {
  setHostComponents({"74-82-8", "74-84-0"});
  ASSERT_EQ(registerComponents(), 1);
  setHostComponents({"7732-18-5"});
  ASSERT_EQ(registerComponents(), 1);
  EXPECT_EQ(breLinkState().breLink->componentCount, 1);
  EXPECT_EQ(breLinkState().breLink->breIds, std::vector<int32_t>{7732185});
  // Counted over both registrations: the second list gets a new link without a second engine
  // application being created.
  EXPECT_EQ(ZivAreControl_CallCount("Create:Application"), 1);
}

TEST_F(ComponentRegistrationTest, NoComponentsGiveAnEmptyTableAndAnEmptyLink) {
  setHostComponents({});
  EXPECT_EQ(registerComponents(), 1);
  // The table block exists even without components, so the registration still has an ID to hand
  // over.
  EXPECT_EQ(HostSim_BlockWords(tableId()), 0);
  EXPECT_EQ(HostSim_CallCount(HOST_SERVICE_COMPCAS), 0);
  ASSERT_NE(breLinkState().breLink, nullptr);
  EXPECT_EQ(breLinkState().breLink->componentCount, 0);
}

TEST_F(ComponentRegistrationTest, ARegistrationNotYetBuiltAnswersNotReadyAndDoesNothing) {
  setHostComponents({"74-82-8"});
  ASSERT_EQ(registerComponents(), 1);
  // Takes the link down first, so that finding none afterwards shows the call started nothing.
  KOVAX_TERMINATE();
  // Puts the ready word back to 0 while the blocks stay, which is how a registration looks before
  // its table is finished.
  poolWord(registrationLocation()) = 0;
  HostSim_ClearCaptures();
  ZivAreControl_Reset();

  EXPECT_EQ(registerComponents(), 0);
  EXPECT_EQ(breLinkState().breLink, nullptr);
  EXPECT_EQ(HostSim_CallCount(HOST_SERVICE_NEWBLOCK), 0);
  EXPECT_EQ(HostSim_CallCount(HOST_SERVICE_COMPCAS), 0);
  EXPECT_EQ(engineCalls(), 0);
  EXPECT_TRUE(transcript().empty());
}

TEST_F(ComponentRegistrationTest, AComponentWithoutACasNumberIsPassedOnAsTheHostLeftIt) {
  setHostComponents({"74-82-8", "74-84-0"});
  ASSERT_EQ(HostSim_SetComponentStatus(2, 0), 0);
  EXPECT_EQ(registerComponents(), 1);
  const std::vector<std::string> entries = tableEntries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0], padded("74828"));
  // The hyphens stay in, unlike in the first entry, whose component kept its status.
  EXPECT_EQ(entries[1], padded("74-84-0"));
  // Read as the link finds it: the first group of digits, which the engine does not know.
  EXPECT_EQ(breLinkState().breLink->breIds, (std::vector<int32_t>{74828, 74}));
  EXPECT_EQ(transcript(),
            std::vector<std::string>{"Information: Component number 2 in component list not found in ZivAre database"});
}

TEST_F(ComponentRegistrationTest, AFailedStartAnswersNotReady) {
  // Only the first call fails, which lets the second registration below succeed without resetting
  // anything.
  ASSERT_EQ(ZivAreControl_FailOperation("GetWorkspace", kInjectedFailure, 1), 0);
  setHostComponents({"74-82-8"});
  EXPECT_EQ(registerComponents(), 0);
  EXPECT_EQ(transcript(), concat({{"Error in KOVAX_INITIALIZE"}, hostErrorLines(3)}));
  // The table stays: the next call hands it over again and the link comes up.
  EXPECT_EQ(registerComponents(), 1);
}

TEST_F(ComponentRegistrationTest, ATableThereIsNoRoomForLeavesTheContextUnregistered) {
  setHostComponents({"74-82-8", "74-84-0"});
  // Fill the pool up to the two words the registration block takes, so the table finds no room.
  int32_t id = 0;
  const int32_t probe = HostSim_AllocateBlock(2, &id);
  // The probe block occupies the words probe and probe + 1, so everything after probe + 1 is free.
  // With the probe at 101 that is the pool's size less 102.
  const int32_t left = kHostPoolWords - (probe + 1);
  id = 0;
  // Leaves exactly two words: the registration block fits, the table of two entries, 8 words, does
  // not.
  ASSERT_NE(HostSim_AllocateBlock(left - 2, &id), 0);
  EXPECT_EQ(registerComponents(), 0);
  EXPECT_EQ(transcript(), concat({{"Error in KOVAX_GETCAS: the host's pool has no room for a block of 8 words; the "
                                   "component list cannot be registered"},
                                  hostErrorLines(4)}));
  // The registration block was made but must not stay linked to the context, or later calls would
  // find it without a table.
  EXPECT_EQ(poolWord(HostSim_BlockLocation(HostSim_ContextBlockId()) + kHostSimRegistrationWord), 0);
  // The next call starts the registration again rather than following a half-made one.
  HostSim_ClearCaptures();
  // The refusal now names 2 words instead of 8: the block from the first attempt still takes up
  // the last room, so even the registration block cannot be made.
  EXPECT_EQ(registerComponents(), 0);
  EXPECT_EQ(transcript(), concat({{"Error in KOVAX_GETCAS: the host's pool has no room for a block of 2 words; the "
                                   "component list cannot be registered"},
                                  hostErrorLines(4)}));
}

// Every refusal of the registration itself is a calculation failure to the host: its text,
// then host error 4.
TEST_F(ComponentRegistrationTest, ARegistrationThatCannotBeMadeIsRefusedWithHostError4) {
  setHostComponents({"74-82-8"});
  ASSERT_EQ(registerComponents(), 1);
  const int32_t tableIdWord = registrationLocation() + 1;
  const int32_t table = poolWord(tableIdWord);
  HostSim_ClearCaptures();
  poolWord(tableIdWord) = 987654;  // a table block the host does not have
  EXPECT_EQ(registerComponents(), 0);
  EXPECT_EQ(transcript(), concat({{"Error in KOVAX_GETCAS: the host's pool has no block with ID 987654; the "
                                   "component list cannot be registered"},
                                  hostErrorLines(4)}));
  // Restores the real ID before the next part, which works on a new context.
  poolWord(tableIdWord) = table;

  HostSim_ClearCaptures();
  setHostComponents({"74-82-8"});
  // Set after setHostComponents so that this count is the one read. 2147483647 / 4 + 1 is
  // 536870912, and four words for each would be 2147483648, one more than an int32 holds.
  HOST_PROPCTL[12] = std::numeric_limits<int32_t>::max() / 4 + 1;
  EXPECT_EQ(registerComponents(), 0);
  EXPECT_EQ(HostSim_CallCount(HOST_SERVICE_NEWBLOCK), 0);
  EXPECT_EQ(transcript(), concat({{"Error in KOVAX_GETCAS: 536870912 components are too many for a CAS table in "
                                   "the host's pool"},
                                  hostErrorLines(4)}));
}

TEST_F(ComponentRegistrationTest, ANegativeHostCountAllocatesNothingAndIsRefused) {
  setHostComponents({"74-82-8"});
  HOST_PROPCTL[12] = -3;
  // The count is refused by the link's start and not by the registration, so the host gets error 3
  // here rather than 4, and no block is asked for on the way.
  EXPECT_EQ(registerComponents(), 0);
  EXPECT_EQ(HostSim_CallCount(HOST_SERVICE_NEWBLOCK), 0);
  EXPECT_EQ(HostSim_CallCount(HOST_SERVICE_COMPCAS), 0);
  EXPECT_EQ(breLinkState().breLink, nullptr);
  EXPECT_EQ(transcript(), concat({{"Error: Component count -3 given to KOVAX_INITIALIZE is negative; the host's "
                                   "component list must hold 0 or more components",
                                   "Error in KOVAX_INITIALIZE"},
                                  hostErrorLines(3)}));
}

}  // namespace
}  // namespace kovax::test
