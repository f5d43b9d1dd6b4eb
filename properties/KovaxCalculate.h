// One property request on one host component list at one temperature and pressure,
// answered by the engine's property calculator. Internal: called by KOVAX_TAVBRE in the
// host's convention (every argument by address), not exported.
#pragma once

#include <cstdint>

#include "common/KovaxCall.h"
#include "link/BreLinkState.h"

namespace kovax {

// Whether a request of n components can be served at all: a link exists and n is not
// negative. A request that cannot is refused before anything is looked up or made.
// Numbers outside the map are refused by the lookup itself. Inline: every request asks.
inline bool BreLinkCanServe(int32_t n) { return breLinkState().breLink && n >= 0; }

}  // namespace kovax

// kind: 1 value, 2 temperature derivative, 3 both; any other value computes nothing.
// missing: the host's missing-value marker. status: 0 success, 4 a reported failure, 1 a
// failure caught by the general handler.
KOVAX_EXTERN_C void KOVAX_STDCALL KOVAX_CALCULATE(const char* name, const int32_t* code, const int32_t* phase,
                                                  const int32_t* unused, const int32_t* list, const int32_t* n,
                                                  const double* temperature, const double* pressure, const double* x,
                                                  const double* x2, const int32_t* kind, double* value,
                                                  double* derivative, const double* missing, int32_t* status);
