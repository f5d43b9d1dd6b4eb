#include "engine/thermo/equilibrium/Stability.h"

#include <algorithm>
#include <cmath>
#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/SecondLiquid.h"
#include "engine/thermo/equilibrium/ShiftedCholesky.h"
#include "engine/thermo/equilibrium/WilsonK.h"

namespace zivare::thermo::equilibrium {

namespace {

// tm below this: a phase is missing. A stationary point converged to kStationary (or a
// Newton decrement of kDecrement) knows tm far better, so next to a phase boundary, where
// tm goes to zero in proportion to the distance, it may go nearer.
constexpr double kUnstable = -1e-8;
constexpr double kUnstableConverged = -1e-11;
constexpr int kSubstitutionSteps = 15;    // then Newton's method, where substitution crawls
constexpr double kStationary = 1e-10;     // converged: max |ln W_i + ln phi_i(w) - d_i|
constexpr double kDecrement = 1e-14;      // converged: what a Newton step would still take off tm
constexpr double kClearlyPositive = 0.1;  // tm of a trial that will not reach a negative one

// tm and its gradient g_i = ln W_i + ln phi_i(w) - d_i at the trial ln W (present components
// only), with the composition Jacobian of ln phi where `jac` is given. Returns max |g_i|.
double trialState(const Mixture& mixture, Root trialRoot, double T, double P, const double* z, const double* d,
                  const double* lnW, FlashWorkspace& ws, double* g, double* jac, double& tm, double& total) {
  const std::size_t n = ws.n;
  double* x = ws.lnPhiSaved.data();
  total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = z[i] > 0 ? std::exp(lnW[i]) : 0;
    total += x[i];
  }
  for (std::size_t i = 0; i < n; ++i) x[i] /= total;
  double* lnPhi = ws.lnPhiTrial.data();
  mixture.lnPhiIterate(T, P, x, trialRoot, lnPhi, nullptr, jac);
  tm = 1;
  double worst = 0;
  for (std::size_t i = 0; i < n; ++i) {
    g[i] = 0;
    if (z[i] <= 0) continue;
    g[i] = lnW[i] + lnPhi[i] - d[i];
    tm += std::exp(lnW[i]) * (g[i] - 1);
    worst = std::max(worst, std::fabs(g[i]));
  }
  return worst;
}

// Newton's method on tm in the variables alpha_i = 2 sqrt(W_i) (Michelsen 1982), whose
// Hessian is the identity plus sqrt(W_i W_j) d ln phi_i / d n_j plus g_i / 2 on the diagonal:
// second order where substitution crawls, next to a phase boundary or a critical point.
// A Hessian that is not positive definite is shifted until it is; each step must lower tm
// or the gradient. Works on ln W in place; scratch: the workspace's Newton buffers.
// Returns true at a stationary point, with its tm.
bool newtonStationary(const Mixture& mixture, Root trialRoot, double T, double P, const double* z, const double* d,
                      double* lnW, FlashWorkspace& ws, double& tm, bool& trivial) {
  const std::size_t n = ws.n;
  double* jac = ws.hess.data();
  double* H = jac + n * n;
  double* g = ws.grad.data();
  double* step = ws.step.data();
  double* saved = ws.deltaPrev.data();
  double total;
  double worst = trialState(mixture, trialRoot, T, P, z, d, lnW, ws, g, jac, tm, total);
  for (int it = 0; it < 40 && !budgetSpent(ws); ++it) {
    if (!std::isfinite(worst)) return false;
    if (worst < kStationary) return true;
    ++ws.iterations;
    double distance = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (z[i] > 0) distance = std::max(distance, std::fabs(lnW[i] - std::log(total) - std::log(z[i])));
    if (distance < 1e-4) {
      trivial = true;
      return true;
    }
    for (std::size_t i = 0; i < n; ++i)
      for (std::size_t j = 0; j < n; ++j)
        H[i * n + j] = z[i] <= 0 || z[j] <= 0
                           ? (i == j ? 1 : 0)
                           : std::exp(0.5 * (lnW[i] + lnW[j])) * jac[i * n + j] / total + (i == j ? 1 + 0.5 * g[i] : 0);
    for (std::size_t i = 0; i < n; ++i) step[i] = z[i] > 0 ? -std::exp(0.5 * lnW[i]) * g[i] : 0;
    if (!solveShiftedPositiveDefinite(H, n, step, ws.sens.data())) return false;
    // The Newton decrement: tm can fall by about half of it. Far below the threshold of
    // instability, tm is known well enough even where a nearly singular Hessian (next to a
    // critical point) keeps the gradient from falling further.
    double decrement = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (z[i] > 0) decrement -= std::exp(0.5 * lnW[i]) * g[i] * step[i];
    if (decrement < kDecrement && worst < 1e-6) return true;
    // Step in alpha; alpha stays above a tenth of its value, so W stays positive.
    std::copy(lnW, lnW + n, saved);
    const double tmOld = tm, worstOld = worst;
    double lambda = 1;
    for (int half = 0;; ++half) {
      for (std::size_t i = 0; i < n; ++i) {
        if (z[i] <= 0) continue;
        const double a = std::exp(0.5 * saved[i]);
        lnW[i] = 2 * std::log(std::max(a + lambda * step[i], 0.1 * a));
      }
      worst = trialState(mixture, trialRoot, T, P, z, d, lnW, ws, g, jac, tm, total);
      // Lower tm, or a tm equal within rounding and a smaller gradient (at the end).
      if (std::isfinite(tm) && (tm < tmOld || (tm - tmOld < 1e-14 && worst < worstOld))) break;
      if (half == 10) return false;
      lambda *= 0.5;
    }
  }
  return worst < kStationary;
}

}  // namespace

