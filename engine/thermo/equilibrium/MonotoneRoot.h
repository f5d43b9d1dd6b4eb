// One-dimensional solve of the outer loops: Newton's method in ln x kept inside a bracket.
#pragma once

#include <algorithm>
#include <cmath>

namespace zivare::thermo::equilibrium {

struct ScalarOutcome {
  bool converged = false;
  bool innerFailed = false;
  bool heldAtEdge = false;  // the root lies beyond xMin or xMax: F at that edge has the sign of `f`
  double x = 0, residual = 0, f = 0;
  int iterations = 0;
};

// Solves F(x) = 0 for x > 0 where F increases with x (or decreases: `increasing` false).
// eval(x, F, dFdx) returns false when the inner flash failed. Steps are at most a factor
// `maxFactor`; once a sign change is seen the iterate never leaves the bracket, and a
// Newton step that would is replaced by a geometric bisection. x stays inside
// [xMin, xMax]: a root the iterate would have to leave that range for is not found, and
// the outcome says so (heldAtEdge, with x the edge and f = F there).
// A failed inner flash is retried nearer the last point that worked.
template <class Eval>
ScalarOutcome solveMonotone(Eval&& eval, double x0, bool increasing, double ftol, double maxFactor, int maxIt,
                            double xMin, double xMax) {
  ScalarOutcome out;
  const double s = increasing ? 1 : -1;
  double lo = 0, hi = 0, Glo = 0, Ghi = 0;
  bool hasLo = false, hasHi = false;
  double x = std::clamp(x0, xMin, xMax), prevAbs = 1e300, lastGood = 0;
  // A falling F seen rising with G < 0 (past its minimum, as a compressed liquid's H past its
  // bubble point) at xRising: the root of the branch below, the one searched, lies below it;
  // xFalling is the highest x below it where F fell with G < 0, the root above that.
  double xRising = 0, xFalling = 0;
  int retries = 0, slowSteps = 0;
  for (int it = 1; it <= maxIt; ++it) {
    out.iterations = it;
    double F, dF;
    if (!eval(x, F, dF)) {
      // The inner flash failed here: step back halfway (geometrically) toward the last
      // point that worked, which lies in the same bracket, a few times before giving up.
      if (lastGood > 0 && retries < 4) {
        ++retries;
        x = std::sqrt(x * lastGood);
        continue;
      }
      out.innerFailed = true;
      out.x = x;
      return out;
    }
    lastGood = x;
    out.x = x;
    out.residual = std::fabs(F);
    out.f = F;
    if (std::fabs(F) <= ftol) {
      out.converged = true;
      return out;
    }
    const double G = s * F, dG = s * dF * x;  // dG / d ln x
    if (G < 0) {
      hasLo = true;
      lo = x;
      Glo = G;
    } else {
      hasHi = true;
      hi = x;
      Ghi = G;
    }
    const double lim = std::log(maxFactor);
    double dlnx;
    const bool rising = dG < 0 && !increasing && !(hasLo && hasHi);
    if (dG > 0 && std::isfinite(dG)) {
      dlnx = std::clamp(-G / dG, -lim, lim);
      if (!increasing && G < 0 && (xRising == 0 || x < xRising)) xFalling = std::max(xFalling, x);
    } else if (rising) {
      // Against the expected slope of a falling function (a compressed liquid's H rises with
      // P): past the high end of the low-x branch searched, whose answer lies below.
      dlnx = -lim;
      if (G < 0) xRising = xRising > 0 ? std::min(xRising, x) : x;
    } else {
      dlnx = G < 0 ? lim : -lim;
    }
    double xn = x * std::exp(dlnx);
    // Between a point where F fell and one past its minimum where it rose, both with G < 0,
    // the root searched lies between them, if anywhere: no step goes past the rising point,
    // and from it the next is halfway (geometrically) back toward the falling one, so that
    // the two are not visited in turn for ever.
    if (xRising > 0 && !(hasLo && hasHi)) {
      if (rising && xFalling > 0 && xFalling < x)
        xn = std::sqrt(xFalling * x);
      else if (!rising && x < xRising && xn >= xRising)
        xn = std::sqrt(x * xRising);
    }
    const bool slow = std::fabs(F) > 0.5 * prevAbs;
    prevAbs = std::fabs(F);
    if (hasLo && hasHi) {
      const bool outside = !(xn > std::min(lo, hi) && xn < std::max(lo, hi));
      if (outside || (slow && it > 3)) {
        // Regula falsi in ln x, pulled toward the middle, when Newton misbehaves; halving
        // the bracket once that is slow too (a kink of F at a phase boundary, where one end
        // would otherwise stay put and the bracket shrink by a tenth a step).
        const double a = std::log(lo), b = std::log(hi);
        double t = Glo / (Glo - Ghi);
        t = ++slowSteps > 2 ? 0.5 : std::clamp(t, 0.1, 0.9);
        xn = std::exp(a + t * (b - a));
      } else {
        slowSteps = 0;
      }
    }
    const double inRange = std::clamp(xn, xMin, xMax);
    if (inRange != xn && inRange == x) {  // held at the edge: no answer inside the range
      out.heldAtEdge = true;
      return out;
    }
    xn = inRange;
    if (std::fabs(xn - x) <= 1e-15 * x) {
      out.converged = std::fabs(F) <= 1e3 * ftol;
      return out;
    }
    x = xn;
  }
  return out;
}

}  // namespace zivare::thermo::equilibrium
