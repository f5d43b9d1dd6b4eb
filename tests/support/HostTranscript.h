// What the simulated host captured from the plug-in, as tests compare it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/HostControl.h"

namespace kovax::test {

// Prefix of a numbered host-error line in a transcript.
inline const char* const kHostErrorPrefix = "HOST ERROR: ";

// A fresh simulated host for each test.
class FreshHost : public ::testing::Test {
 protected:
  void SetUp() override { HostSim_Reset(); }
  void TearDown() override { HostSim_Reset(); }
};

// The texts written to the history file and the lines the host's error system printed,
// in the order the host received them. A printed line appears as kHostErrorPrefix and its
// text without the indentation and the padding blanks.
std::vector<std::string> transcript();
std::vector<std::string> historyTexts();
std::vector<std::string> terminalTexts();
// The lines the host's error system printed, as they stand in its buffer (indentation and
// padding blanks included).
std::vector<std::string> printedLines();

// The host's error lines of the numbered errors the link raises, as a transcript shows them.
std::vector<std::string> hostErrorLines(int32_t code);

// A transcript built from parts: texts, then host-error lines, in any order.
std::vector<std::string> concat(std::initializer_list<std::vector<std::string>> parts);

// Sets the host's current component list (each CAS text as the host hands it out, status
// 1) in a fresh host context.
void setHostComponents(const std::vector<std::string>& casTexts);

// A CAS table as the registration builds it: each text left-aligned and blank-padded to 16
// characters, without a terminating zero.
std::string casTable(const std::vector<std::string>& entries);

}  // namespace kovax::test
