/*
 * Solves for the phase amounts that satisfy the material balance of a feed z when the K values are
 * held fixed. Two phases are handled as a root search in one amount, kept inside a bracket that
 * tightens at each step. More phases are handled by minimising a function Q of the amounts, whose
 * gradient vanishes for the phases present. Both take a starting guess in beta, overwrite it with
 * the answer and add to the iteration count if one is given.
 */
#include "engine/thermo/RachfordRice.h"

#include <algorithm>
#include <cmath>

namespace zivare::thermo::flash_detail {

// beta is the amount of the phase with composition K x. It may come back below 0 or above 1, since
// the window can reach past both: z = 0.1 with K = 2 alone sets lo = -0.8.
bool rachfordRice2(const double* z, const double* K, std::size_t n, double& beta, int* iterations) {
  // Window (Leibovici and Neoschil): both phase compositions positive.
  double lo = -1e300, hi = 1e300;
  bool above = false, below = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (z[i] <= 0) continue;
    const double km1 = K[i] - 1;
    if (km1 > 0) {
      above = true;
      // From K z / (1 + b (K - 1)) <= 1; the bound for K < 1 comes from z / (1 + b (K - 1)) <= 1.
      // For z = 0.5, 0.5 and K = 4, 0.5 the window is 1/3 to 1 and the root 5/6.
      lo = std::max(lo, (K[i] * z[i] - 1) / km1);
    } else if (km1 < 0) {
      below = true;
      hi = std::min(hi, (1 - z[i]) / (-km1));
    }
  }
  // With every K on one side of 1 the sum cannot change sign; beta is left as it was.
  if (!above || !below) return false;
  auto f = [&](double b, double& df) {
    double s = 0, ds = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double km1 = K[i] - 1;
      const double t = km1 / (1 + b * km1);
      s += z[i] * t;
      ds -= z[i] * t * t;
    }
    df = ds;
    return s;
  };
  // The function decreases monotonically in the window; start inside it.
  double b = beta;
  // Written as a negation so that a NaN guess also falls back to the middle.
  if (!(b > lo && b < hi)) b = 0.5 * (lo + hi);
  double a = lo, c = hi;
  for (int it = 1; it <= 100; ++it) {
    double df;
    const double g = f(b, df);
    if (iterations) ++*iterations;
    if (g == 0) {
      beta = b;
      return true;
    }
    // The sum falls as b grows, so a positive value puts the root above b.
    if (g > 0)
      a = b;
    else
      c = b;
    double next = b - g / df;
    if (!(next > a && next < c)) next = 0.5 * (a + c);
    if (std::fabs(next - b) <= 1e-15 * std::max(1.0, std::fabs(b))) {
      beta = next;
      return true;
    }
    b = next;
  }
  beta = b;
  return true;  // the bracket has shrunk to rounding
}

