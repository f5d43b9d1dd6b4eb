// Floating-point guard for every entry from outside: a host may run with floating-point
// exceptions unmasked. The guard masks them for the call, then restores the caller's
// control words and leaves the status flags clear.
#pragma once

#include <cfenv>

namespace kovax {

class FpGuard {
 public:
  FpGuard() {
    std::fegetenv(&caller_);
    std::feholdexcept(&held_);  // all exceptions masked, flags clear
  }
  FpGuard(const FpGuard&) = delete;
  FpGuard& operator=(const FpGuard&) = delete;
  ~FpGuard() {
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetenv(&caller_);
    std::feclearexcept(FE_ALL_EXCEPT);
  }

 private:
  std::fenv_t caller_;
  std::fenv_t held_;
};

}  // namespace kovax
