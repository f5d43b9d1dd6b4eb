// Floating-point guard for every entry from outside: a host may run with floating-point
// exceptions unmasked. The guard masks them for the call, then restores the caller's
// control words and leaves the status flags clear.
//
// On x86 it works on the x87 control word and MXCSR directly: on entry they are written
// only when the caller had something unmasked, so the common case (a host with every
// exception masked) stays cheap on the hot path of every request. The statements that
// write a control word or clear the flags clobber memory, so that the compiler keeps the
// loads and stores of the call's floating-point work on their side of them.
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
    const uint16_t x87Masked = static_cast<uint16_t>(x87_ | kX87Masks);
    if (x87Masked != x87_) {
      __asm__ __volatile__("fnclex" : : : "memory");
      __asm__ __volatile__("fldcw %0" : : "m"(x87Masked) : "memory");
    }
    const uint32_t mxcsrMasked = (mxcsr_ | kSseMasks) & ~kSseFlags;
    if (mxcsrMasked != mxcsr_) __asm__ __volatile__("ldmxcsr %0" : : "m"(mxcsrMasked) : "memory");
  }
  FpGuard(const FpGuard&) = delete;
  FpGuard& operator=(const FpGuard&) = delete;
  ~FpGuard() {
    // Flags first, so that restoring an unmasked control word raises nothing. The x87 flags
    // are cleared only when set (clearing them costs more than reading them); MXCSR is
    // written back at once, which costs less than reading it after the call's work.
    uint16_t x87Status;
    __asm__ __volatile__("fnstsw %0" : "=m"(x87Status));
    if (x87Status & kX87Flags) __asm__ __volatile__("fnclex" : : : "memory");
    const uint32_t restored = mxcsr_ & ~kSseFlags;
    __asm__ __volatile__("ldmxcsr %0" : : "m"(restored) : "memory");
    if ((x87_ | kX87Masks) != x87_) __asm__ __volatile__("fldcw %0" : : "m"(x87_) : "memory");
  }

 private:
  static constexpr uint16_t kX87Masks = 0x003F;   // IM DM ZM OM UM PM
  static constexpr uint32_t kSseMasks = 0x1F80;   // the same six, in MXCSR
  static constexpr uint32_t kSseFlags = 0x003F;   // IE DE ZE OE UE PE
  static constexpr uint16_t kX87Flags = 0x00BF;   // the six, stack fault and error summary
  uint16_t x87_ = 0;
  uint32_t mxcsr_ = 0;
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