void tangentPlaneReference(const Mixture& mixture, double T, double P, const double* z, Root root, double* d,
                           FlashWorkspace& ws) {
  ws.zTested = mixture.lnPhiIterate(T, P, z, root, ws.lnPhiTested.data(), nullptr, nullptr, &ws.rootTested);
  for (std::size_t i = 0; i < ws.n; ++i) d[i] = z[i] > 0 ? std::log(z[i]) + ws.lnPhiTested[i] : -1e300;
}

namespace {

// The normalised trial w from ln W over the components present; false when W is not finite
// or sums to nothing (K values under- or overflowed far from any state the trial can be in).
bool trialFromLog(const double* z, const double* lnW, std::size_t n, double* w, double* sum) {
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    w[i] = z[i] > 0 ? std::exp(lnW[i]) : 0;
    s += w[i];
  }
  if (!std::isfinite(s) || s <= 0) return false;
  for (std::size_t i = 0; i < n; ++i) w[i] /= s;
  *sum = s;
  return true;
}

}  // namespace

namespace {

// stationaryPoint, where `lnKnown` (when given) holds the ln mole fractions of a phase known
// to be a stationary point of tm = 0 (the other phase of a converged split): a trial that
// collapses onto it is as trivial as one that collapses onto z.
double substitute(const Mixture& mixture, double T, double P, const double* z, const double* d, double* w,
                  FlashWorkspace& ws, bool& trivial, bool converge, bool* converged, Root trialRoot,
                  const double* lnKnown) {
  const std::size_t n = ws.n;
  double* lnW = ws.lnK.data();
  double* delta = ws.delta.data();
  double* deltaPrev = ws.deltaPrev.data();
  double* lnPhi = ws.lnPhiTrial.data();
  trivial = false;
  bool stationary = false;
  if (converged) *converged = false;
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
  // w is W normalised, W = total w: ln(w_i / z_i) = ln W_i - ln total - ln z_i, without a
  // logarithm per component and step.
  double* lnZ = ws.lnFeed.data();
  for (std::size_t i = 0; i < n; ++i) lnZ[i] = z[i] > 0 ? std::log(z[i]) : 0;
  double total = 1, lnTotal = 0, distancePrev = 1e300, toKnownPrev = 1e300;
  double tm = 0;
  for (int it = 1; it <= 400 && !budgetSpent(ws); ++it) {
    ++ws.iterations;
    mixture.lnPhiIterate(T, P, w, trialRoot, lnPhi);
    tm = 1;
    double change = 0, distance = 0, toKnown = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (z[i] <= 0) continue;
      if (lnKnown) toKnown = std::max(toKnown, std::fabs(lnW[i] - lnTotal - lnKnown[i]));
      const double W = total * w[i];
      tm += W * (lnW[i] + lnPhi[i] - d[i] - 1);
      const double next = d[i] - lnPhi[i];
      deltaPrev[i] = delta[i];
      delta[i] = next - lnW[i];
      change = std::max(change, std::fabs(delta[i]));
      distance = std::max(distance, std::fabs(lnW[i] - lnTotal - lnZ[i]));
      lnW[i] = next;
    }
    if (tm < -1e-3 && !converge) break;  // clearly unstable: the split takes it from here
    // Clearly stable: substitution only lowers tm from here, and close to a stationary point
    // (gradient `change`) by about total * change^2 / 2, a small part of a tm well above zero.
    if (it >= 2 && tm > kClearlyPositive && change < 0.05 && total * change * change < 1e-2 * tm) break;
    // Onto z: within 1e-4, or within 1e-2 after a step that took off more than 99 % of the
    // distance (a contraction that fast is far from the critical point, where a stationary
    // point other than z can lie that close).
    const bool ontoFeed = distance < 1e-4 || (distance < 1e-2 && distance < 1e-2 * distancePrev);
    // Beside a converged split both points of contact are known stationary points of tm = 0:
    // a trial within 1e-2 of either that has halved its distance in one step is contracting
    // onto it.
    const bool ontoKnown = lnKnown && (toKnown < 1e-4 || (distance < 1e-2 && distance < 0.5 * distancePrev) ||
                                       (toKnown < 1e-2 && toKnown < 0.5 * toKnownPrev));
    distancePrev = distance;
    toKnownPrev = toKnown;
    if ((ontoFeed || ontoKnown) && it > 1) {
      trivial = true;
      break;
    }
    if (change < kStationary) {
      stationary = true;
      break;
    }
    if (it == kSubstitutionSteps) {
      // Still crawling: finish with Newton's method from the step just taken.
      stationary = newtonStationary(mixture, trialRoot, T, P, z, d, lnW, ws, tm, trivial);
      break;
    }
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
    if (!trialFromLog(z, lnW, n, w, &sum)) {
      trivial = true;
      return 1;
    }
    total = sum;
    lnTotal = std::log(sum);
  }
  // The trial reached, from the last ln W (a break above leaves it one step ahead of w).
  if (!trialFromLog(z, lnW, n, w, &sum)) {
    trivial = true;
    return 1;
  }
  if (converged) *converged = stationary && !trivial;
  return tm;
}

