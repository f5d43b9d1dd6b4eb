#include "properties/BreCompositionArray.h"

namespace kovax {

BreComposition BreMakeComposition(const double* x, int32_t n, double missing, bool requirePositiveSum) {
  BreComposition out;
  SAFEARRAY* elements = SafeArrayCreateVector(VT_R8, 0, static_cast<ULONG>(n));
  if (!elements) throw ComError(E_OUTOFMEMORY);
  // Owned by the VARIANT from here on, set in place rather than moved in.
  V_VT(out.array.get()) = VT_ARRAY | VT_R8;
  V_ARRAY(out.array.get()) = elements;
  // The array was just made here and nothing else holds it: its data is written in place
  // without taking a lock. Written as "not below" the missing value so that a NaN
  // fraction is unusable too; the fractions below it add up.
  double* data = static_cast<double*>(elements->pvData);
  bool usable = true;
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    const double xi = x[i];
    data[i] = xi;
    if (xi < missing) {
      sum += xi;
    } else {
      usable = false;
    }
  }
  out.unusable = !usable || (requirePositiveSum && !(sum > 0.0));
  return out;
}

}  // namespace kovax
