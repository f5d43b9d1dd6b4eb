// The floating-point guard: a caller with invalid-operation and divide-by-zero traps on
// gets no trap from 0/0 and 1/0 inside a guard, and afterwards has its traps back (x87
// control word and MXCSR) and no flags raised. x86 only, as both builds are.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>

#include "common/FpGuard.h"

#if defined(_WIN32)
#include <float.h>
#endif

namespace kovax::test {
namespace {

constexpr int kTraps = FE_INVALID | FE_DIVBYZERO;

// The SSE control and status register without its flags: its masks and rounding mode.
uint32_t sseControl() {
  uint32_t mxcsr = 0;
  __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr));
  return mxcsr & ~0x3Fu;
}

// The caller's state: which of the two exceptions trap (unmasked).
#if defined(_WIN32)
unsigned controlWord() { return _controlfp(0, 0); }
int trapsEnabled() {
  unsigned masks = controlWord() & _MCW_EM;
  return ((masks & _EM_INVALID) ? 0 : FE_INVALID) | ((masks & _EM_ZERODIVIDE) ? 0 : FE_DIVBYZERO);
}
void enableTraps() {
  std::feclearexcept(FE_ALL_EXCEPT);
  _controlfp(controlWord() & ~static_cast<unsigned>(_EM_INVALID | _EM_ZERODIVIDE), _MCW_EM);
}
void disableTraps() {
  std::feclearexcept(FE_ALL_EXCEPT);
  _controlfp(_MCW_EM, _MCW_EM);
}
#else
unsigned controlWord() { return static_cast<unsigned>(fegetexcept()); }
int trapsEnabled() { return fegetexcept() & kTraps; }
void enableTraps() {
  std::feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(kTraps);
}
void disableTraps() {
  std::feclearexcept(FE_ALL_EXCEPT);
  fedisableexcept(FE_ALL_EXCEPT);
}
#endif

class FpGuardWithTraps : public ::testing::Test {
 protected:
  void SetUp() override {
    enableTraps();
    ASSERT_EQ(trapsEnabled(), kTraps) << "could not enable floating-point traps";
  }
  void TearDown() override { disableTraps(); }
};

TEST_F(FpGuardWithTraps, MasksInsideAndRestoresTheCallersControlWord) {
  const unsigned before = controlWord();
  const uint32_t sseBefore = sseControl();
  volatile double zero = 0.0, one = 1.0;
  double notANumber = 0, infinite = 0;
  bool flagsRaisedInside = false;
  {
    FpGuard guard;
    notANumber = zero / zero;
    infinite = one / zero;
    flagsRaisedInside = std::fetestexcept(kTraps) == kTraps;
  }
  EXPECT_TRUE(std::isnan(notANumber));
  EXPECT_TRUE(std::isinf(infinite));
  EXPECT_TRUE(flagsRaisedInside);
  EXPECT_EQ(controlWord(), before);
  EXPECT_EQ(sseControl(), sseBefore);
  EXPECT_EQ(trapsEnabled(), kTraps);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

TEST_F(FpGuardWithTraps, NestedGuardsRestoreInTurn) {
  const unsigned before = controlWord();
  volatile double zero = 0.0;
  {
    FpGuard outer;
    {
      FpGuard inner;
      double unused = zero / zero;
      (void)unused;
    }
    EXPECT_EQ(trapsEnabled(), 0) << "the outer guard's masks were not restored";
    double unused = zero / zero;  // still masked
    (void)unused;
  }
  EXPECT_EQ(controlWord(), before);
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

}  // namespace
}  // namespace kovax::test
