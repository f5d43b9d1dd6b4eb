// The composition handed to the engine: a VT_R8 array from 0 with the host's fractions
// unchanged, owned by a VARIANT, together with whether the host marked it unusable.
#pragma once

#include <cstdint>
#include <utility>

#include "common/ComOwners.h"

namespace kovax {

struct BreComposition {
  Variant array;          // VT_ARRAY | VT_R8, destroyed with the owner
  bool unusable = false;  // a fraction at or above the missing value (or, if asked, a sum not above 0)

  SAFEARRAY** address() { return &V_ARRAY(array.get()); }
};

// Copies n fractions into data; whether the composition is unusable: a fraction not below
// the missing value, or, if asked, fractions that do not add up to more than 0. A call of
// its own that keeps nothing across another call.
bool BreCopyAndScreen(const double* x, double* data, ULONG n, double missing, bool requirePositiveSum);

// missing: the host's marker, by address as the request has it. requirePositiveSum: the
// first composition also counts as unusable when its fractions below the missing value do
// not add up to more than 0; the second is only screened. Inline: every request of several
// components makes one.
inline BreComposition BreMakeComposition(const double* x, int32_t n, const double* missing, bool requirePositiveSum) {
  SafeArray elements = SafeArray::vector(VT_R8, static_cast<ULONG>(n));
  // The array was just made and nothing else holds it: its data is written in place,
  // without a lock.
  const bool unusable = BreCopyAndScreen(x, static_cast<double*>(elements.get()->pvData), static_cast<ULONG>(n),
                                         *missing, requirePositiveSum);
  // Owned by the VARIANT from here on, which is made in place with it.
  return BreComposition{Variant::array(std::move(elements), VT_R8), unusable};
}

}  // namespace kovax
