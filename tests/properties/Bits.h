// Equality to the last bit, with the numbers shown in full when it fails.
#pragma once

#include <cstring>

#include <gtest/gtest.h>

namespace kovax::test {

inline ::testing::AssertionResult sameBits(double actual, double expected) {
  if (std::memcmp(&actual, &expected, sizeof actual) == 0) return ::testing::AssertionSuccess();
  char text[160];
  std::snprintf(text, sizeof text, "%.17g differs from %.17g", actual, expected);
  return ::testing::AssertionFailure() << text;
}

}  // namespace kovax::test
