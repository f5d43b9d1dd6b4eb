// The map between host component numbers and the engine's component database.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/com/ZivAreControl.h"
#include "link/BreEnvironmentCache.h"
#include "link/BreLink.h"
#include "link/BreLinkState.h"
#include "routines/KovaxRoutines.h"
#include "tests/support/EngineFixture.h"

namespace kovax::test {
namespace {

struct ParseCase {
  const char* entry;  // as many characters as the entry has; padded to 16 with blanks
  int32_t number;
};

class ParseCasNumberTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCasNumberTest, ReadsTheLeadingNumberOfAtMost15Characters) {
  std::string entry = GetParam().entry;
  entry.resize(16, ' ');
  EXPECT_EQ(BreLink::ParseCasNumber(entry.data()), GetParam().number) << '"' << entry << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ParseCasNumberTest,
    ::testing::Values(ParseCase{"74828", 74828}, ParseCase{"7732185", 7732185}, ParseCase{"", -1},  // blanks only
                      ParseCase{"METHANE", -1},                                                     // letters
                      ParseCase{"74-82-8", 74},           // hyphens left in: the first group alone
                      ParseCase{"  74828", 74828},        // leading blanks skipped
                      ParseCase{"0000", -1},              // zero is no number
                      ParseCase{"74828X", 74828},         // stops at the first non-digit
                      ParseCase{"1234567890123456", -1},  // the 16th character never counts; too big for int32
                      ParseCase{"000000000074828", 74828}, ParseCase{"0000000000748289", 74828},  // 16th digit ignored
                      ParseCase{"2147483647", 2147483647}, ParseCase{"2147483648", -1}));

TEST(ParseCasNumberTest, ZeroByteEndsTheEntryEarly) {
  const char entry[16] = {'7', '4', '\0', '9', '9', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  EXPECT_EQ(BreLink::ParseCasNumber(entry), 74);
}

class ComponentMapTest : public EngineFixture {
 protected:
  static const BreLink& link() { return *breLinkState().breLink; }
};

TEST_F(ComponentMapTest, EngineLackingTheSecondComponentLeavesAGapInTheMap) {
  ASSERT_EQ(ZivAreControl_FailItem(74840, kInjectedFailure), 0);
  ASSERT_EQ(initialize({"74828", "74840", "74986"}), 0);
  EXPECT_EQ(link().componentCount, 3);
  EXPECT_EQ(link().availableCount, 2);
  EXPECT_EQ(link().available, (std::vector<uint8_t>{1, 0, 1}));
  EXPECT_EQ(link().breIds, (std::vector<int32_t>{74828, 74840, 74986}));
  EXPECT_EQ(link().hostIndexOfBre, (std::vector<int32_t>{1, 3}));
  EXPECT_EQ(link().breIndexOfHost, (std::vector<int32_t>{0, -1, 1}));
  ASSERT_EQ(link().breComponents.size(), 3u);
  EXPECT_TRUE(link().breComponents[0]);
  EXPECT_TRUE(link().breComponents[1]);
  EXPECT_FALSE(link().breComponents[2]);
  EXPECT_TRUE(link().IsAvailable(1));
  EXPECT_FALSE(link().IsAvailable(2));
  EXPECT_EQ(transcript(),
            std::vector<std::string>{"Information: Component number 2 in component list not found in ZivAre database"});
}

// A ten-digit CAS number beyond the engine's int32 component numbers is not looked up,
// but the host hears of it like any number the database lacks.
TEST_F(ComponentMapTest, EntriesWithoutANumberAreSkippedSilentlyAndUnknownNumbersNoted) {
  ASSERT_EQ(initialize({"", "METHANE", "74-82-8", "2147483648", "74828"}), 0);
  EXPECT_EQ(link().breIds, (std::vector<int32_t>{-1, -1, 74, -1, 74828}));
  EXPECT_EQ(link().available, (std::vector<uint8_t>{0, 0, 0, 0, 1}));
  EXPECT_EQ(link().hostIndexOfBre, (std::vector<int32_t>{5}));
  EXPECT_EQ(ZivAreControl_CallCount("Item"), 2);
  EXPECT_EQ(transcript(), (std::vector<std::string>{
                              "Information: Component number 3 in component list not found in ZivAre database",
                              "Information: Component number 4 in component list not found in ZivAre database"}));
}

// -1 is what an entry without a number maps to, so an entry that reads as -1 is no number
// either: it is not looked up and nothing is written, whatever its spelling.
TEST_F(ComponentMapTest, AnEntryReadAsMinusOneIsNoNumberAndWritesNothing) {
  ASSERT_EQ(initialize({"-1", "  -0001", "-1X", "74828"}), 0);
  EXPECT_EQ(link().breIds, (std::vector<int32_t>{-1, -1, -1, 74828}));
  EXPECT_EQ(link().available, (std::vector<uint8_t>{0, 0, 0, 1}));
  EXPECT_EQ(ZivAreControl_CallCount("Item"), 1);
  EXPECT_EQ(transcript(), std::vector<std::string>{});
}

TEST_F(ComponentMapTest, EveryByteOfTheTableCountsAndNothingElse) {
  const std::string table = casTable({"74828", "74840", "74986"});
  ASSERT_EQ(initialize({"74828", "74840", "74986"}), 0);
  EXPECT_TRUE(link().IsSameComponentList(3, table.data()));
  EXPECT_FALSE(link().IsSameComponentList(2, table.data()));
  for (std::size_t i = 0; i < table.size(); ++i) {
    std::string changed = table;
    changed[i] = static_cast<char>(changed[i] ^ 0x01);
    EXPECT_FALSE(link().IsSameComponentList(3, changed.data())) << "byte " << i;
  }
}

TEST_F(ComponentMapTest, EmptyListIsTheSameAsAnyEmptyTable) {
  const int32_t zero = 0;
  int32_t status = -1;
  KOVAX_INITIALIZE(&zero, nullptr, &status);
  ASSERT_EQ(status, 0);
  EXPECT_TRUE(link().hostIndexOfBre.empty());
  EXPECT_TRUE(link().IsSameComponentList(0, nullptr));
  EXPECT_TRUE(link().IsSameComponentList(0, "anything"));
  EXPECT_FALSE(link().IsSameComponentList(1, "74828           "));
}

// Each record and set releases its engine object exactly once: a reference of the test's
// own shows the count going down by one (the engine's collections hold theirs).
TEST_F(ComponentMapTest, DestroyingALinkReleasesEachRecordAndSetOnce) {
  ASSERT_EQ(initialize({"74828", "74840", "74986"}), 0);
  ASSERT_TRUE(calculator("PR", {2, 1}));
  ASSERT_TRUE(calculator("SRK", {3, 2}));
  ASSERT_EQ(requestOutcome("NOSUCH", {1}), "COM error " + hrText(E_POINTER));  // its package did not load

  std::vector<IUnknown*> objects;
  for (const BreEnvironment* r = link().FirstEnvironment(); r; r = r->next.get()) {
    objects.push_back(r->environment.get());
    for (const BreComponentSet* s = r->componentSets.get(); s; s = s->next.get())
      if (s->physProp) objects.push_back(s->physProp.get());
  }
  for (std::size_t k = 0; k < link().breComponents.size(); ++k)
    if (link().breComponents[k]) objects.push_back(link().breComponents[k].get());
  ASSERT_EQ(objects.size(), 3u + 4u + 3u);  // environments, sets (two full, two made), components
  std::vector<ULONG> held;
  for (IUnknown* o : objects) held.push_back(o->AddRef());

  breLinkState().breLink.reset();
  for (std::size_t k = 0; k < objects.size(); ++k) EXPECT_EQ(objects[k]->Release(), held[k] - 2) << "object " << k;
}

}  // namespace
}  // namespace kovax::test
