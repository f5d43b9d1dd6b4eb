#include "properties/BreComposition.h"

namespace kovax {

BreComposition BreMakeComposition(const double* x, int32_t n, double missing, bool requirePositiveSum) {
  BreComposition out;
  double sum = 0.0;
  for (int32_t i = 0; i < n; ++i) {
    // Written as "not below" so that a NaN fraction is unusable too.
    if (!(x[i] < missing)) {
      out.unusable = true;
    } else {
      sum += x[i];
    }
  }
  if (requirePositiveSum && !(sum > 0.0)) out.unusable = true;
  out.array = Variant::array(SafeArray::doubles(x, static_cast<ULONG>(n)), VT_R8);
  return out;
}

}  // namespace kovax
