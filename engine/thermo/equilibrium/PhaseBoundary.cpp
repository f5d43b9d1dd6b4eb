// Bubble and dew points (and any fixed vapour fraction of a two-phase split): Newton's
// method on ln K_i and ln T (or ln P) with the amounts fixed, from a start it is given.
//   g_i = ln K_i + ln phi_i^V(y) - ln phi_i^L(x),   g_n = sum_i (y_i - x_i)
//   x_i = z_i / (1 + beta (K_i - 1)),   y_i = K_i x_i
#include "engine/thermo/equilibrium/PhaseBoundary.h"

#include <algorithm>
#include <cmath>

#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/LinearSolve.h"

namespace zivare::thermo::equilibrium {

namespace {

// x, y from ln K (unnormalised, as the equations have them) and their sums.
void compositions(const double* z, const double* lnK, double beta, std::size_t n, double* x, double* y, double& sx,
                  double& sy) {
  sx = sy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double k = std::exp(lnK[i]);
    x[i] = z[i] / (1 + beta * (k - 1));
    y[i] = k * x[i];
    sx += x[i];
    sy += y[i];
  }
}

}  // namespace

bool polishBoundary(const Mixture& mixture, const double* z, double beta, bool tUnknown, double& T, double& P,
                    const double* lnKStart, Root vapourRoot, Root liquidRoot, int substitutionSteps, FlashWorkspace& ws,
                    double* residual) {
  const std::size_t n = ws.n;
  double* lnK = ws.lnK.data();
  if (lnK != lnKStart) std::copy(lnKStart, lnKStart + n, lnK);
  PhaseWork& vap = ws.phase[0];
  PhaseWork& liq = ws.phase[1];
  ws.nPhases = 2;
  vap.root = vapourRoot;
  liq.root = liquidRoot;
  double* x = ws.w.data();
  double* y = ws.trial.data();
  double* J = ws.hess.data();
  double* rhs = ws.step.data();
  double* dTheta = ws.sens.data();  // d ln K_i / d theta at fixed compositions
  const std::size_t m = n + 1;
  double resid = 1e300;
  for (int it = 0; it < 80 && !budgetSpent(ws); ++it) {
    ++ws.iterations;
    double sx, sy;
    compositions(z, lnK, beta, n, x, y, sx, sy);
    for (std::size_t i = 0; i < n; ++i) {
      liq.x[i] = x[i] / sx;
      vap.x[i] = y[i] / sy;
    }
    const bool newton = it >= substitutionSteps;
    vap.Z = mixture.lnPhi(T, P, vap.x.data(), vap.root, vap.lnPhi.data(), tUnknown ? vap.dLnPhidT.data() : nullptr,
                          newton ? vap.jac.data() : nullptr);
    liq.Z = mixture.lnPhi(T, P, liq.x.data(), liq.root, liq.lnPhi.data(), tUnknown ? liq.dLnPhidT.data() : nullptr,
                          newton ? liq.jac.data() : nullptr);
    if (tUnknown) {
      for (std::size_t i = 0; i < n; ++i) dTheta[i] = T * (liq.dLnPhidT[i] - vap.dLnPhidT[i]);
    } else {
      const double h = 1e-6 * P;
      mixture.lnPhi(T, P + h, vap.x.data(), vap.root, ws.lnPhiTrial.data());
      mixture.lnPhi(T, P + h, liq.x.data(), liq.root, ws.lnPhiSaved.data());
      for (std::size_t i = 0; i < n; ++i)
        dTheta[i] = P * ((ws.lnPhiSaved[i] - liq.lnPhi[i]) - (ws.lnPhiTrial[i] - vap.lnPhi[i])) / h;
    }
    resid = 0;
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double g = z[i] > 0 ? lnK[i] + vap.lnPhi[i] - liq.lnPhi[i] : 0;
      rhs[i] = -g;
      resid = std::max(resid, std::fabs(g));
      if (z[i] > 0) largest = std::max(largest, std::fabs(lnK[i]));
    }
    const double gSum = sy - sx;
    rhs[n] = -gSum;
    resid = std::max(resid, std::fabs(gSum));
    if (largest < 1e-4) return false;  // fell into the trivial solution
    if (resid < 1e-12) {
      vap.beta = beta;
      liq.beta = 1 - beta;
      *residual = resid;
      return true;
    }
    double dth;
    if (!newton) {
      // Substitution for ln K, then one Newton step on theta for the sum.
      double F = 0, dF = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (z[i] <= 0) continue;
        lnK[i] = liq.lnPhi[i] - vap.lnPhi[i];
        const double k = std::exp(lnK[i]), d = 1 + beta * (k - 1);
        F += z[i] * (k - 1) / d;
        dF += z[i] * k / (d * d) * dTheta[i];
      }
      dth = dF != 0 ? -F / dF : 0;
    } else {
      for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
          double v = 0;
          if (z[i] > 0 && z[j] > 0) {
            const double c = x[j] * y[j] / z[j];
            v = vap.jac[i * n + j] / sy * (1 - beta) * c + liq.jac[i * n + j] / sx * beta * c;
          }
          if (i == j) v += 1;
          J[i * m + j] = v;
        }
        J[i * m + n] = z[i] > 0 ? -dTheta[i] : 0;
        J[n * m + i] = z[i] > 0 ? x[i] * y[i] / z[i] : 0;
      }
      J[n * m + n] = 0;
      if (!luFactor(J, m, ws.pivots.data())) return false;
      luSolve(J, m, ws.pivots.data(), rhs);
      double big = 0;
      for (std::size_t i = 0; i < n; ++i) big = std::max(big, std::fabs(rhs[i]));
      const double f = big > 2 ? 2 / big : 1;
      for (std::size_t i = 0; i < n; ++i)
        if (z[i] > 0) lnK[i] += f * rhs[i];
      dth = f * rhs[n];
    }
    const double lim = tUnknown ? 0.1 : 0.5;
    dth = std::clamp(dth, -lim, lim);
    if (tUnknown)
      T *= std::exp(dth);
    else
      P *= std::exp(dth);
  }
  *residual = resid;
  return false;
}

}  // namespace zivare::thermo::equilibrium
