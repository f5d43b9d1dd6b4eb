#include "tests/reliability/HostFloatingPoint.h"

#include <cstdio>

#if defined(_WIN32)
#include <float.h>
#else
#include <cfenv>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif
#endif

namespace kovax::test {

std::string FloatingPointState::describe() const {
  char text[96];
  std::snprintf(text, sizeof text, "control 0x%X, SSE 0x%X, x87 0x%X, raised 0x%X", static_cast<unsigned>(control),
                static_cast<unsigned>(sseControl), static_cast<unsigned>(x87Control), static_cast<unsigned>(raised));
  return text;
}

#if defined(_WIN32)

namespace {
constexpr unsigned kTraps = _EM_INVALID | _EM_ZERODIVIDE | _EM_OVERFLOW;
// The status word's exception flags as _statusfp reports them (mingw's float.h leaves
// their names out): inexact, underflow, overflow, divide by zero, invalid, denormal.
constexpr unsigned kAllFlags = 0x01u | 0x02u | 0x04u | 0x08u | 0x10u | 0x00080000u;
}  // namespace

FloatingPointState currentFloatingPointState() {
  FloatingPointState s;
  s.control = _control87(0, 0);  // on x86 the x87 and SSE words together
  s.raised = _statusfp() & kAllFlags;
  return s;
}

FloatingPointState enableHostTraps() {
  FloatingPointState before = currentFloatingPointState();
  _clearfp();
  _control87(before.control & ~kTraps, _MCW_EM);  // a clear mask bit unmasks the exception
  return before;
}

void restoreFloatingPoint(const FloatingPointState& before) {
  _clearfp();
  _control87(before.control, _MCW_EM | _MCW_RC);
}

#else

namespace {
constexpr int kTraps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
}  // namespace

FloatingPointState currentFloatingPointState() {
  FloatingPointState s;
  s.control = static_cast<uint32_t>(fegetexcept()) | static_cast<uint32_t>(std::fegetround()) << 16;
#if defined(__x86_64__) || defined(__i386__)
  s.sseControl = _mm_getcsr() & ~0x3Fu;
  unsigned short x87 = 0;
  __asm__ volatile("fnstcw %0" : "=m"(x87));
  s.x87Control = x87;
#endif
  s.raised = static_cast<uint32_t>(std::fetestexcept(FE_ALL_EXCEPT));
  return s;
}

FloatingPointState enableHostTraps() {
  FloatingPointState before = currentFloatingPointState();
  std::feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(kTraps);
  return before;
}

void restoreFloatingPoint(const FloatingPointState&) {
  std::feclearexcept(FE_ALL_EXCEPT);
  fedisableexcept(FE_ALL_EXCEPT);
}

#endif

}  // namespace kovax::test
