// The floating-point guard: a caller with invalid-operation and divide-by-zero traps on
// gets no trap from 0/0 and 1/0 inside a guard, and afterwards has its traps back (x87
// control word and MXCSR) and no flags raised. A caller with every exception masked keeps
// its words untouched and may unmask afterwards without a trap. x86 only, as both builds are.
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

// The registers themselves, for a caller that unmasks without clearing its flags first.
uint32_t mxcsr() {
  uint32_t value = 0;
  __asm__ __volatile__("stmxcsr %0" : "=m"(value));
  return value;
}
void loadMxcsr(uint32_t value) { __asm__ __volatile__("ldmxcsr %0" : : "m"(value) : "memory"); }
uint16_t x87Status() {
  uint16_t value = 0;
  __asm__ __volatile__("fnstsw %0" : "=m"(value));
  return value;
}
uint16_t x87ControlWord() {
  uint16_t value = 0;
  __asm__ __volatile__("fnstcw %0" : "=m"(value));
  return value;
}
void loadX87ControlWord(uint16_t value) { __asm__ __volatile__("fldcw %0" : : "m"(value) : "memory"); }

constexpr uint32_t kSseInvalidFlag = 0x0001, kSseInvalidMask = 0x0080;
constexpr uint16_t kX87InvalidMask = 0x0001, kX87Flags = 0x00BF;

class FpGuardMaskedCaller : public ::testing::Test {
 protected:
  void SetUp() override { disableTraps(); }
  void TearDown() override { disableTraps(); }
};

// What such a host sees: its control words as they were, the SSE flags the call raised
// still set (sticky, as after its own arithmetic), and no x87 flag. Unmasking invalid
// operations afterwards without clearing anything traps on neither unit: MXCSR is loaded
// without a look at its flags, and the x87 flags that would trap are gone.
TEST_F(FpGuardMaskedCaller, KeepsTheCallersWordsAndLeavesNothingThatTrapsOnUnmasking) {
  const uint32_t sseBefore = sseControl();
  const uint16_t x87Before = x87ControlWord();
  volatile double zero = 0.0;
  volatile long double zeroX87 = 0.0L;
  {
    FpGuard guard;
    volatile double sseNaN = zero / zero;
    volatile long double x87NaN = zeroX87 / zeroX87;
    (void)sseNaN;
    (void)x87NaN;
  }
  EXPECT_EQ(sseControl(), sseBefore);
  EXPECT_EQ(x87ControlWord(), x87Before);
  EXPECT_NE(mxcsr() & kSseInvalidFlag, 0u) << "the SSE flag raised inside the guard";
  EXPECT_EQ(x87Status() & kX87Flags, 0) << "an x87 flag left for a later unmasking to trap on";

  loadMxcsr(mxcsr() & ~kSseInvalidMask);
  loadX87ControlWord(static_cast<uint16_t>(x87ControlWord() & ~kX87InvalidMask));
  volatile double one = 1.0;
  volatile long double oneX87 = 1.0L;
  const double sseSum = one + one;
  const long double x87Sum = oneX87 + oneX87;
  EXPECT_EQ(sseSum, 2.0);
  EXPECT_EQ(x87Sum, 2.0L);
}

// A caller with a single exception unmasked, on one unit only, each of the twelve in turn:
// inside the guard every exception is masked on both units, and afterwards the caller has
// its own control words back to the bit, with no flag left on the unit it had unmasked.
TEST_F(FpGuardMaskedCaller, MasksBothUnitsForACallerWithAnyOneExceptionUnmasked) {
  constexpr uint32_t kSseMasks = 0x1F80;
  constexpr uint16_t kX87Masks = 0x003F;
  const uint32_t sseMasked = mxcsr() & ~0x3Fu;
  const uint16_t x87Masked = x87ControlWord();
  ASSERT_EQ(sseMasked & kSseMasks, kSseMasks);
  ASSERT_EQ(x87Masked & kX87Masks, kX87Masks);
  for (const bool onSse : {true, false}) {
    for (int exception = 0; exception < 6; ++exception) {
      const uint32_t sseCaller = onSse ? sseMasked & ~(kSseInvalidMask << exception) : sseMasked;
      const uint16_t x87Caller = onSse ? x87Masked : static_cast<uint16_t>(x87Masked & ~(kX87InvalidMask << exception));
      __asm__ __volatile__("fnclex" : : : "memory");
      loadMxcsr(sseCaller);
      loadX87ControlWord(x87Caller);
      uint32_t sseInside = 0;
      uint16_t x87Inside = 0;
      {
        FpGuard guard;
        sseInside = mxcsr();
        x87Inside = x87ControlWord();
      }
      const uint32_t sseAfter = mxcsr();
      const uint16_t x87After = x87ControlWord();
      const uint16_t x87FlagsAfter = static_cast<uint16_t>(x87Status() & kX87Flags);
      loadX87ControlWord(x87Masked);
      loadMxcsr(sseMasked);
      EXPECT_EQ(sseInside & kSseMasks, kSseMasks) << (onSse ? "SSE" : "x87") << " exception " << exception;
      EXPECT_EQ(x87Inside & kX87Masks, kX87Masks) << (onSse ? "SSE" : "x87") << " exception " << exception;
      EXPECT_EQ(sseAfter, sseCaller) << (onSse ? "SSE" : "x87") << " exception " << exception;
      EXPECT_EQ(x87After, x87Caller) << (onSse ? "SSE" : "x87") << " exception " << exception;
      EXPECT_EQ(x87FlagsAfter, 0) << (onSse ? "SSE" : "x87") << " exception " << exception;
    }
  }
}

}  // namespace
}  // namespace kovax::test
