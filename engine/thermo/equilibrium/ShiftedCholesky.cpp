#include "engine/thermo/equilibrium/ShiftedCholesky.h"

#include <algorithm>
#include <cmath>

namespace zivare::thermo::equilibrium {

namespace {

// Cholesky factor of the matrix whose upper triangle is in a and diagonal in diag, each
// diagonal element raised by `shift` times its size (at least `floor`), into a's lower
// triangle and diagonal. False unless positive definite.
bool factor(double* a, std::size_t m, const double* diag, double shift, double floor) {
  for (std::size_t j = 0; j < m; ++j) {
    double s = diag[j] + shift * std::max(std::fabs(diag[j]), floor);
    for (std::size_t k = 0; k < j; ++k) s -= a[j * m + k] * a[j * m + k];
    if (!(s > 0) || !std::isfinite(s)) return false;
    const double l = std::sqrt(s);
    a[j * m + j] = l;
    for (std::size_t i = j + 1; i < m; ++i) {
      double t = a[j * m + i];  // the upper triangle holds A_ji = A_ij
      for (std::size_t k = 0; k < j; ++k) t -= a[i * m + k] * a[j * m + k];
      a[i * m + j] = t / l;
    }
  }
  return true;
}

}  // namespace

bool solveShiftedPositiveDefinite(double* a, std::size_t m, double* b, double* diag, double* shiftUsed) {
  double scale = 0;
  for (std::size_t i = 0; i < m; ++i) {
    diag[i] = a[i * m + i];
    scale = std::max(scale, std::fabs(diag[i]));
  }
  if (!(scale > 0) || !std::isfinite(scale)) return false;
  double shift = 0;
  for (int attempt = 0; !factor(a, m, diag, shift, 1e-8 * scale); ++attempt) {
    if (attempt == 25) return false;
    shift = shift == 0 ? 1e-3 : 4 * shift;
  }
  if (shiftUsed) *shiftUsed = shift;
  for (std::size_t i = 0; i < m; ++i) {
    double s = b[i];
    for (std::size_t k = 0; k < i; ++k) s -= a[i * m + k] * b[k];
    b[i] = s / a[i * m + i];
  }
  for (std::size_t i = m; i-- > 0;) {
    double s = b[i];
    for (std::size_t k = i + 1; k < m; ++k) s -= a[k * m + i] * b[k];
    b[i] = s / a[i * m + i];
  }
  return true;
}

}  // namespace zivare::thermo::equilibrium