// K holds p - 1 rows of n values, one for each phase after phase 0, whose K is 1. z should sum to
// 1. beta may be changed even when the result is false.
bool rachfordRiceMulti(const double* z, const double* K, std::size_t n, int p, double* beta, int* iterations) {
  // Newton on the free amounts with an active set for those at zero; a step is cut so
  // every E_i = sum_k beta_k K_ik stays positive and Q decreases.
  auto Ki = [&](int k, std::size_t i) { return k == 0 ? 1.0 : K[(k - 1) * n + i]; };
  auto evalQ = [&](const double* b, bool& ok) {
    double q = 0;
    for (int k = 0; k < p; ++k) q += b[k];
    ok = true;
    for (std::size_t i = 0; i < n; ++i) {
      double e = 0;
      for (int k = 0; k < p; ++k) e += b[k] * Ki(k, i);
      if (e <= 0) {
        ok = false;
        return 0.0;
      }
      if (z[i] > 0) q -= z[i] * std::log(e);
    }
    return q;
  };
  bool ok;
  double q = evalQ(beta, ok);
  if (!ok) {
    // A guess that leaves some E_i at or below zero is replaced by equal amounts, which make E_i
    // the mean of that component's K values.
    for (int k = 0; k < p; ++k) beta[k] = 1.0 / p;
    q = evalQ(beta, ok);
    if (!ok) return false;
  }
  bool active[kMaxPhasesRR] = {};
  for (int it = 0; it < 200; ++it) {
    if (iterations) ++*iterations;
    double g[kMaxPhasesRR], H[kMaxPhasesRR][kMaxPhasesRR] = {};
    for (int k = 0; k < p; ++k) g[k] = 1;
    for (std::size_t i = 0; i < n; ++i) {
      if (z[i] <= 0) continue;
      double e = 0;
      for (int k = 0; k < p; ++k) e += beta[k] * Ki(k, i);
      for (int k = 0; k < p; ++k) {
        g[k] -= z[i] * Ki(k, i) / e;
        for (int l = 0; l < p; ++l) H[k][l] += z[i] * Ki(k, i) * Ki(l, i) / (e * e);
      }
    }
    // Phases at zero with a non-negative gradient stay out.
    double gmax = 0;
    for (int k = 0; k < p; ++k) {
      // Adding such a phase would not lower Q. The test is made afresh each round, so a phase
      // returns once its gradient turns negative.
      active[k] = beta[k] <= 0 && g[k] >= 0;
      if (!active[k]) gmax = std::max(gmax, std::fabs(g[k]));
    }
    if (gmax < 1e-15) return true;
    // Solve the free block (p <= 3) by Gaussian elimination.
    int idx[kMaxPhasesRR], m = 0;
    for (int k = 0; k < p; ++k)
      if (!active[k]) idx[m++] = k;
    double A[kMaxPhasesRR][kMaxPhasesRR + 1];
    for (int r = 0; r < m; ++r) {
      for (int c = 0; c < m; ++c) A[r][c] = H[idx[r]][idx[c]];
      A[r][m] = -g[idx[r]];
    }
    for (int c = 0; c < m; ++c) {
      int piv = c;
      for (int r = c + 1; r < m; ++r)
        if (std::fabs(A[r][c]) > std::fabs(A[piv][c])) piv = r;
      for (int j = 0; j <= m; ++j) std::swap(A[c][j], A[piv][j]);
      // Two free phases with the same K values give equal rows and end here: their amounts cannot
      // be told apart.
      if (A[c][c] == 0) return false;
      for (int r = c + 1; r < m; ++r) {
        const double f = A[r][c] / A[c][c];
        for (int j = c; j <= m; ++j) A[r][j] -= f * A[c][j];
      }
    }
    double dx[kMaxPhasesRR] = {};
    for (int r = m - 1; r >= 0; --r) {
      double s = A[r][m];
      for (int j = r + 1; j < m; ++j) s -= A[r][j] * dx[idx[j]];
      dx[idx[r]] = s / A[r][r];
    }
    // Longest step keeping every amount >= 0; then halve until Q decreases.
    double t = 1;
    // Amount 0.2 with step -0.5 cuts t to 0.4, where that phase just reaches zero.
    for (int k = 0; k < p; ++k)
      if (dx[k] < 0 && beta[k] + t * dx[k] < 0) t = beta[k] / -dx[k];
    double trial[kMaxPhasesRR];
    bool accepted = false;
    for (int half = 0; half < 60; ++half) {
      // The clamp removes rounding below zero, so a vanished phase sits at exactly 0.
      for (int k = 0; k < p; ++k) trial[k] = std::max(0.0, beta[k] + t * dx[k]);
      const double qt = evalQ(trial, ok);
      if (ok && qt <= q + 1e-16 * std::fabs(q)) {
        q = qt;
        accepted = true;
        break;
      }
      t *= 0.5;
    }
    // When rounding hides any further decrease, a gradient below 1e-10 is accepted in place of the
    // stricter 1e-15 above.
    if (!accepted) return gmax < 1e-10;
    double change = 0;
    for (int k = 0; k < p; ++k) {
      change = std::max(change, std::fabs(trial[k] - beta[k]));
      beta[k] = trial[k];
    }
    if (change < 1e-16) return gmax < 1e-10;
  }
  return false;
}

}  // namespace zivare::thermo::flash_detail
