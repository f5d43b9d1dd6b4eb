// The composition handed to the engine: a VT_R8 array from 0 with the host's fractions
// unchanged, kept by the calculator it is handed to, together with whether the host
// marked it unusable.
#pragma once

#include <cstdint>

#include "common/ComOwners.h"

namespace kovax {

struct BreComposition {
  SAFEARRAY** slot = nullptr;  // the owner's array, which the engine may replace in place
  bool unusable = false;       // a fraction at or above the missing value (or, if asked, a sum not above 0)

  SAFEARRAY** address() const { return slot; }
};

// Writes the n fractions into `owner`, which is made anew only when it does not already
// hold an unlocked one-dimensional VT_R8 array of n elements from 0 (the first time, or
// when the engine left something else in it). Raises E_OUTOFMEMORY as a ComError when
// the array cannot be made.
// requirePositiveSum: the first composition also counts as unusable when its fractions
// below the missing value do not add up to more than 0; the second is only screened.
BreComposition BreFillComposition(SafeArray& owner, const double* x, int32_t n, double missing,
                                  bool requirePositiveSum);

}  // namespace kovax
