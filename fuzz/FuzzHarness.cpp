/*
 * Brings up the engine, the simulated host and the link, turns fuzz bytes into awkward arguments,
 * and checks the floating-point state a routine leaves behind. The first beginInput does the full
 * start and later ones only clear captures, while a target may call startHostAndLink again for a
 * fresh host. enableHostTraps has to precede checkHostTrapsRestored, which compares with the
 * rounding mode saved there. A failed check ends the process through fail.
 */
#include "fuzz/FuzzHarness.h"

#include <cfenv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "engine/com/ZivAreControl.h"
#include "hostsim/HostControl.h"
#include "routines/KovaxRoutines.h"

namespace kovax::fuzz {

namespace {

constexpr int kHostTraps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;
int callerRounding = FE_TONEAREST;

}  // namespace

const std::vector<std::string>& hostComponents() {
  static const std::vector<std::string> components = {"74-82-8", "74-98-6", "110-54-3", "7732-18-5", "50-00-0"};
  return components;
}

void startHostAndLink() {
  // The static keeps registration to one attempt per process, however often the host is restarted.
  static const bool engineRegistered = ZivAreRegisterServer() >= 0;
  if (!engineRegistered) fail("the engine's classes could not be registered");
  HostSim_Reset();
  // The pointers borrow from the static component list, so they stay valid after this vector is
  // gone.
  std::vector<const char*> texts;
  for (const std::string& cas : hostComponents()) texts.push_back(cas.c_str());
  if (HostSim_SetComponents(static_cast<int32_t>(texts.size()), texts.data()) != 0)
    fail("the simulated host refused the component list");
  int32_t ready = -1;
  KOVAX_GETCAS(&ready);
  if (ready != 1) fail("KOVAX_GETCAS answered ready = %d for the fuzz targets' component list", ready);
  // At exit the link comes down and the classes go, so that the leak check at the end of a
  // run sees only what the plug-in failed to release. Registered once the link's state and
  // the COM layer's class table exist, so that it runs before they are destroyed.
  static const bool stopAtExit = std::atexit([] {
                                   KOVAX_TERMINATE();
                                   ZivAreUnregisterServer();
                                 }) == 0;
  (void)stopAtExit;
  // Whatever the start itself made the host capture must not be counted against the next input.
  HostSim_ClearCaptures();
}

void beginInput() {
  // The comma expression gives the void call a value, so the static's initialisation runs it
  // exactly once.
  static const bool started = (startHostAndLink(), true);
  (void)started;
  HostSim_ClearCaptures();
}

void fail(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  std::fputs("\n*** plug-in broke a promise: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputs("\n", stderr);
  va_end(args);
  // abort skips the atexit handler, so no link shutdown runs after a failed check.
  std::abort();
}

void enableHostTraps() {
  // Flags left from earlier code would otherwise be blamed on the routine under test.
  std::feclearexcept(FE_ALL_EXCEPT);
  callerRounding = std::fegetround();
  feenableexcept(kHostTraps);
}

void checkHostTrapsRestored(const char* routine) {
  // All three states are read before anything is reset, and the reset comes before the
  // comparisons, so that fail formats its message with traps off.
  const int traps = fegetexcept();
  const int raised = std::fetestexcept(FE_ALL_EXCEPT);
  const int rounding = std::fegetround();
  fedisableexcept(FE_ALL_EXCEPT);
  std::feclearexcept(FE_ALL_EXCEPT);
  if (traps != kHostTraps) fail("%s left the traps 0x%x, the caller had 0x%x", routine, traps, kHostTraps);
  // This covers flags that never trap here, such as inexact: a routine that computes 1.0 / 3.0 has
  // to clear that flag before it returns.
  if (raised != 0) fail("%s left the exception flags 0x%x raised", routine, raised);
  if (rounding != callerRounding)
    fail("%s left the rounding mode 0x%x, the caller had 0x%x", routine, rounding, callerRounding);
}

// Only the table supplies NaN and infinities, since the provider's floating-point calls return
// finite values. Once the input bytes run out, each integer choice falls to its lowest value, so
// the result is the table's first entry, NaN.
double pickReal(FuzzedDataProvider& in) {
  static const double kSpecial[] = {std::numeric_limits<double>::quiet_NaN(),
                                    std::numeric_limits<double>::infinity(),
                                    -std::numeric_limits<double>::infinity(),
                                    0.0,
                                    -0.0,
                                    std::numeric_limits<double>::max(),
                                    -std::numeric_limits<double>::max(),
                                    std::numeric_limits<double>::denorm_min(),
                                    std::numeric_limits<double>::min(),
                                    kHostSimDefaultMissing,
                                    1.0,
                                    -1.0,
                                    0.5,
                                    300.0,
                                    101325.0,
                                    1.0e5,
                                    5.0e6,
                                    1.0e300,
                                    -3.0};
  switch (in.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: return kSpecial[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kSpecial) - 1)];
    case 1: return in.ConsumeFloatingPoint<double>();
    case 2: return in.ConsumeFloatingPointInRange<double>(0.0, 1000.0);
    default: return in.ConsumeFloatingPointInRange<double>(1.0e3, 1.0e7);
  }
}

std::string pickPackageName(FuzzedDataProvider& in) {
  static const char* const kNames[] = {"PR      ", "SRK     ", "PR",       "SRK",
                                       " PR     ", "PRXYZABC", "        ", "pr      "};
  std::string name;
  switch (in.ConsumeIntegralInRange<int>(0, 2)) {
    case 0: name = kNames[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kNames) - 1)]; break;
    case 1:
      // The range stops at the first four names. Those already padded to 8 bytes lose the added
      // bytes in the resize below, while "PR" keeps the first six of them and "SRK" the first
      // five.
      name = kNames[in.ConsumeIntegralInRange<std::size_t>(0, 3)];
      name += in.ConsumeBytesAsString(8);
      break;
    default: name = in.ConsumeBytesAsString(8); break;
  }
  // Callers copy exactly 8 bytes, so shorter names are padded with blanks and longer ones cut.
  name.resize(8, ' ');
  return name;
}

int32_t pickInteger(FuzzedDataProvider& in, int32_t low, int32_t high) {
  // One choice in eight ignores the range. Exhausted input also lands here and gives the smallest
  // 32-bit integer.
  if (in.ConsumeIntegralInRange<int>(0, 7) == 0) return in.ConsumeIntegral<int32_t>();
  return in.ConsumeIntegralInRange<int32_t>(low, high);
}

double guardReal() {
  static const double guard = [] {
    // Arithmetic on a signalling NaN raises the invalid exception, so a routine that calculates
    // with an unwritten element trips the host's traps. As a NaN is unequal even to itself,
    // finding this pattern again takes a comparison of bits.
    const uint64_t bits = 0x7FF4DEADBEEF5A5Aull;  // a signalling NaN with a payload of its own
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }();
  return guard;
}

}  // namespace kovax::fuzz
