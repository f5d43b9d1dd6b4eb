#include "engine/thermo/equilibrium/RachfordRice.h"

#include <algorithm>
#include <cmath>
#include "engine/thermo/equilibrium/FlashWorkspace.h"

namespace zivare::thermo::equilibrium {

bool rachfordRice2(const double* z, const double* K, std::size_t n, double& beta, int* iterations) {
  // Window (Leibovici and Neoschil): both phase compositions positive.
  double lo = -1e300, hi = 1e300;
  bool above = false, below = false;
  for (std::size_t i = 0; i < n; ++i) {
    if (z[i] <= 0) continue;
    const double km1 = K[i] - 1;
    if (km1 > 0) {
      above = true;
      lo = std::max(lo, (K[i] * z[i] - 1) / km1);
    } else if (km1 < 0) {
      below = true;
      hi = std::min(hi, (1 - z[i]) / (-km1));
    }
  }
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
  if (!(b > lo && b < hi)) b = 0.5 * (lo + hi);
  double a = lo, c = hi;
  double lastNewton = 0;  // the size of the last step, where it was Newton's
  for (int it = 1; it <= 100; ++it) {
    double df;
    const double g = f(b, df);
    if (iterations) ++*iterations;
    if (g == 0) {
      beta = b;
      return true;
    }
    if (g > 0)
      a = b;
    else
      c = b;
    double next = b - g / df;
    const bool newton = next > a && next < c;
    if (!newton) next = 0.5 * (a + c);
    const double step = std::fabs(next - b), tol = 1e-15 * std::max(1.0, std::fabs(b));
    // Converging quadratically, each Newton step is about C times the square of the last:
    // once the step after this one would be below rounding, this one ends at the root,
    // without a last evaluation to show it.
    const bool quadratic = newton && step <= 1e-2 * lastNewton;
    if (step <= tol || (quadratic && step / (lastNewton * lastNewton) * step * step <= 0.1 * tol)) {
      beta = next;
      return true;
    }
    lastNewton = newton ? step : 0;
    b = next;
  }
  beta = b;
  return true;  // the bracket has shrunk to rounding
}

bool rachfordRiceMulti(const double* z, const double* K, std::size_t n, int p, double* beta, int* iterations) {
  // Primal active-set Newton method on the convex Q: amounts at zero form the working
  // set; Newton's step on the others is cut at the first amount it would take below zero
  // (that amount joins the working set), and once the others are converged the amount at
  // zero whose gradient is most negative is released. Each step keeps every
  // E_i = sum_k beta_k K_ik positive and does not raise Q, so the method ends; the
  // iteration count bounds its work in any case.
  auto Ki = [&](int k, std::size_t i) { return k == 0 ? 1.0 : K[(k - 1) * n + i]; };
  for (std::size_t i = 0; i < n; ++i) {
    if (!(z[i] > 0)) continue;
    for (int k = 1; k < p; ++k)
      if (!(Ki(k, i) > 0) || !std::isfinite(Ki(k, i))) return false;
  }
  auto evalQ = [&](const double* b, bool& ok) {
    double q = 0;
    for (int k = 0; k < p; ++k) q += b[k];
    ok = true;
    for (std::size_t i = 0; i < n; ++i) {
      if (!(z[i] > 0)) continue;
      double e = 0;
      for (int k = 0; k < p; ++k) e += b[k] * Ki(k, i);
      if (!(e > 0)) {
        ok = false;
        return 0.0;
      }
      q -= z[i] * std::log(e);
    }
    return q;
  };
  bool ok;
  for (int k = 0; k < p; ++k)
    if (!(beta[k] >= 0) || !std::isfinite(beta[k])) beta[k] = 0;
  double q = evalQ(beta, ok);
  if (!ok) {
    for (int k = 0; k < p; ++k) beta[k] = 1.0 / p;
    q = evalQ(beta, ok);
    if (!ok) return false;
  }
  constexpr double kConverged = 1e-14;  // |dQ/dbeta_k| of a free amount at the minimum
  constexpr double kStalled = 1e-10;    // accepted when rounding stops the descent
  bool atZero[kMaxPhasesRR] = {};
  for (int k = 0; k < p; ++k) atZero[k] = beta[k] <= 0;
  for (int it = 0; it < 100; ++it) {
    if (iterations) ++*iterations;
    double g[kMaxPhasesRR], H[kMaxPhasesRR][kMaxPhasesRR] = {};
    for (int k = 0; k < p; ++k) g[k] = 1;
    for (std::size_t i = 0; i < n; ++i) {
      if (!(z[i] > 0)) continue;
      double e = 0;
      for (int k = 0; k < p; ++k) e += beta[k] * Ki(k, i);
      for (int k = 0; k < p; ++k) {
        g[k] -= z[i] * Ki(k, i) / e;
        for (int l = 0; l < p; ++l) H[k][l] += z[i] * Ki(k, i) * Ki(l, i) / (e * e);
      }
    }
    double gFree = 0;
    int idx[kMaxPhasesRR], m = 0;
    for (int k = 0; k < p; ++k)
      if (!atZero[k]) {
        idx[m++] = k;
        gFree = std::max(gFree, std::fabs(g[k]));
      }
    // Newton's step on the free amounts (p <= 3: Gaussian elimination with pivoting).
    double dx[kMaxPhasesRR] = {};
    bool stepMade = false;
    if (gFree >= kConverged) {
      double A[kMaxPhasesRR][kMaxPhasesRR + 1];
      for (int r = 0; r < m; ++r) {
        for (int c = 0; c < m; ++c) A[r][c] = H[idx[r]][idx[c]];
        A[r][m] = -g[idx[r]];
      }
      bool singular = false;
      for (int c = 0; c < m && !singular; ++c) {
        int piv = c;
        for (int r = c + 1; r < m; ++r)
          if (std::fabs(A[r][c]) > std::fabs(A[piv][c])) piv = r;
        for (int j = 0; j <= m; ++j) std::swap(A[c][j], A[piv][j]);
        if (!(std::fabs(A[c][c]) > 0)) {
          singular = true;
          break;
        }
        for (int r = c + 1; r < m; ++r) {
          const double f = A[r][c] / A[c][c];
          for (int j = c; j <= m; ++j) A[r][j] -= f * A[c][j];
        }
      }
      if (singular) return false;
      for (int r = m - 1; r >= 0; --r) {
        double s = A[r][m];
        for (int j = r + 1; j < m; ++j) s -= A[r][j] * dx[idx[j]];
        dx[idx[r]] = s / A[r][r];
      }
      // The longest step keeping every amount >= 0, and the amount that limits it.
      double tMax = 1;
      int blocking = -1;
      for (int k = 0; k < p; ++k)
        if (!atZero[k] && dx[k] < 0 && beta[k] + tMax * dx[k] < 0) {
          tMax = beta[k] / -dx[k];
          blocking = k;
        }
      double t = tMax, trial[kMaxPhasesRR];
      for (int half = 0; half < 60; ++half, t *= 0.5) {
        for (int k = 0; k < p; ++k) trial[k] = atZero[k] ? 0.0 : std::max(0.0, beta[k] + t * dx[k]);
        if (half == 0 && blocking >= 0) trial[blocking] = 0;
        const double qt = evalQ(trial, ok);
        // Near the minimum Q changes by less than its rounding; there Newton's full step
        // is taken on the gradient, which it still reduces quadratically.
        if (ok && (qt <= q || (gFree < 1e-6 && qt <= q + 1e-14 * (1 + std::fabs(q))))) {
          double change = 0;
          for (int k = 0; k < p; ++k) change = std::max(change, std::fabs(trial[k] - beta[k]));
          q = qt;
          for (int k = 0; k < p; ++k) beta[k] = trial[k];
          if (half == 0 && blocking >= 0) atZero[blocking] = true;
          stepMade = change > 1e-16;
          break;
        }
      }
      if (stepMade) continue;
      if (gFree >= kStalled) return false;  // no descent although far from the minimum
    }
    // The free amounts are at their minimum: release the amount at zero that would lower Q
    // most, or finish.
    int release = -1;
    for (int k = 0; k < p; ++k)
      if (atZero[k] && g[k] < -kConverged && (release < 0 || g[k] < g[release])) release = k;
    if (release < 0) return true;
    atZero[release] = false;
  }
  return false;
}

}  // namespace zivare::thermo::equilibrium
