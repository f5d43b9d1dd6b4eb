// The floating-point guard of the engine's COM methods: masks every floating-point
// exception for the call, then restores the caller's control words and leaves the status
// flags clear -- what kovax::FpGuard does, at a cost that fits a property call of a few
// hundred nanoseconds. On x86 it reads and writes only the x87 control word and MXCSR
// (fegetenv/fesetenv save and load the whole x87 environment, about 350 ns a pair, which
// doubled the cost of a CalcMixture); elsewhere it is kovax::FpGuard.
#pragma once

#include <cstdint>

#include "common/FpGuard.h"

namespace zivare::com {

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))

class FastFpGuard {
 public:
  FastFpGuard() {
    __asm__ volatile("fnstcw %0" : "=m"(x87Control_));
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr_));
    if ((x87Control_ & kX87Masks) != kX87Masks) {
      // Pending flags would trap at the next x87 instruction once unmasked; clear them first.
      const uint16_t masked = static_cast<uint16_t>(x87Control_ | kX87Masks);
      __asm__ volatile("fnclex\n\tfldcw %0" : : "m"(masked));
    }
    if ((mxcsr_ & kSseMasks) != kSseMasks) {
      const uint32_t masked = (mxcsr_ | kSseMasks) & ~kSseFlags;
      __asm__ volatile("ldmxcsr %0" : : "m"(masked));
    }
  }
  FastFpGuard(const FastFpGuard&) = delete;
  FastFpGuard& operator=(const FastFpGuard&) = delete;
  ~FastFpGuard() {
    const uint32_t restored = mxcsr_ & ~kSseFlags;
    __asm__ volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(x87Control_), "m"(restored));
  }

 private:
  static constexpr uint16_t kX87Masks = 0x3F;    // IM DM ZM OM UM PM
  static constexpr uint32_t kSseMasks = 0x1F80;  // bits 7..12
  static constexpr uint32_t kSseFlags = 0x3F;    // bits 0..5
  uint16_t x87Control_ = 0;
  uint32_t mxcsr_ = 0;
};

#else

using FastFpGuard = kovax::FpGuard;

#endif

}  // namespace zivare::com
