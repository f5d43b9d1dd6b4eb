/*
 * Solves dense linear systems through LU factors stored over the caller's matrix; once luFactor
 * has returned true, luSolve can reuse the factors and pivots for further right-hand sides.
 */
#include "engine/thermo/equilibrium/LinearSolve.h"

#include <cmath>
#include <utility>

namespace zivare::thermo::equilibrium {

bool luFactor(double* a, std::size_t m, int* pivots) {
  for (std::size_t c = 0; c < m; ++c) {
    std::size_t piv = c;
    double best = std::fabs(a[c * m + c]);
    for (std::size_t r = c + 1; r < m; ++r) {
      const double v = std::fabs(a[r * m + c]);
      if (v > best) {
        best = v;
        piv = r;
      }
    }
    pivots[c] = static_cast<int>(piv);
    // A tiny nonzero pivot still passes. A NaN diagonal ends here, since no v compares greater
    // than NaN; a is then left partly factored.
    if (best == 0 || !std::isfinite(best)) return false;
    if (piv != c)
      for (std::size_t j = 0; j < m; ++j) std::swap(a[c * m + j], a[piv * m + j]);
    const double inv = 1.0 / a[c * m + c];
    for (std::size_t r = c + 1; r < m; ++r) {
      const double f = a[r * m + c] * inv;
      // The multiplier fills the eliminated entry's place: rows (2 1), (4 4) end as (4 4), (0.5
      // -1) with pivots 1, 1.
      a[r * m + c] = f;
      if (f == 0) continue;
      for (std::size_t j = c + 1; j < m; ++j) a[r * m + j] -= f * a[c * m + j];
    }
  }
  return true;
}

void luSolve(const double* a, std::size_t m, const int* pivots, double* b) {
  // Whole rows were swapped during factorisation, so the permutation applies first.
  for (std::size_t c = 0; c < m; ++c) {
    const std::size_t piv = static_cast<std::size_t>(pivots[c]);
    if (piv != c) std::swap(b[c], b[piv]);
  }
  // L's unit diagonal is implied, so forward substitution needs no division.
  for (std::size_t c = 0; c < m; ++c)
    for (std::size_t r = c + 1; r < m; ++r) b[r] -= a[r * m + c] * b[c];
  for (std::size_t r = m; r-- > 0;) {
    double s = b[r];
    for (std::size_t j = r + 1; j < m; ++j) s -= a[r * m + j] * b[j];
    b[r] = s / a[r * m + r];
  }
}

}  // namespace zivare::thermo::equilibrium
