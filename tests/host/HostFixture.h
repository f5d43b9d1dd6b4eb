// A fresh simulated host for each test, and readers of what it captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hostsim/HostControl.h"

namespace kovax::test {

// Resetting on both sides gives a test a clean host whatever ran before it and leaves nothing
// behind for the next one. A derived fixture that overrides SetUp or TearDown has to call these as
// well.
class FreshHost : public ::testing::Test {
 protected:
  void SetUp() override { HostSim_Reset(); }
  void TearDown() override { HostSim_Reset(); }
};

// Built from pointer and length, so trailing blanks survive.
inline std::vector<std::string> historyLines() {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < HostSim_HistoryCount(); ++i)
    lines.emplace_back(HostSim_HistoryLine(i), static_cast<std::size_t>(HostSim_HistoryLength(i)));
  return lines;
}

inline std::vector<std::string> terminalLines() {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < HostSim_TerminalCount(); ++i)
    lines.emplace_back(HostSim_TerminalLine(i), static_cast<std::size_t>(HostSim_TerminalLength(i)));
  return lines;
}

// Unlike the two readers above, this one takes no length and reads up to the terminating null.
inline std::vector<std::string> printedLines() {
  std::vector<std::string> lines;
  for (int32_t i = 0; i < HostSim_PrintedCount(); ++i) lines.emplace_back(HostSim_PrintedLine(i));
  return lines;
}

}  // namespace kovax::test
