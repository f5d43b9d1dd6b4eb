// Free texts reach both host writers whole; numbered errors print their fixed lines.
#include "diagnostics/BreDiagnostics.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "interfaces/HostServices.h"
#include "tests/support/HostTranscript.h"

namespace kovax::test {
namespace {

using BreWriteMessageTest = FreshHost;

TEST_F(BreWriteMessageTest, WritesHistoryWithWidth132ThenTerminal) {
  BreWriteMessage("Error in KOVAX_CHKBREINST");  // a literal: never written to
  EXPECT_EQ(historyTexts(), std::vector<std::string>{"Error in KOVAX_CHKBREINST"});
  EXPECT_EQ(terminalTexts(), std::vector<std::string>{"Error in KOVAX_CHKBREINST"});
  EXPECT_EQ(HostSim_HistoryWidth(0), 132);
  // Exactly two calls, with the history first. The order matters to the later test in which a
  // writer changes the byte behind the text.
  ASSERT_EQ(HostSim_CallSequenceLength(), 2);
  EXPECT_EQ(HostSim_CallSequenceAt(0), HOST_SERVICE_HISTWRITE);
  EXPECT_EQ(HostSim_CallSequenceAt(1), HOST_SERVICE_TERMWRITE);
}

// An empty text is still a message: leaving early on length 0 would drop the blank line from both
// outputs.
TEST_F(BreWriteMessageTest, EmptyTextStillCallsBothWritersWithLengthZero) {
  BreWriteMessage("");
  EXPECT_EQ(HostSim_HistoryLength(0), 0);
  EXPECT_EQ(HostSim_TerminalLength(0), 0);
  EXPECT_EQ(HostSim_HistoryCount(), 1);
  EXPECT_EQ(HostSim_TerminalCount(), 1);
}

TEST_F(BreWriteMessageTest, LongAndPercentTextsAreHandedOverWhole) {
  // Far longer than the history width of 132. The letters set every 97 characters, "A" at 0, "T"
  // at 97 (97 % 26 = 19), make a cut, shifted or repeated piece show up in the comparison.
  std::string longText(10000, 'x');
  for (std::size_t i = 0; i < longText.size(); i += 97) longText[i] = static_cast<char>('A' + i % 26);
  // These texts would change, or read arguments that don't exist, if they were ever used as a
  // format string.
  const std::vector<std::string> texts = {longText, "100% done: %s %d %n %%", "%"};
  for (const std::string& text : texts) BreWriteMessage(text.c_str());
  EXPECT_EQ(historyTexts(), texts);
  EXPECT_EQ(terminalTexts(), texts);
}

// Writers that pad in place leave a byte behind the text; the text ends where it did.
class OverwritingWriterTest : public FreshHost, public ::testing::WithParamInterface<int32_t> {};

TEST_P(OverwritingWriterTest, TextStaysTerminatedAtItsLength) {
  HostSim_SetWritersOverwriteAfterText(GetParam());
  // A writable array, because the writers store into it. The text has 22 characters, so its
  // terminator is at index 22 and "tail" starts at 23.
  char text[] = "flash did not converge\0tail";
  BreWriteMessage(text);
  EXPECT_EQ(text[22], '\0');
  EXPECT_STREQ(text, "flash did not converge");
  EXPECT_STREQ(text + 23, "tail") << "bytes past the terminator are not the routine's";
  // If the length were measured again after a writer had replaced the terminator, the text would
  // run on into "tail".
  EXPECT_EQ(terminalTexts(), std::vector<std::string>{"flash did not converge"})
      << "the terminal gets the text at its old length";
}

INSTANTIATE_TEST_SUITE_P(HistoryTerminalBoth, OverwritingWriterTest, ::testing::Values(1, 2, 3));

// One error code with the severity and flag that must reach the error system, and the lines that
// must be printed for it.
struct HostErrorCase {
  int32_t code;
  int32_t severity;
  int32_t flag;
  std::vector<std::string> lines;  // empty: checked for shape only
};

class KovaxBreerrTest : public FreshHost, public ::testing::WithParamInterface<HostErrorCase> {};

std::string bufferLine(int index) {
  return std::string(HOST_MSGLINES + index * kHostMsgLineLength, kHostMsgLineLength);
}

TEST_P(KovaxBreerrTest, AsksTheErrorSystemThenPrintsItsLines) {
  const HostErrorCase& c = GetParam();
  // The fill appears in none of the messages, so a line that still holds it was not written.
  for (int line = 0; line < kHostMsgLines; ++line)
    std::memset(HOST_MSGLINES + line * kHostMsgLineLength, '~', kHostMsgLineLength);
  // Three different marker values, so that swapped arguments would be noticed. The indexes count
  // from 0 while the recorded names count from 1: HOST_GLOBALS[5] arrives as globals6.
  HOST_GLOBALS[5] = 61;
  HOST_GLOBALS[7] = 81;
  HOST_MSGCTL[19] = 201;
  KOVAX_BREERR(&c.code);

  ASSERT_EQ(HostSim_MsgCheckCount(), 1);
  HostMsgCheckCall call{};
  HostSim_MsgCheckCallAt(0, &call);
  EXPECT_STREQ(call.name, "BREUTILS");
  EXPECT_EQ(call.severity, c.severity);
  EXPECT_EQ(call.one, 1);
  EXPECT_EQ(call.globals6, 61);
  EXPECT_EQ(call.globals8, 81);
  EXPECT_EQ(call.zero, 0);
  EXPECT_EQ(call.flag, c.flag);
  EXPECT_EQ(call.msgctl20, 201);

  // Code 2 has no expected texts in its case, so its line count of 3 is given here.
  const auto count = static_cast<int32_t>(c.code == 2 ? 3 : c.lines.size());
  ASSERT_EQ(HostSim_CallCount(HOST_SERVICE_MSGPRINT), 1);
  EXPECT_EQ(HostSim_MsgPrintCall(0), count);
  std::vector<std::string> printed = printedLines();
  ASSERT_EQ(printed.size(), static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    const std::string& line = printed[i];
    // What is printed must be what stands in the shared buffer, since the print call itself passes
    // just the number of lines.
    EXPECT_EQ(line, bufferLine(i));
    ASSERT_EQ(line.size(), 80u);
    std::size_t start = line.find_first_not_of(' ');
    EXPECT_TRUE(start == 5 || start == 6) << "indentation of line " << i << ": " << line;
    // Cuts off the indentation and the blanks that pad the line to 80, leaving the message for the
    // comparison.
    std::string text = line.substr(start, line.find_last_not_of(' ') + 1 - start);
    if (!c.lines.empty()) {
      EXPECT_EQ(text, c.lines[i]);
    }
    // This also checks the lines of code 2, whose wording is not compared. Digits and punctuation
    // pass.
    for (char ch : text) EXPECT_FALSE(std::islower(static_cast<unsigned char>(ch))) << line;
  }
  // Lines beyond the count must keep the fill: they are shared with the host, and the routine may
  // not blank them.
  for (int line = count; line < kHostMsgLines; ++line)
    EXPECT_EQ(bufferLine(line), std::string(80, '~')) << "line " << line << " past the last one written";
  EXPECT_EQ(HostSim_HistoryCount(), 0) << "no free text of its own";
}

// Codes 2, 3 and 4 have messages of their own; 0, 5 and -7 stand for the rest, which share one
// terminal error. Code 4 alone goes out with severity 2 and flag 1.
INSTANTIATE_TEST_SUITE_P(
    Codes, KovaxBreerrTest,
    ::testing::Values(
        HostErrorCase{2, -1, 0, {}},
        HostErrorCase{3, -1, 0, {"FAILED TO INITIALIZE RURAVE.", "PLEASE VERIFY THAT RURAVE INSTALLATION IS OK."}},
        HostErrorCase{4, 2, 1, {"ERROR IN RURAVE CALCULATIONS."}},
        HostErrorCase{0, -1, 0, {"TERMINAL ERROR IN RURAVE CALCULATIONS."}},
        HostErrorCase{5, -1, 0, {"TERMINAL ERROR IN RURAVE CALCULATIONS."}},
        HostErrorCase{-7, -1, 0, {"TERMINAL ERROR IN RURAVE CALCULATIONS."}}),
    [](const ::testing::TestParamInfo<HostErrorCase>& info) {
      // Test names may not contain a minus sign, so -7 becomes "CodeMinus7".
      return "Code" + std::string(info.param.code < 0 ? "Minus" : "") + std::to_string(std::abs(info.param.code));
    });

using KovaxBreerrDeclinedTest = FreshHost;

TEST_F(KovaxBreerrDeclinedTest, ErrorSystemAnsweringZeroLeavesLinesUntouched) {
  // With the answer 0 the error system declines the message, and the routine may then neither fill
  // the lines nor print.
  HostSim_SetMsgCheckAnswer(0);
  std::memset(HOST_MSGLINES, '~', kHostMsgLines * kHostMsgLineLength);
  // The three codes with their own message and one from the shared rest, so each branch is tried.
  // The buffer is checked after every code, which ties a stray write to its cause.
  for (int32_t code : {2, 3, 4, 9}) {
    KOVAX_BREERR(&code);
    EXPECT_EQ(std::string(HOST_MSGLINES, kHostMsgLines * kHostMsgLineLength),
              std::string(kHostMsgLines * kHostMsgLineLength, '~'))
        << "code " << code;
  }
  EXPECT_EQ(HostSim_MsgCheckCount(), 4);
  EXPECT_EQ(HostSim_CallCount(HOST_SERVICE_MSGPRINT), 0);
}

}  // namespace
}  // namespace kovax::test
