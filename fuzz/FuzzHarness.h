// What every fuzz target shares: the engine and the simulated host started once per
// process, inputs read into the values a careless host could pass, host arrays with guard
// words, and calls made the way a host with floating-point traps enabled makes them.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kovax::fuzz {

// Components of the host list the targets work on: four the engine knows, then one CAS
// number it does not know.
const std::vector<std::string>& hostComponents();

// Registers the engine's classes (as an installer does) the first time; then a fresh host
// with the component list, registered through KOVAX_GETCAS. Aborts when the link does not
// come up, since every later finding would be noise.
void startHostAndLink();
// What each input starts with: the host and link started the first time, and the
// host's writers cleared of what the last input's calls left there.
void beginInput();

// Reports a broken promise of the plug-in and aborts, so that libFuzzer keeps the input.
[[noreturn]] void fail(const char* format, ...);

// Traps on invalid operation, division by zero and overflow while `call` runs, as a host
// with unmasked exceptions; afterwards the traps and the rounding mode must be the
// caller's and no exception flag may be left raised.
template <class Call>
void callWithHostTraps(const char* routine, Call&& call);
void enableHostTraps();
void checkHostTrapsRestored(const char* routine);

// Values a host may hand over: the ones that break arithmetic (NaN, infinities, zero of
// either sign, the largest and smallest doubles, the missing value) or any bit pattern.
double pickReal(FuzzedDataProvider& in);
// A property package name of 8 bytes: a known name, a known name with trailing bytes, or
// any bytes at all.
std::string pickPackageName(FuzzedDataProvider& in);
// An integer near the interesting range [low, high], or now and then any 32-bit value.
int32_t pickInteger(FuzzedDataProvider& in, int32_t low, int32_t high);

// A host array of `count` doubles (or 32-bit words) with guard words on both sides, every
// element filled with a pattern, so that a check proves what the routine wrote.
template <class T>
class GuardedArray {
 public:
  explicit GuardedArray(std::size_t count, T fill);
  T* data() { return cells_.data() + kGuard; }
  std::size_t size() const { return cells_.size() - 2 * kGuard; }
  // The current contents become what later checks compare against.
  void snapshot() { before_ = cells_; }
  // Aborts when a guard word changed, or an element at or past `written` changed.
  void checkWrittenBelow(const char* what, std::size_t written) const;
  // Aborts when an element in [from, to) changed, guards included when the range is empty.
  void checkUnchanged(const char* what, std::size_t from, std::size_t to) const;

 private:
  static constexpr std::size_t kGuard = 4;
  std::vector<T> cells_;
  std::vector<T> before_;
};

using GuardedReals = GuardedArray<double>;
using GuardedIntegers = GuardedArray<int32_t>;

// The fill pattern of guarded reals: a NaN payload no calculation produces.
double guardReal();
inline constexpr int32_t kGuardInteger = 0x5A5A5A5A;

}  // namespace kovax::fuzz

#include "fuzz/FuzzHarness.inl"
