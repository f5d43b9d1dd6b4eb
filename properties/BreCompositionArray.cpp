#include "properties/BreCompositionArray.h"

namespace kovax {

BreComposition BreMakeComposition(const double* x, int32_t n, double missing, bool requirePositiveSum) {
  BreComposition out;
  SafeArray elements = SafeArray::vector(VT_R8, static_cast<ULONG>(n));
  double sum = 0.0;
  // The array was just made here and nothing else holds it: its data is written in place
  // without taking a lock.
  double* data = static_cast<double*>(elements.get()->pvData);
  for (int32_t i = 0; i < n; ++i) {
    data[i] = x[i];
    // Written as "not below" so that a NaN fraction is unusable too.
    if (!(x[i] < missing)) {
      out.unusable = true;
    } else {
      sum += x[i];
    }
  }
  if (requirePositiveSum && !(sum > 0.0)) out.unusable = true;
  out.array = Variant::array(std::move(elements), VT_R8);
  return out;
}

}  // namespace kovax
