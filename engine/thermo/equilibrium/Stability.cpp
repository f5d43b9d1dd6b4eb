#include "engine/thermo/equilibrium/Stability.h"

#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/SecondLiquid.h"
#include "engine/thermo/equilibrium/WilsonK.h"
#include <algorithm>
#include <cmath>

namespace zivare::thermo::equilibrium {

namespace {
constexpr double kUnstable = -1e-8;  // tm below this: a phase is missing
}

void tangentPlaneReference(const Mixture& mixture, double T, double P, const double* z, Root root, double* d,
                           FlashWorkspace& ws) {
  mixture.lnPhi(T, P, z, root, ws.lnPhiTrial.data());
  for (std::size_t i = 0; i < ws.n; ++i) d[i] = z[i] > 0 ? std::log(z[i]) + ws.lnPhiTrial[i] : -1e300;
}

double stationaryPoint(const Mixture& mixture, double T, double P, const double* z, const double* d, double* w,
                       FlashWorkspace& ws, bool& trivial, bool converge) {
  const std::size_t n = ws.n;
  double* lnW = ws.lnK.data();
  double* delta = ws.delta.data();
  double* deltaPrev = ws.deltaPrev.data();
  double* lnPhi = ws.lnPhiTrial.data();
  trivial = false;
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += w[i];
  if (!(sum > 0) || !std::isfinite(sum)) {
    trivial = true;
    return 1;
  }
  for (std::size_t i = 0; i < n; ++i) {
    w[i] /= sum;
    lnW[i] = w[i] > 0 ? std::log(w[i]) : -1e300;
  }
  double tm = 0;
  for (int it = 1; it <= 400 && !budgetSpent(ws); ++it) {
    ++ws.iterations;
    mixture.lnPhi(T, P, w, Root::Stable, lnPhi);
    tm = 1;
    double change = 0, distance = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (z[i] <= 0) continue;
      const double W = std::exp(lnW[i]);
      tm += W * (lnW[i] + lnPhi[i] - d[i] - 1);
      const double next = d[i] - lnPhi[i];
      deltaPrev[i] = delta[i];
      delta[i] = next - lnW[i];
      change = std::max(change, std::fabs(delta[i]));
      lnW[i] = next;
      distance = std::max(distance, std::fabs(std::log(w[i] / z[i])));
    }
    if (tm < -1e-3 && !converge) break;  // clearly unstable: the split takes it from here
    if (distance < 1e-4 && it > 1) {
      trivial = true;
      break;
    }
    if (change < 1e-10) break;
    // Dominant-eigenvalue extrapolation of the linear convergence, over the components
    // present: the steps of absent ones are never written here, only left by earlier work.
    if (it % 5 == 0) {
      double num = 0, den = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (z[i] <= 0) continue;
        num += delta[i] * delta[i];
        den += deltaPrev[i] * delta[i];
      }
      const double lambda = den != 0 ? num / den : 0;
      if (lambda > 0 && lambda < 0.98) {
        const double f = lambda / (1 - lambda);
        for (std::size_t i = 0; i < n; ++i)
          if (z[i] > 0) lnW[i] += f * delta[i];
      }
    }
    sum = 0;
    for (std::size_t i = 0; i < n; ++i) {
      w[i] = z[i] > 0 ? std::exp(lnW[i]) : 0;
      sum += w[i];
    }
    if (!std::isfinite(sum) || sum <= 0) {
      trivial = true;
      return 1;
    }
    for (std::size_t i = 0; i < n; ++i) w[i] /= sum;
  }
  // The trial reached, from the last ln W (a break above leaves it one step ahead of w).
  sum = 0;
  for (std::size_t i = 0; i < n; ++i) {
    w[i] = z[i] > 0 ? std::exp(lnW[i]) : 0;
    sum += w[i];
  }
  if (!std::isfinite(sum) || sum <= 0) {
    trivial = true;
    return 1;
  }
  for (std::size_t i = 0; i < n; ++i) w[i] /= sum;
  return tm;
}

bool findInstability(const Mixture& mixture, double T, double P, const double* z, Root root, FlashWorkspace& ws,
                     double* best, double* tmBest, bool thorough) {
  const std::size_t n = ws.n;
  double* d = ws.d.data();
  tangentPlaneReference(mixture, T, P, z, root, d, ws);
  double* w = ws.w.data();
  double* lnK = ws.K2.data();
  wilsonLnK(mixture, T, P, lnK);
  const int water = waterIndex(mixture);
  const int nTrials = 2 + (water >= 0 ? 1 : 0);
  double tmMin = 0;
  bool found = false;
  for (int t = 0; t < nTrials; ++t) {
    if (t < 2) {
      // Vapour-like z K and liquid-like z / K, scaled by the largest K first: at a very low
      // or high T every K may under- or overflow, their ratios do not.
      const double sign = t == 0 ? 1 : -1;
      double top = -1e300;
      for (std::size_t i = 0; i < n; ++i)
        if (z[i] > 0) top = std::max(top, sign * lnK[i]);
      for (std::size_t i = 0; i < n; ++i) w[i] = z[i] > 0 ? z[i] * std::exp(sign * lnK[i] - top) : 0;
    } else {
      for (std::size_t i = 0; i < n; ++i) w[i] = z[i] > 0 ? 1e-6 * z[i] : 0;  // nearly pure water
      w[water] = 1;
    }
    bool trivial;
    const double tm = stationaryPoint(mixture, T, P, z, d, w, ws, trivial, thorough);
    if (!trivial && tm < kUnstable && tm < tmMin) {
      tmMin = tm;
      found = true;
      std::copy(w, w + n, best);
      if (tm < -1e-3 && !thorough) break;  // enough to start a split
    }
  }
  *tmBest = tmMin;
  return found;
}

}  // namespace zivare::thermo::equilibrium
