// The simulated host keeps the contracts the plug-in relies on.
#include <cstdint>
#include <cstring>
#include <string>

#include "interfaces/HostServices.h"
#include "tests/support/HostTranscript.h"

namespace kovax::test {
namespace {

using HostPoolTest = FreshHost;

// Views the words' bytes in memory order, four characters to a word: 4 words give 16 characters,
// with trailing blanks kept so that padding can be compared too.
std::string wordsAsText(const int32_t* words, int count) {
  return std::string(reinterpret_cast<const char*>(words), static_cast<std::size_t>(count) * 4);
}

// Allocates blocks of very different sizes after a first one, then checks that the first has
// neither moved nor changed. Callers may therefore keep a location across later allocations.
TEST_F(HostPoolTest, NewBlocksKeepEarlierLocationsAndContents) {
  const int32_t words = 6;
  int32_t firstId = 0, firstLocation = 0;
  HOST_NEWBLOCK(&words, &firstId, &firstLocation);
  ASSERT_NE(firstId, 0);
  ASSERT_GT(firstLocation, 0);
  // Locations count from 1 as in Fortran, so word k of a block is at index location - 1 + k of the
  // C array.
  for (int k = 0; k < words; ++k) HOST_POOL[firstLocation - 1 + k] = 100 + k;

  int32_t previousEnd = firstLocation + words;
  // Size 0 must still give a usable block, and the odd sizes test alignment: a block of 3 words
  // starting on an 8-byte boundary ends 12 bytes on, so the next one has to skip a word. That is
  // why the location is compared with "at least" and not "equal".
  for (int32_t size : {0, 1, 3, 1000, 77777, 2}) {
    int32_t id = 0, location = 0;
    HOST_NEWBLOCK(&size, &id, &location);
    ASSERT_NE(id, 0) << "size " << size;
    EXPECT_NE(id, firstId);
    EXPECT_GE(location, previousEnd) << "blocks overlap at size " << size;
    // Every block starts on an 8-byte boundary, so its REAL*8 view lines up.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&HOST_POOL[location - 1]) % 8, 0u);
    EXPECT_EQ(HOST_FINDBLOCK(&id), location);
    // An empty block counts as one word here, so the block after it may not share its location.
    previousEnd = location + (size > 0 ? size : 1);
  }
  EXPECT_EQ(HOST_FINDBLOCK(&firstId), firstLocation);
  for (int k = 0; k < words; ++k) EXPECT_EQ(HOST_POOL[firstLocation - 1 + k], 100 + k);
}

TEST_F(HostPoolTest, IntegerAndRealViewsShareOneStore) {
  // The base must be aligned before the pool can be read as doubles. Words at indexes 2 and 3 are
  // then bytes 8 to 15, which is element 1 of the real view.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(HOST_POOL) % 8, 0u);
  const auto* rb = reinterpret_cast<double*>(HOST_POOL);
  const double value = 1234.5;
  std::memcpy(&HOST_POOL[2], &value, sizeof value);  // IB(3), IB(4) are RB(2)
  EXPECT_EQ(rb[1], value);
}

TEST_F(HostPoolTest, UnknownBlockAndFullPoolAnswerZero) {
  const int32_t unknown = 987654;
  EXPECT_EQ(HOST_FINDBLOCK(&unknown), 0);
  const int32_t tooMany = kHostPoolWords;
  // Starting from -1 shows that a failed allocation writes zeros to both outputs and does not just
  // leave them alone.
  int32_t id = -1, location = -1;
  HOST_NEWBLOCK(&tooMany, &id, &location);
  EXPECT_EQ(id, 0);
  EXPECT_EQ(location, 0);
}

// Follows the chain from the root block to the context block it names, then swaps the context. The
// word constants count from 1, hence the - 1 in each index.
TEST_F(HostPoolTest, ContextBlockNamedByBlockTwoWithEmptySlot) {
  const int32_t root = kHostSimRootBlockId;
  int32_t rootLocation = HOST_FINDBLOCK(&root);
  ASSERT_GT(rootLocation, 0);
  int32_t context = HOST_POOL[rootLocation + kHostSimContextWord - 1];
  EXPECT_EQ(context, HostSim_ContextBlockId());
  int32_t contextLocation = HOST_FINDBLOCK(&context);
  ASSERT_GT(contextLocation, 0);
  // A mark in the old context's slot tells the two contexts apart: after the swap the new slot
  // must be 0 while the old one still reads 55.
  HOST_POOL[contextLocation + kHostSimRegistrationWord - 1] = 55;

  int32_t next = HostSim_NewContext();
  EXPECT_NE(next, context);
  EXPECT_EQ(HOST_POOL[rootLocation + kHostSimContextWord - 1], next);
  EXPECT_EQ(HOST_POOL[HOST_FINDBLOCK(&next) + kHostSimRegistrationWord - 1], 0);
  EXPECT_EQ(HOST_POOL[contextLocation + kHostSimRegistrationWord - 1], 55) << "the old context is kept";
}

using HostComponentsTest = FreshHost;

TEST_F(HostComponentsTest, CompCasHandsOutSixteenCharactersWithHyphens) {
  // The first number has 9 characters and is padded with 7 blanks; the third fills all 16, so
  // there is no room for a terminator and none may be written.
  const char* cas[] = {"7732-18-5", "74-82-8", "1234567890123456"};
  ASSERT_EQ(HostSim_SetComponents(3, cas), 0);
  // The component count is published in two places, and setting the components must update both.
  EXPECT_EQ(HOST_PROPCTL[12], 3);
  EXPECT_EQ(HOST_COMPCOUNTS[0], 3);
  const char* expected[] = {"7732-18-5       ", "74-82-8         ", "1234567890123456"};
  for (int32_t i = 1; i <= 3; ++i) {
    // The fifth word is a guard behind the 4-word entry, and the status starts at -5 so that the 1
    // is known to come from the call.
    int32_t work = 0, status = -5, destination[5] = {0, 0, 0, 0, 0x11111111};
    const int32_t one = 1;
    HOST_COMPCAS(&i, &work, destination, &one, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(wordsAsText(destination, 4), expected[i - 1]);
    EXPECT_EQ(destination[4], 0x11111111) << "wrote past the 4-word entry";
  }
  int32_t component = 0, one = 0;
  // Recorded calls are numbered from 0, so index 2 is the third call, the one for component 3.
  ASSERT_EQ(HostSim_CompCasCallAt(2, &component, &one), 1);
  EXPECT_EQ(component, 3);
  EXPECT_EQ(one, 1);
}

// Component 2 exists but was given status 0; 3 and 0 lie outside the list of two and must answer 0
// as well, without a fault. Setting a status outside the list is refused with -1.
TEST_F(HostComponentsTest, CompCasGivesTheStatusSetForAComponent) {
  const char* cas[] = {"7732-18-5", "74-82-8"};
  ASSERT_EQ(HostSim_SetComponents(2, cas), 0);
  ASSERT_EQ(HostSim_SetComponentStatus(2, 0), 0);
  EXPECT_EQ(HostSim_SetComponentStatus(3, 0), -1);
  int32_t work = 0, destination[4] = {};
  const int32_t one = 1;
  for (int32_t index : {2, 3, 0}) {
    int32_t status = -5;
    HOST_COMPCAS(&index, &work, destination, &one, &status);
    EXPECT_EQ(status, 0) << "component " << index;
  }
}

TEST_F(HostComponentsTest, MolecularWeightsComeFromTheHostsCatalogue) {
  EXPECT_EQ(HostSim_CatalogueSize(), 45);
  int32_t water = HostSim_FindCatalogue("water");
  // Index 0 is a valid catalogue entry, since a failed search answers -1.
  ASSERT_GE(water, 0);
  EXPECT_STREQ(HostSim_CatalogueCas(water), "7732-18-5");
  EXPECT_DOUBLE_EQ(HostSim_CatalogueMolecularWeight(water), 18.01528);
  EXPECT_EQ(HostSim_FindCatalogue("7727-37-9"), HostSim_FindCatalogue("Nitrogen"));
  EXPECT_EQ(HostSim_FindCatalogue("unobtainium"), -1);

  const char* names[] = {"methane", "ethylene glycol"};
  ASSERT_EQ(HostSim_SetComponentsByName(2, names), 0);
  EXPECT_STREQ(HostSim_ComponentCas(2), "107-21-1");
  EXPECT_DOUBLE_EQ(HostSim_ComponentMolecularWeight(1), 16.04246);
  EXPECT_DOUBLE_EQ(HostSim_ComponentMolecularWeight(2), 62.06784);
  const char* unknown[] = {"methane", "unobtainium"};
  EXPECT_EQ(HostSim_SetComponentsByName(2, unknown), -1);
  EXPECT_EQ(HostSim_ComponentCount(), 2) << "a failed change keeps the list";
}

using HostTextTest = FreshHost;

// The text length is passed by value after the text, and the count says how many of its characters
// to take. With count 3, "abcdef" becomes "abc" and 13 blanks, which must also wipe out what the
// first call left in the four words.
TEST_F(HostTextTest, PackTextStoresFourCharactersPerWordInMemoryOrder) {
  int32_t destination[5] = {0, 0, 0, 0, 0x22222222};
  const int32_t count = 16, words = 4;
  HOST_PACKTEXT(&count, "7732185         ", 16, &words, destination);
  EXPECT_EQ(wordsAsText(destination, 4), "7732185         ");
  EXPECT_EQ(destination[4], 0x22222222);
  const int32_t shortCount = 3;
  HOST_PACKTEXT(&shortCount, "abcdef", 6, &words, destination);
  EXPECT_EQ(wordsAsText(destination, 4), "abc             ");
}

// The length argument decides what is kept: 7 characters of "history text" are "history". The call
// sequence is shared by the services, so it also proves the order between history and terminal
// output.
TEST_F(HostTextTest, WritersCaptureTextLengthAndWidth) {
  const int32_t width = 132;
  HOST_HISTWRITE("history text", 7, &width);
  HOST_TERMWRITE("terminal", 8);
  ASSERT_EQ(HostSim_HistoryCount(), 1);
  EXPECT_EQ(historyTexts()[0], "history");
  EXPECT_EQ(HostSim_HistoryWidth(0), 132);
  EXPECT_EQ(terminalTexts(), std::vector<std::string>{"terminal"});
  EXPECT_EQ(HostSim_CallSequenceAt(0), HOST_SERVICE_HISTWRITE);
  EXPECT_EQ(HostSim_CallSequenceAt(1), HOST_SERVICE_TERMWRITE);
}

// The answer is 1 after a reset until a test sets another. Calls are recorded whatever the answer,
// and asking for index 2 after two calls gives 0.
TEST_F(HostTextTest, MsgCheckAnswersAsSetAndRecordsItsArguments) {
  const int32_t severity = 2, one = 1, g6 = 16, g8 = 18, zero = 0, flag = 1, m20 = 20;
  EXPECT_EQ(HOST_MSGCHECK("BREUTILSxx", &severity, &one, &g6, &g8, &zero, &flag, &m20), 1);
  HostSim_SetMsgCheckAnswer(0);
  EXPECT_EQ(HOST_MSGCHECK("BREUTILS", &severity, &one, &g6, &g8, &zero, &flag, &m20), 0);
  HostMsgCheckCall call{};
  // Index 0 is the call made with the 10-character name, so the comparison shows that the two
  // extra characters were left out.
  ASSERT_EQ(HostSim_MsgCheckCallAt(0, &call), 1);
  EXPECT_STREQ(call.name, "BREUTILS") << "exactly 8 characters are read";
  EXPECT_EQ(call.severity, 2);
  EXPECT_EQ(call.globals6, 16);
  EXPECT_EQ(call.globals8, 18);
  EXPECT_EQ(call.flag, 1);
  EXPECT_EQ(call.msgctl20, 20);
  EXPECT_EQ(HostSim_MsgCheckCallAt(2, &call), 0);
}

// The lines lie back to back in the buffer without terminators. Giving each its own letter shows
// both that printing starts at the first line and that no line runs into the next.
TEST_F(HostTextTest, MsgPrintPrintsLinesFromTheStartOfTheBuffer) {
  for (int line = 0; line < kHostMsgLines; ++line)
    std::memset(HOST_MSGLINES + line * kHostMsgLineLength, 'a' + line, kHostMsgLineLength);
  const int32_t two = 2;
  HOST_MSGPRINT(&two);
  ASSERT_EQ(HostSim_PrintedCount(), 2);
  EXPECT_EQ(printedLines()[0], std::string(80, 'a'));
  EXPECT_EQ(printedLines()[1], std::string(80, 'b'));
  EXPECT_EQ(HostSim_MsgPrintCall(0), 2);
}

// Captures, counters, blocks and the global values must all return to their start, because
// FreshHost relies on this reset to keep tests independent. The missing value is changed to -99
// first so that its default has something to replace.
TEST_F(HostTextTest, ResetForgetsCapturesCountsAndBlocks) {
  const int32_t width = 132, words = 4;
  HOST_HISTWRITE("x", 1, &width);
  int32_t id = 0, location = 0;
  HOST_NEWBLOCK(&words, &id, &location);
  HostSim_SetMissingValue(-99.0);
  HostSim_Reset();
  EXPECT_EQ(HostSim_HistoryCount(), 0);
  EXPECT_EQ(HostSim_CallCount(HOST_SERVICE_NEWBLOCK), 0);
  EXPECT_EQ(HostSim_CallSequenceLength(), 0);
  EXPECT_EQ(HostSim_BlockLocation(id), 0);
  EXPECT_EQ(HOST_RGLOBALS[0], kHostSimDefaultMissing);
  EXPECT_EQ(HOST_GLOBALS[5], kHostSimDefaultGlobals6);
  EXPECT_EQ(HOST_MSGCTL[19], kHostSimDefaultMsgCtl20);
}

}  // namespace
}  // namespace kovax::test
