/*
 * Checks that a stream fits the engine link, then turns its component flows into mole fractions
 * and gives the outputs their starting values. The checks must run first, because the later
 * functions index by the component count and divide by the total flow. Component numbers in
 * hostIndexOfBre count from 1, the host's arrays from 0.
 */
#include "flash/FlashFeed.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "flash/FlashFailure.h"

namespace kovax {

bool CheckFlashLink(const FlashArguments& args, const BreLink* link) {
  // A stack buffer, so reporting a mismatch needs no memory; snprintf cuts longer text to fit.
  char text[320];
  if (!link) {
    FailFlash(args,
              {"Error in KOVAX_FLASHCALCULATE: no engine link; a property request for the stream's component list "
               "must start the link before a flash"});
    return false;
  }
  if (args.n < 0 || args.n > link->componentCount) {
    std::snprintf(text, sizeof text,
                  "Error in KOVAX_FLASHCALCULATE: the stream has %d components, the engine link was built for %d; "
                  "a property request for the current component list must rebuild the link before a flash",
                  static_cast<int>(args.n), static_cast<int>(link->componentCount));
    FailFlash(args, {text});
    return false;
  }
  // A shorter list is the link's only while every component the engine knows lies within
  // the stream: the feed and the read-back address the stream by those numbers.
  for (int32_t hostNumber : link->hostIndexOfBre) {
    // A number equal to n is still valid: with n = 3, component 3 reads stream[2], but component 4
    // would read stream[3], the total flow.
    if (hostNumber > args.n) {
      std::snprintf(text, sizeof text,
                    "Error in KOVAX_FLASHCALCULATE: the engine link holds component %d, the stream has only %d "
                    "components; a property request for the current component list must rebuild the link before "
                    "a flash",
                    static_cast<int>(hostNumber), static_cast<int>(args.n));
      FailFlash(args, {text});
      return false;
    }
  }
  return true;
}

bool CheckTotalFlow(const FlashArguments& args, double totalFlow) {
  // NaN is not equal to 0 and falls through to the finite test; a negative total passes both.
  if (totalFlow == 0.0) {
    FailFlash(args, {"Error in KOVAX_FLASHCALCULATE: total flow is zero"});
    return false;
  }
  if (!std::isfinite(totalFlow)) {
    FailFlash(args, {"Error in KOVAX_FLASHCALCULATE: total flow is not finite"});
    return false;
  }
  return true;
}

// On refusal, the components before the offending one have already been written.
bool FillFeed(const FlashArguments& args, const BreLink& link, double totalFlow) {
  for (int32_t i = 0; i < args.n; ++i) {
    // Any flow other than exactly 0, a negative one included, needs the component.
    if (args.stream[i] != 0.0 && link.available[static_cast<std::size_t>(i)] == 0) {
      FailFlash(args, {kFlashRoutineText, "Not all non-zero flow components are available in BRE"});
      return false;
    }
    // Flows 2 and 6 with a total of 8 give 0.25 and 0.75; the fractions sum to 1 only if the total
    // matches the flows.
    const double z = args.stream[i] / totalFlow;
    args.zFeed[i] = z;
    args.xLiquid[i] = z;
    args.xLiquid1[i] = z;
    args.xLiquid2[i] = z;
    args.yVapour[i] = z;
    args.kLiquid1[i] = args.missing;
    args.kLiquid2[i] = args.missing;
  }
  return true;
}

void ResetPhaseOutputs(const FlashArguments& args) {
  for (const FlashPhaseValues* values : {&args.volume, &args.enthalpy, &args.entropy, &args.value11}) {
    *values->liquid = 0.0;
    *values->liquid1 = 0.0;
    *values->liquid2 = 0.0;
    *values->vapour = 0.0;
  }
  *args.beta = 0.0;
  *args.vapourFraction = 0.0;
}

Variant FeedComposition(const FlashArguments& args, const BreLink& link, double totalFlow) {
  const auto m = static_cast<ULONG>(link.availableCount);
  // With hostIndexOfBre {1, 3}, the engine's second fraction is stream[2] / totalFlow.
  return Variant::array(
      SafeArray::doubles(m, [&](ULONG j) { return args.stream[link.hostIndexOfBre[j] - 1] / totalFlow; }), VT_R8);
}

}  // namespace kovax
