// The COM error description text: the system's message without its trailing CR LF, else
// "IDispatch error #N" (N = HRESULT - 0x80040200) for 0x80040201..0x8004FFFF, else
// "Unknown error 0x...". The expected text comes from the same system call the build uses
// (Wine's wording under Wine, the layer's natively), and the fallbacks are checked only
// with codes the system has no text for.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

#include "common/ComError.h"
#include "common/KovaxCom.h"

namespace kovax::test {
namespace {

// The system's text for a code, "" when it has none.
std::string systemText(uint32_t code) {
  char text[512];
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                           MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text, nullptr);
  return std::string(text, n);
}

std::string describe(uint32_t code) { return comErrorDescription(static_cast<HRESULT>(code)); }

class ComErrorDescription : public ::testing::TestWithParam<uint32_t> {};

TEST_P(ComErrorDescription, IsTheSystemTextWithoutCrLfOrTheFallback) {
  const uint32_t code = GetParam();
  const std::string system = systemText(code);
  if (!system.empty()) {
    ASSERT_GE(system.size(), 2u);
    ASSERT_EQ(system.substr(system.size() - 2), "\r\n") << "system text for 0x" << std::hex << code;
    EXPECT_EQ(describe(code), system.substr(0, system.size() - 2));
  } else if (code >= 0x80040201u && code <= 0x8004FFFFu) {
    EXPECT_EQ(describe(code), "IDispatch error #" + std::to_string(code - 0x80040200u));
  } else {
    char expected[32];
    std::snprintf(expected, sizeof expected, "Unknown error 0x%X", static_cast<unsigned>(code));
    EXPECT_EQ(describe(code), expected);
  }
}

// The codes the plug-in meets.
INSTANTIATE_TEST_SUITE_P(CodesMet, ComErrorDescription,
                         ::testing::Values(0x00000000u, 0x00000001u, 0x80004005u, 0x80004003u, 0x80004002u, 0x80070057u,
                                           0x8007000Eu, 0x80004001u, 0x8000FFFFu, 0x80020004u, 0x80020005u, 0x80020009u,
                                           0x8002000Bu, 0x8002000Du, 0x80010106u, 0x800401F0u, 0x80040154u, 0x80040201u,
                                           0x80070002u, 0x80070005u));

struct FallbackCase {
  uint32_t code;
  const char* text;
};

std::ostream& operator<<(std::ostream& out, const FallbackCase& c) { return out << c.text; }

class ComErrorDescriptionFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(ComErrorDescriptionFallback, CodesWithoutSystemTextGetTheFallbackForm) {
  const FallbackCase c = GetParam();
  ASSERT_EQ(systemText(c.code), "") << "the system has a text for 0x" << std::hex << c.code
                                    << "; choose another code for this case";
  EXPECT_EQ(describe(c.code), c.text);
}

INSTANTIATE_TEST_SUITE_P(NoSystemText, ComErrorDescriptionFallback,
                         ::testing::Values(FallbackCase{0x80040250u, "IDispatch error #80"},
                                           FallbackCase{0x8004FFFFu, "IDispatch error #65023"},
                                           FallbackCase{0x80040202u, "IDispatch error #2"},
                                           // Just outside the range: 0x80040200 itself and the next facility.
                                           FallbackCase{0x80040200u, "Unknown error 0x80040200"},
                                           FallbackCase{0x80050000u, "Unknown error 0x80050000"},
                                           FallbackCase{0x80001234u, "Unknown error 0x80001234"},
                                           FallbackCase{0xA00ABCDEu, "Unknown error 0xA00ABCDE"}));

#if !defined(_WIN32)
// Natively the texts are the layer's, in Windows' wording.
struct WordingCase {
  uint32_t code;
  const char* text;
};

std::ostream& operator<<(std::ostream& out, const WordingCase& c) { return out << c.text; }

class NativeSystemWording : public ::testing::TestWithParam<WordingCase> {};

TEST_P(NativeSystemWording, FollowsWindows) { EXPECT_EQ(describe(GetParam().code), GetParam().text); }

INSTANTIATE_TEST_SUITE_P(Windows, NativeSystemWording,
                         ::testing::Values(WordingCase{0x80004005u, "Unspecified error"},
                                           WordingCase{0x80004003u, "Invalid pointer"},
                                           WordingCase{0x80004002u, "No such interface supported"},
                                           WordingCase{0x80070057u, "The parameter is incorrect."},
                                           WordingCase{0x80004001u, "Not implemented"},
                                           WordingCase{0x8000FFFFu, "Catastrophic failure"},
                                           WordingCase{0x8002000Du, "Memory is locked."},
                                           WordingCase{0x80010106u, "Cannot change thread mode after it is set."},
                                           WordingCase{0x800401F0u, "CoInitialize has not been called."},
                                           WordingCase{0x80040154u, "Class not registered"}));
#endif

}  // namespace
}  // namespace kovax::test
