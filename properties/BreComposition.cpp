#include "properties/BreComposition.h"

namespace kovax {

BreComposition BreMakeComposition(const double* x, int32_t n, double missing, bool requirePositiveSum) {
  BreComposition out;
  // One pass copies each fraction into the array and checks it. Written as "not below" the
  // missing value so that a NaN fraction is unusable too; the fractions below it add up.
  // The marker is taken by value, so that it stays in a register beside the array's stores.
  bool usable = true;
  double sum = 0.0;
  SafeArray elements = SafeArray::doubles(static_cast<ULONG>(n), [&usable, &sum, x, missing](ULONG k) {
    const double xi = x[k];
    if (xi < missing) {
      sum += xi;
    } else {
      usable = false;
    }
    return xi;
  });
  // Owned by the VARIANT from here on, set in place rather than moved in.
  V_VT(out.array.get()) = VT_ARRAY | VT_R8;
  V_ARRAY(out.array.get()) = elements.release();
  out.unusable = !usable || (requirePositiveSum && !(sum > 0.0));
  return out;
}

}  // namespace kovax
