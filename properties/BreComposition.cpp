#include "properties/BreComposition.h"

#include <cstddef>

namespace kovax {

#if !defined(__SSE2__)
// One fraction a step, where the two-lane form of the header cannot be had.
bool BreCopyAndScreen(const double* x, double* data, ULONG n, double missing, bool requirePositiveSum) {
  bool usable = true;
  double total = 0.0;
  for (std::size_t k = 0; k < n; ++k) {
    const double xk = x[k];
    data[k] = xk;
    usable = usable && xk < missing;
    total += xk;
  }
  return !usable || (requirePositiveSum && !(total > 0.0));
}
#endif

}  // namespace kovax
