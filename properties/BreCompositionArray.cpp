#include "properties/BreCompositionArray.h"

namespace kovax {

namespace {

bool reusable(const SafeArray& owner, int32_t n) {
  const SAFEARRAY* a = owner.get();
  return owner.holds(VT_R8) && owner.size() == static_cast<ULONG>(n) && a->rgsabound[0].lLbound == 0 &&
         a->cLocks == 0;
}

}  // namespace

BreComposition BreFillComposition(SafeArray& owner, const double* x, int32_t n, double missing,
                                  bool requirePositiveSum) {
  if (!reusable(owner, n)) owner = SafeArray::vector(VT_R8, static_cast<ULONG>(n));
  BreComposition out;
  out.slot = owner.inOut();
  double sum = 0.0;
  // The array is ours and unlocked, and nothing else runs while it is filled: its data is
  // written in place without taking a lock.
  double* data = static_cast<double*>(owner.get()->pvData);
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
  return out;
}

}  // namespace kovax