bool testTrials(const Mixture& mixture, double T, double P, const double* z, Root root, FlashWorkspace& ws,
                double* best, double* tmBest, bool thorough, const double* known) {
  const std::size_t n = ws.n;
  double* lnKnown = nullptr;
  if (known) {
    lnKnown = ws.moles.data();  // free while no split is iterated
    for (std::size_t i = 0; i < n; ++i) lnKnown[i] = known[i] > 0 ? std::log(known[i]) : -1e300;
  }
  double* d = ws.d.data();
  tangentPlaneReference(mixture, T, P, z, root, d, ws);
  double* w = ws.w.data();
  double* lnK = ws.K2.data();
  wilsonLnK(mixture, T, P, lnK);
  const int water = waterIndex(mixture);
  // Where water is present: near-pure water, and the tested phase without its water (the
  // other liquid of water and a hydrocarbon, which neither Wilson start reaches from a vapour
  // or from the water-rich liquid).
  const int nTrials = 2 + (water >= 0 ? 2 : 0);
  // The trial least like the tested phase first: a phase on its vapour root splits off a
  // liquid, where the vapour-like trial would only run back onto the phase itself.
  const bool vapourLikeFirst = ws.rootTested != Root::Vapour;
  double tmMin = 0;
  bool found = false;
  for (int t = 0; t < nTrials; ++t) {
    if (t < 2) {
      wilsonTrial(z, lnK, n, (t == 0) == vapourLikeFirst, w);
    } else if (t == 2) {
      nearlyPureWaterTrial(z, n, water, w);
    } else {
      double rest = 0;
      for (std::size_t i = 0; i < n; ++i) {
        w[i] = z[i];
        if (static_cast<int>(i) != water) rest += z[i];
      }
      if (!(rest > 0)) continue;  // the phase is water alone
      w[water] = 1e-6 * z[water];
    }
    bool trivial, converged;
    const double tm = substitute(mixture, T, P, z, d, w, ws, trivial, thorough, &converged, Root::Stable, lnKnown);
    if (!trivial && tm < (converged ? kUnstableConverged : kUnstable) && tm < tmMin) {
      tmMin = tm;
      found = true;
      std::copy(w, w + n, best);
      if (tm < -1e-3 && !thorough) break;  // enough to start a split
    }
  }
  *tmBest = tmMin;
  return found;
}

}  // namespace

double stationaryPoint(const Mixture& mixture, double T, double P, const double* z, const double* d, double* w,
                       FlashWorkspace& ws, bool& trivial, bool converge, bool* converged, Root trialRoot) {
  return substitute(mixture, T, P, z, d, w, ws, trivial, converge, converged, trialRoot, nullptr);
}

bool findInstability(const Mixture& mixture, double T, double P, const double* z, Root root, FlashWorkspace& ws,
                     double* best, double* tmBest, bool thorough) {
  return testTrials(mixture, T, P, z, root, ws, best, tmBest, thorough, nullptr);
}

bool findInstabilityBeside(const Mixture& mixture, double T, double P, const double* x, Root root, const double* other,
                           FlashWorkspace& ws, double* best, double* tmBest) {
  return testTrials(mixture, T, P, x, root, ws, best, tmBest, false, other);
}

}  // namespace zivare::thermo::equilibrium
