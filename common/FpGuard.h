// Floating-point guard for every entry from outside: a host may run with floating-point
// exceptions unmasked. The guard masks them for the call, then restores the caller's
// control words; a caller that had something unmasked gets the status flags back clear.
//
// On x86 it works on the x87 control word and MXCSR directly, and writes a control word
// only when the caller had something unmasked in it: the common case (a host with every
// exception masked) stays cheap on the hot path of every request.
// - MXCSR of a caller with all six SSE exceptions masked is neither written on entry nor on
//   exit: that caller keeps its control bits, and the flags the call raised stay set beside
//   its own. A set SSE flag traps nothing, not even after the caller unmasks it (loading
//   MXCSR checks no flags), so the host sees only sticky flags, as after its own arithmetic.
// - x87 flags left set would trap at the next x87 instruction once a control word unmasks
//   them, so they are cleared on the way out whenever one is set, before an unmasking
//   control word of the caller is loaded back.
// The statements that write a control word or clear the flags clobber memory, so that the
// compiler keeps the loads and stores of the call's floating-point work on their side of them.
#pragma once

#include <cstdint>

#if !(defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__)))
#include <cfenv>
#endif

namespace kovax {

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))

class FpGuard {
 public:
  FpGuard() {
    __asm__ __volatile__("fnstcw %0" : "=m"(x87_));
    __asm__ __volatile__("stmxcsr %0" : "=m"(mxcsr_));
    // One test on the way in and one on the way out for the common caller, which has every
    // exception masked on both units; the others take the words apart out of the common path.
    // The six masks are in the same order in both words, seven bits higher in MXCSR: the
    // caller has all twelve set when both words, lined up, have all six.
    unmasked_ = (x87_ & (mxcsr_ >> kSseMaskShift) & kX87Masks) != kX87Masks;
    if (unmasked_) maskForTheCall();
  }
  FpGuard(const FpGuard&) = delete;
  FpGuard& operator=(const FpGuard&) = delete;
  ~FpGuard() {
    // Flags first, so that restoring an unmasked control word raises nothing. The x87 flags
    // are cleared only when set (clearing them costs more than reading them).
    uint16_t x87Status;
    __asm__ __volatile__("fnstsw %0" : "=m"(x87Status));
    if (x87Status & kX87Flags) __asm__ __volatile__("fnclex" : : : "memory");
    if (unmasked_) restoreTheCallers();
  }

 private:
  static constexpr uint16_t kX87Masks = 0x003F;  // IM DM ZM OM UM PM
  static constexpr uint32_t kSseMasks = 0x1F80;  // the same six, in MXCSR
  static constexpr uint32_t kSseFlags = 0x003F;  // IE DE ZE OE UE PE
  static constexpr uint16_t kX87Flags = 0x00BF;  // the six, stack fault and error summary
  static constexpr int kSseMaskShift = 7;
  static_assert((kSseMasks >> kSseMaskShift) == kX87Masks, "the masks line up");
  bool x87Unmasked() const { return static_cast<uint16_t>(x87_ | kX87Masks) != x87_; }
  bool sseUnmasked() const { return (mxcsr_ & kSseMasks) != kSseMasks; }

  void maskForTheCall() const {
    if (x87Unmasked()) {
      const uint16_t x87Masked = static_cast<uint16_t>(x87_ | kX87Masks);
      __asm__ __volatile__("fnclex" : : : "memory");
      __asm__ __volatile__("fldcw %0" : : "m"(x87Masked) : "memory");
    }
    if (sseUnmasked()) {
      const uint32_t mxcsrMasked = (mxcsr_ | kSseMasks) & ~kSseFlags;
      __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsrMasked) : "memory");
    }
  }
  void restoreTheCallers() const {
    if (sseUnmasked()) {
      const uint32_t restored = mxcsr_ & ~kSseFlags;
      __asm__ __volatile__("ldmxcsr %0" : : "m"(restored) : "memory");
    }
    if (x87Unmasked()) __asm__ __volatile__("fldcw %0" : : "m"(x87_) : "memory");
  }

  // Written by the instructions that store the words, before anything reads them.
  uint16_t x87_;
  uint32_t mxcsr_;
  bool unmasked_;  // something unmasked on either unit: the words are written on both ways
};

#else

class FpGuard {
 public:
  FpGuard() { std::feholdexcept(&caller_); }  // saves, clears the flags, masks everything
  FpGuard(const FpGuard&) = delete;
  FpGuard& operator=(const FpGuard&) = delete;
  ~FpGuard() {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetenv(&caller_);
    std::feclearexcept(FE_ALL_EXCEPT);
  }

 private:
  std::fenv_t caller_;
};

#endif

}  // namespace kovax
