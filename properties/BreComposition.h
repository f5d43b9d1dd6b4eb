// The composition handed to the engine: a VT_R8 array from 0 with the host's fractions
// unchanged, held in a VARIANT, together with whether the host marked it unusable.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "common/ComOwners.h"

namespace kovax {

// The owner of the array: it destroys whatever array its VARIANT holds when it goes (the
// engine may have put another in its place). The VARIANT is always VT_ARRAY | VT_R8, so
// the array goes by SafeArrayDestroy itself, what VariantClear would call for it after a
// look at the type.
class BreComposition {
 public:
  BreComposition(SafeArray&& elements, bool screenedUnusable) noexcept : unusable(screenedUnusable) {
    V_VT(&array_) = static_cast<VARTYPE>(VT_ARRAY | VT_R8);
    V_ARRAY(&array_) = elements.release();
  }
  BreComposition(BreComposition&& other) noexcept : unusable(other.unusable), array_(other.array_) {
    V_ARRAY(&other.array_) = nullptr;
  }
  BreComposition(const BreComposition&) = delete;
  BreComposition& operator=(const BreComposition&) = delete;
  BreComposition& operator=(BreComposition&&) = delete;
  ~BreComposition() {
    if (SAFEARRAY* held = V_ARRAY(&array_)) SafeArrayDestroy(held);
  }

  SAFEARRAY** address() { return &V_ARRAY(&array_); }

  bool unusable;  // a fraction at or above the missing value (or, if asked, a sum not above 0)

 private:
  VARIANT array_;
};

// Copies n fractions into data; whether the composition is unusable: a fraction not below
// the missing value, or, if asked, fractions that do not add up to more than 0. Written as
// "not below" the marker, so that a NaN fraction is unusable too. A fraction not below the
// marker makes the composition unusable whatever the sum, so every fraction is added: the
// sum that decides is then that of the usable ones, taken in the same order.
#if defined(__SSE2__)
// Two fractions a step: one load and one store for both, one compare against the marker for
// both; the sum added up one fraction after the other as before, each read as it is added.
// The odd fraction and the odd pair are taken first, so that the turns of two steps that
// follow end with the array.
inline bool BreCopyAndScreen(const double* x, double* data, ULONG n, double missing, bool requirePositiveSum) {
  const __m128d marker = _mm_set1_pd(missing);
  __m128d notBelow = _mm_setzero_pd();  // all ones in a lane where a fraction was not below the marker
  double total = 0.0;
  const auto takePair = [&](std::size_t k) {
    const __m128d pair = _mm_loadu_pd(x + k);
    _mm_storeu_pd(data + k, pair);
    notBelow = _mm_or_pd(notBelow, _mm_cmpnlt_pd(pair, marker));
    total += x[k];
    total += x[k + 1];
  };
  const std::size_t count = n;  // indexed by the machine word, not widened again at each access
  std::size_t k = 0;
  if (count & 1) {
    // The compare of one lane passes the high lane of `first` through: zero bits, nothing set.
    const __m128d first = _mm_load_sd(x);
    _mm_store_sd(data, first);
    notBelow = _mm_cmpnlt_sd(first, marker);
    total += x[0];
    k = 1;
  }
  if (count & 2) {
    takePair(k);
    k += 2;
  }
  for (; k < count; k += 4) {
    takePair(k);
    takePair(k + 2);
  }
  return _mm_movemask_pd(notBelow) != 0 || (requirePositiveSum && !(total > 0.0));
}
#else
bool BreCopyAndScreen(const double* x, double* data, ULONG n, double missing, bool requirePositiveSum);
#endif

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
  // Held by the composition's VARIANT from here on, which is made in place with it.
  return BreComposition(std::move(elements), unusable);
}

}  // namespace kovax
