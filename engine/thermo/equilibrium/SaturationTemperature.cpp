#include "engine/thermo/equilibrium/SaturationTemperature.h"

#include <cmath>

#include "engine/thermo/model/InputChecks.h"

namespace zivare::thermo::equilibrium {

double saturationTemperature(const Mixture& mixture, std::size_t i, double P, int* iterations) {
  const Component& c = mixture.component(i);
  const double lnP = std::log(P);
  // Newton in y = 1/T on ln Psat(T) - ln P: by Clapeyron's equation ln Psat is close to
  // linear in 1/T, with slope -T^2 (dPsat/dT) / Psat from the vapour pressure itself.
  // The bracket starts at the critical point (y = 1/Tc, where Psat = Pc > P) and keeps every
  // iterate below Tc, where the vapour pressure exists.
  double yLo = 1.0 / c.tc, yHi = HUGE_VAL;
  // Start from Wilson's correlation ln(P/Pc) = 5.373 (1 + omega) (1 - Tc/T).
  double y = (1.0 - std::log(P / c.pc) / (5.373 * (1.0 + c.omega))) / c.tc;
  if (!(y > yLo) || !std::isfinite(y)) y = 1.5 * yLo;
  for (int it = 0; it < 100; ++it) {
    if (iterations) ++*iterations;
    const double T = 1.0 / y;
    ValueWithDerivative psat;
    try {
      psat = mixture.pureProperty(2, 0, T, P, i);
    } catch (const ThermoError& e) {
      // Far below the normal boiling point the vapour pressure may not converge: an
      // iterate there is too cold, so halve the bracket towards the critical point.
      if (e.kind() != ThermoError::Kind::NotConverged) throw;
      yHi = y;
      y = 0.5 * (yLo + yHi);
      continue;
    }
    const double f = std::log(psat.value) - lnP;
    if (std::fabs(f) <= 1e-12) return T;
    if (f > 0)
      yLo = y;  // boils below P: T is too high
    else
      yHi = y;
    const double slope = -T * T * psat.dT / psat.value;
    const double step = f / slope;
    // Close to the critical point ln Psat carries rounding noise of a few 1e-12: once Newton
    // moves T by no more than rounding, a residual within 1e-10 is as good as it gets.
    if (std::fabs(step) <= 1e-12 * y && std::fabs(f) <= 1e-10) return T;
    double next = y - step;
    if (!(next > yLo && next < yHi)) next = std::isfinite(yHi) ? 0.5 * (yLo + yHi) : 2.0 * y;
    if (next == y) break;  // the bracket is down to rounding without meeting the tolerance
    y = next;
  }
  throw ThermoError(ThermoError::Kind::NotConverged,
                    "the saturation temperature of " + c.name + " at P = " + formatNumber(P) + " Pa did not converge");
}

}  // namespace zivare::thermo::equilibrium
