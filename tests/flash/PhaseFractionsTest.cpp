// A phase composition as the engine answers it, made ready for the calculator: m fractions
// go on, a longer answer as its first m, a missing or shorter one is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flash/FlashReadBack.h"
#include "tests/support/HostTranscript.h"

namespace kovax::test {
namespace {

// The one status word lives in the fixture, and args() hands out a pointer to it, so a test reads
// there what PhaseFractions reported to its caller.
class PhaseFractionsTest : public FreshHost {
 protected:
  static constexpr ULONG kM = 3;
  int32_t status = 0;
  FlashArguments args() {
    FlashArguments a{};
    a.status = &status;
    return a;
  }
  // The count comes from the array's own bound, not from kM, so a result left longer than m shows
  // its extra values and fails the comparison. The variant must already hold an array, which is
  // why its type is asserted first.
  static std::vector<double> valuesOf(Variant& v) {
    const ULONG n = V_ARRAY(v.get())->rgsabound[0].cElements;
    SafeArrayData<double> data(V_ARRAY(v.get()));
    return std::vector<double>(data.data(), data.data() + n);
  }
};

TEST_F(PhaseFractionsTest, AnAnswerOfMOrMoreGoesOnAsItsFirstM) {
  const double answer[] = {0.5, 0.3, 0.2, 0.7, 0.9};
  // Lengths 3, 4 and 5 take that many values from the front of the answer; at 4 the engine's array
  // ends in 0.7, which must be gone from the result.
  for (ULONG length : {kM, kM + 1, kM + 2}) {
    SCOPED_TRACE(length);
    Variant fractions = PhaseFractions(args(), SafeArray::doubles(answer, length), 0, kM);
    ASSERT_EQ(V_VT(fractions.get()), VT_ARRAY | VT_R8);
    EXPECT_EQ(valuesOf(fractions), (std::vector<double>{0.5, 0.3, 0.2}));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(transcript(), std::vector<std::string>{});
  }
}

TEST_F(PhaseFractionsTest, AMissingOrShortAnswerIsRefused) {
  const double answer[] = {0.5, 0.3};
  struct Case {
    SafeArray array;
    std::string text;
  };
  // The three refusals are two values where three are expected, no array at all, and an array of
  // the right length whose elements are integers instead of doubles.
  Case cases[] = {
      {SafeArray::doubles(answer, 2),
       "Error in KOVAX_FLASHCALCULATE: GetComposition of phase 1 returned 2 mole fractions, 3 expected; the flash "
       "result cannot be read"},
      {SafeArray(),
       "Error in KOVAX_FLASHCALCULATE: GetComposition of phase 1 returned no array of 3 mole fractions (VT_R8); the "
       "flash result cannot be read"},
      {SafeArray::vector(VT_I4, 3),
       "Error in KOVAX_FLASHCALCULATE: GetComposition of phase 1 returned no array of 3 mole fractions (VT_R8); the "
       "flash result cannot be read"},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Captured lines and the status outlast a pass of the loop, so without this the second case
    // would also see the first one's error text.
    HostSim_ClearCaptures();
    status = 0;
    Variant fractions = PhaseFractions(args(), std::move(c.array), 1, kM);
    EXPECT_EQ(V_VT(fractions.get()), VT_EMPTY);
    EXPECT_EQ(status, -1);
    EXPECT_EQ(transcript(), concat({{c.text}, hostErrorLines(4)}));
  }
}

}  // namespace
}  // namespace kovax::test
