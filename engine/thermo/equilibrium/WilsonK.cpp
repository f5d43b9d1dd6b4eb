/*
 * Evaluates Wilson's K values and turns them into starting points without calling the equation of
 * state. wilsonVapourFraction solves for T or P on its own, while wilsonTrial needs the lnK array
 * that wilsonLnK fills. The trial compositions come out unnormalised, so the caller has to divide
 * by their sum.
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
                            double* c, double* d) {
  // ln K_i = ln(Pc_i / P) + 5.373 (1 + omega_i)(1 - Tc_i / T) = c_i - d_i s, with s = 1/T at
  // fixed P or s = ln P at fixed T. The sum falls as s rises.
  const std::size_t n = mixture.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Component& comp = mixture.component(i);
    const double w = 5.373 * (1 + comp.omega);
    if (tUnknown) {
      c[i] = std::log(comp.pc / fixed) + w;
      d[i] = w * comp.tc;
    } else {
      c[i] = std::log(comp.pc) + w * (1 - comp.tc / fixed);
      d[i] = 1;
    }
  }
  // s = 1/T runs against temperature, so lo is the hot end (5000 K), whereas for ln P it is the
  // low-pressure end.
  double lo = tUnknown ? 1 / 5000.0 : std::log(1e-3), hi = tUnknown ? 1 / 20.0 : std::log(1e10);
  double s = 0.5 * (lo + hi);
  for (int it = 0; it < 100; ++it) {
    double f = 0, df = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!(z[i] > 0)) continue;
      const double k = std::exp(c[i] - d[i] * s);
      const double e = 1 / (1 + beta * (k - 1));
      f += z[i] * (k - 1) * e;
      df -= z[i] * d[i] * k * e * e;
    }
    (f > 0 ? lo : hi) = s;
    // A zero or NaN slope, or a step out of the bracket, falls back to bisection; with no root in
    // range, s closes in on one end.
    double next = df < 0 ? s - f / df : 0.5 * (lo + hi);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    // To rounding: relative in 1/T, absolute in ln P.
    const double tol = 1e-14 * (tUnknown ? s : 1.0);
    const bool close = std::fabs(next - s) <= tol || !(hi - lo > tol);
    s = next;
    if (close) break;
  }
  return tUnknown ? 1 / s : std::exp(s);
}

void wilsonTrial(const double* z, const double* lnK, std::size_t n, bool vapourLike, double* w) {
  const double sign = vapourLike ? 1 : -1;
  double top = -HUGE_VAL;
  for (std::size_t i = 0; i < n; ++i)
    if (z[i] > 0) top = std::max(top, sign * lnK[i]);
  // With lnK of -800 and -802, exp alone underflows to 0 for both; less top = -800, the
  // vapour-like factors are 1 and 0.135.
  for (std::size_t i = 0; i < n; ++i) w[i] = z[i] > 0 ? z[i] * std::exp(sign * lnK[i] - top) : 0;
}

void nearlyPureWaterTrial(const double* z, std::size_t n, int water, double* w) {
  for (std::size_t i = 0; i < n; ++i) w[i] = z[i] > 0 ? 1e-6 * z[i] : 0;
  // Set after the loop, which has just given water a trace amount too.
  w[static_cast<std::size_t>(water)] = 1;
}

}  // namespace zivare::thermo::equilibrium
