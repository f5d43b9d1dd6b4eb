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

}  // namespace zivare::thermo::equilibrium
