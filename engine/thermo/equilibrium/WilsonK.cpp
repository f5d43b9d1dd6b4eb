/*
 * Turns critical constants into rough K values and builds starting points from them: a temperature
 * or pressure found by bisection, and trial compositions for the stability test. The trials come
 * out unnormalised, so whoever takes them must accept any scale.
 */
#include "engine/thermo/equilibrium/WilsonK.h"

#include <algorithm>
#include <cmath>

namespace zivare::thermo::equilibrium {

void wilsonLnK(const Mixture& mixture, double T, double P, double* lnK) {
  for (std::size_t i = 0; i < mixture.size(); ++i) {
    const Component& c = mixture.component(i);
    lnK[i] = std::log(c.pc / P) + 5.373 * (1 + c.omega) * (1 - c.tc / T);
  }
}

double wilsonVapourFraction(const Mixture& mixture, const double* z, double beta, bool tUnknown, double fixed,
                            double* lnK) {
  double lo = tUnknown ? std::log(20.0) : std::log(1e-3), hi = tUnknown ? std::log(5000.0) : std::log(1e10);
  // Eighty halvings shrink even the wider interval, about 30 in ln P, below the resolution of a
  // double, so no convergence test is needed.
  for (int it = 0; it < 80; ++it) {
    const double mid = 0.5 * (lo + hi);
    wilsonLnK(mixture, tUnknown ? std::exp(mid) : fixed, tUnknown ? fixed : std::exp(mid), lnK);
    // The Rachford-Rice sum: rises with T, falls with P.
    double s = 0;
    for (std::size_t i = 0; i < mixture.size(); ++i) {
      const double k = std::exp(lnK[i]);
      s += z[i] * (k - 1) / (1 + beta * (k - 1));
    }
    ((tUnknown ? s : -s) > 0 ? hi : lo) = mid;
  }
  return std::exp(0.5 * (lo + hi));
}

void wilsonTrial(const double* z, const double* lnK, std::size_t n, bool vapourLike, double* w) {
  const double sign = vapourLike ? 1 : -1;
  double top = -HUGE_VAL;
  for (std::size_t i = 0; i < n; ++i)
    if (z[i] > 0) top = std::max(top, sign * lnK[i]);
  // Vapour-like with lnK of 800 and 790, the factors become 1 and exp(-10), where exp(800) itself
  // would overflow.
  for (std::size_t i = 0; i < n; ++i) w[i] = z[i] > 0 ? z[i] * std::exp(sign * lnK[i] - top) : 0;
}

void nearlyPureWaterTrial(const double* z, std::size_t n, int water, double* w) {
  for (std::size_t i = 0; i < n; ++i) w[i] = z[i] > 0 ? 1e-6 * z[i] : 0;
  // Comes after the loop so that it replaces water's own scaled fraction, even one of zero.
  w[static_cast<std::size_t>(water)] = 1;
}

}  // namespace zivare::thermo::equilibrium
