// The composition array's copy and screen against the rule written out one fraction at a
// time: every length from none to past two turns of the two-lane steps, with the fraction
// that makes it unusable at each place, and sums whose sign depends on the order they are
// added in.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "properties/BreComposition.h"

namespace kovax::test {
namespace {

constexpr double kMarker = 1.0e35;

// The rule: a fraction not below the marker (NaN too) makes the composition unusable, and so,
// when asked, does a sum of the fractions below it, added in order from 0, that is not above 0.
bool unusableByRule(const std::vector<double>& x, double missing, bool requirePositiveSum) {
  bool usable = true;
  double total = 0.0;
  for (const double xk : x) {
    if (xk < missing) {
      total += xk;
    } else {
      usable = false;
    }
  }
  return !usable || (requirePositiveSum && !(total > 0.0));
}

// Screens x into an array with room past its end, checks that the fractions were copied bit
// for bit and nothing beyond them written, and answers the screen's verdict.
bool screened(const std::vector<double>& x, double missing, bool requirePositiveSum, const std::string& label) {
  constexpr double kUnwritten = -7.25;
  std::vector<double> data(x.size() + 3, kUnwritten);
  const bool unusable = BreCopyAndScreen(x.data(), data.data(), static_cast<ULONG>(x.size()), missing,
                                         requirePositiveSum);
  for (std::size_t k = 0; k < x.size(); ++k)
    EXPECT_EQ(std::memcmp(&data[k], &x[k], sizeof(double)), 0) << label << ": fraction " << k;
  for (std::size_t k = x.size(); k < data.size(); ++k) EXPECT_EQ(data[k], kUnwritten) << label << ": past the end";
  return unusable;
}

void expectAsRule(const std::vector<double>& x, double missing, const std::string& label) {
  for (const bool requirePositiveSum : {true, false}) {
    const std::string what = label + (requirePositiveSum ? " (sum asked)" : " (screened only)");
    EXPECT_EQ(screened(x, missing, requirePositiveSum, what), unusableByRule(x, missing, requirePositiveSum)) << what;
  }
}

std::vector<double> fractions(std::size_t n) {
  std::vector<double> x(n);
  for (std::size_t k = 0; k < n; ++k) x[k] = 0.05 + 0.01 * static_cast<double>(k);
  return x;
}

TEST(CompositionScreen, UsableFractionsOfEveryLength) {
  for (std::size_t n = 0; n <= 11; ++n) expectAsRule(fractions(n), kMarker, "n=" + std::to_string(n));
}

TEST(CompositionScreen, OneUnusableFractionAtEachPlace) {
  const double unusable[] = {kMarker, 2.0 * kMarker, std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()};
  for (std::size_t n = 1; n <= 11; ++n) {
    for (std::size_t at = 0; at < n; ++at) {
      for (const double bad : unusable) {
        std::vector<double> x = fractions(n);
        x[at] = bad;
        const std::string label = "n=" + std::to_string(n) + " at " + std::to_string(at) + " " + std::to_string(bad);
        expectAsRule(x, kMarker, label);
        EXPECT_TRUE(screened(x, kMarker, false, label)) << label;
      }
    }
  }
}

TEST(CompositionScreen, SumsNotAboveZero) {
  const struct {
    const char* label;
    std::vector<double> x;
  } cases[] = {
      {"all zero", {0.0, 0.0, 0.0, 0.0, 0.0}},
      {"negative zeros", {-0.0, -0.0, -0.0}},
      {"negative sum", {-0.5, 0.2, 0.1, 0.1, 0.05}},
      {"cancelling to zero", {0.25, -0.25, 0.5, -0.5, 0.125, -0.125, 0.0}},
      {"one negative fraction", {-1.0e-300}},
      // Added in order the 1 is lost beside the large fraction and the sum is 0; added in
      // another order (the large ones first) it would be kept. And the other way round.
      {"order loses it", {1.0e17, 1.0, -1.0e17}},
      {"order loses it first", {1.0, 1.0e17, -1.0e17}},
      {"order loses it late", {0.5, 0.25, 0.125, -0.875, 1.0e17, 1.0, -1.0e17, 0.0, 0.0, 0.0, 0.0}},
      {"order keeps it", {1.0e17, -1.0e17, 1.0}},
      {"smallest positive", {0.0, 0.0, std::numeric_limits<double>::denorm_min()}},
  };
  for (const auto& c : cases) {
    expectAsRule(c.x, kMarker, c.label);
    // The same fractions at each odd start of the two-lane steps.
    for (std::size_t lead = 1; lead <= 3; ++lead) {
      std::vector<double> x(lead, 0.0);
      x.insert(x.end(), c.x.begin(), c.x.end());
      expectAsRule(x, kMarker, std::string(c.label) + ", after " + std::to_string(lead) + " zeros");
    }
  }
}

// A marker below the fractions, or one that is not a number, leaves nothing usable.
TEST(CompositionScreen, MarkerItselfDecides) {
  for (const double missing : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
    for (std::size_t n = 1; n <= 6; ++n) {
      const std::string label = "marker " + std::to_string(missing) + ", n=" + std::to_string(n);
      expectAsRule(fractions(n), missing, label);
      EXPECT_TRUE(screened(fractions(n), missing, false, label)) << label;
    }
  }
}

}  // namespace
}  // namespace kovax::test
