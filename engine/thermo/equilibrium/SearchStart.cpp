#include "engine/thermo/equilibrium/SearchStart.h"

#include <algorithm>
#include <cmath>

namespace zivare::thermo::equilibrium {

double singlePhaseTemperature(const Mixture& mixture, const double* z, bool entropy, double target, double P,
                              double Tmin, double Tmax) {
  // Newton's method on the value, which rises with T, kept inside the bracket its signs give;
  // a step that would leave the bracket halves it instead. Converged to rounding: where the
  // answer is one phase, the search's first T-P flash is then the answer (an evaluation of
  // H costs a fraction of a flash); where it splits, the search goes on from the split there.
  double lo = Tmin, hi = Tmax;
  double T = std::clamp(300.0, Tmin, Tmax);
  for (int it = 0; it < 20; ++it) {
    ValueWithDerivative H, S;
    mixture.enthalpyEntropy(T, P, z, Root::Stable, &H, &S);
    const ValueWithDerivative& v = entropy ? S : H;
    const double f = v.value - target;
    (f < 0 ? lo : hi) = T;
    double next = v.dT > 0 ? T - f / v.dT : (f < 0 ? hi : lo);
    if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
    // A step below 1e-6 T leaves an error of its square: taken without another evaluation.
    const bool close = std::fabs(next - T) < 1e-6 * T || hi - lo < 1e-9 * T;
    T = next;
    if (close) break;
  }
  return T;
}

double wilsonStart(const Mixture& mixture, const double* z, double beta, bool tUnknown, double fixed, double* c,
                   double* d) {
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

}  // namespace zivare::thermo::equilibrium
