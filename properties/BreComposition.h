// The composition handed to the engine: a VT_R8 array from 0 with the host's fractions
// unchanged, owned by a VARIANT, together with whether the host marked it unusable.
#pragma once

#include <cstdint>

#include "common/ComOwners.h"

namespace kovax {

struct BreComposition {
  Variant array;         // VT_ARRAY | VT_R8, destroyed with the owner
  bool unusable = false;  // a fraction at or above the missing value (or, if asked, a sum not above 0)

  SAFEARRAY** address() { return &V_ARRAY(array.get()); }
};

// requirePositiveSum: the first composition also counts as unusable when its fractions
// below the missing value do not add up to more than 0; the second is only screened.
BreComposition BreMakeComposition(const double* x, int32_t n, double missing, bool requirePositiveSum);

}  // namespace kovax
