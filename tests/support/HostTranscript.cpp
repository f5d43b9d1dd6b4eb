/*
 * Turns what the simulated host recorded into string lists that tests compare, and loads the
 * host's component list. The history, terminal and printed-line readers copy one buffer apiece,
 * while transcript() follows the recorded order of service calls to merge history texts with
 * printed lines. hostErrorLines() and concat() build the expected side in the same form. The
 * recorded state lives behind the HostSim functions, not here.
 */
#include "tests/support/HostTranscript.h"

#include <gtest/gtest.h>

#include "diagnostics/HostErrorLines.h"
#include "hostsim/HostControl.h"

namespace kovax::test {

namespace {

// Strips blanks but not tabs. An all-blank line returns early, because substr from npos would
// throw; "  AB " gives first 2, last 3 and so length 2.
std::string trimmed(const std::string& line) {
  const std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::vector<std::string> historyTexts() {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < HostSim_HistoryCount(); ++i)
    lines.emplace_back(HostSim_HistoryLine(i), static_cast<std::size_t>(HostSim_HistoryLength(i)));
  return lines;
}

std::vector<std::string> terminalTexts() {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < HostSim_TerminalCount(); ++i)
    lines.emplace_back(HostSim_TerminalLine(i), static_cast<std::size_t>(HostSim_TerminalLength(i)));
  return lines;
}

std::vector<std::string> printedLines() {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < HostSim_PrintedCount(); ++i) lines.emplace_back(HostSim_PrintedLine(i));
  return lines;
}

// Three cursors advance separately through the history, the print calls and the printed lines, so
// a history write between two print calls lands between their lines.
std::vector<std::string> transcript() {
  std::vector<std::string> out;
  int32_t history = 0;
  int32_t prints = 0;
  int32_t printed = 0;
  for (int32_t k = 0; k < HostSim_CallSequenceLength(); ++k) {
    const int32_t service = HostSim_CallSequenceAt(k);
    if (service == HOST_SERVICE_HISTWRITE) {
      out.emplace_back(HostSim_HistoryLine(history), static_cast<std::size_t>(HostSim_HistoryLength(history)));
      ++history;
    } else if (service == HOST_SERVICE_MSGPRINT) {
      const int32_t lines = HostSim_MsgPrintCall(prints++);
      for (int32_t i = 0; i < lines; ++i) {
        const char* line = HostSim_PrintedLine(printed++);
        out.push_back(kHostErrorPrefix + trimmed(line ? line : "<missing printed line>"));
      }
    }
  }
  return out;
}

std::vector<std::string> hostErrorLines(int32_t code) {
  const HostErrorLines printed = HostErrorLinesOf(code);
  std::vector<std::string> lines;
  for (int i = 0; i < printed.count; ++i) lines.push_back(kHostErrorPrefix + std::string(printed.lines[i]));
  return lines;
}

std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// The pointers borrow from casTexts, which outlives the call. A failed ASSERT_EQ leaves this
// function but not the calling test.
void setHostComponents(const std::vector<std::string>& casTexts) {
  std::vector<const char*> texts;
  for (const auto& t : casTexts) texts.push_back(t.c_str());
  HostSim_NewContext();
  ASSERT_EQ(HostSim_SetComponents(static_cast<int32_t>(texts.size()), texts.data()), 0);
}

std::string casTable(const std::vector<std::string>& entries) {
  std::string table;
  for (const auto& e : entries) {
    // Cutting or padding to 16 keeps entry i at offset 16 * i; a 7-character text gets 9 blanks.
    std::string entry = e.substr(0, 16);
    entry.resize(16, ' ');
    table += entry;
  }
  return table;
}

}  // namespace kovax::test
