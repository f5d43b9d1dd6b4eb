#include "properties/BreComposition.h"

#include <cstddef>

namespace kovax {

// Written as "not below" the marker, so that a NaN fraction is unusable too. Four fractions
// a turn, then the rest one by one: fewer loop tests, the sum taken in order all the same.
bool BreCopyAndScreen(const double* x, double* data, ULONG n, double missing, bool requirePositiveSum) {
  bool usable = true;
  double total = 0.0;
  const auto take = [&](std::size_t k) {
    const double xk = x[k];
    data[k] = xk;
    if (xk < missing) {
      total += xk;
    } else {
      usable = false;
    }
  };
  const std::size_t count = n;  // indexed by the machine word, not widened again at each access
  std::size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    take(k);
    take(k + 1);
    take(k + 2);
    take(k + 3);
  }
  for (; k < count; ++k) take(k);
  return !usable || (requirePositiveSum && !(total > 0.0));
}

}  // namespace kovax
