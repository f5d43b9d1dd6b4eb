// The states the model answers meaningfully, derived from the component data.
//
// Temperature: each component's ideal-gas heat capacity is a polynomial fitted over
// cp_tmin..cp_tmax (components.csv). The model answers from 25% below a fit's lowest
// temperature to 50% above its highest, and only as far as the polynomial stays physically
// sensible there: Cp/R at least 2.5 (the translational part every gas has) and, above the
// fit, not falling as T rises (excited vibrations only add to it). A mixture's domain is
// the overlap of those of the components present (fraction above zero).
//
// Pressure: 1 Pa to 1e9 Pa. The top is three times the highest pressures process plant
// runs at (about 0.3 GPa); beyond it a cubic equation of state, whose constants come from
// the critical point and the vapour pressure, squeezes its liquids toward the covolume with
// no data behind the answer. Below the floor the liquid root of the cubic (Z of order 1e-9
// and less) is lost to rounding: liquid heat capacities there came out wrong by a factor of
// three and speeds of sound as NaN.
#pragma once

#include <cstddef>
#include <string>

#include "engine/thermo/model/Component.h"

namespace zivare::thermo {

class Mixture;

inline constexpr double kFitLowMargin = 0.25;  // fraction of cp_tmin the domain reaches below it
inline constexpr double kFitHighMargin = 0.5;  // fraction of cp_tmax the domain reaches above it
inline constexpr double kMinIdealGasCpOverR = 2.5;
inline constexpr double kMinPressure = 1, kMaxPressure = 1e9;  // Pa

// Sets c.domainTmin and c.domainTmax from the fit's range, the margins and the polynomial.
void setTemperatureDomain(Component& c);

// The temperature range of the components of m whose fraction in x is above zero (all of
// them where x is null), with the positions of the components that set each end.
struct TemperatureDomain {
  double Tmin = 0, Tmax = 0;
  std::size_t TminFrom = 0, TmaxFrom = 0;
};
TemperatureDomain temperatureDomain(const Mixture& m, const double* x);

// ThermoError(InvalidInput) naming the value, the domain and what sets its end.
void checkTemperatureInDomain(const Mixture& m, const double* x, double T);
void checkPressureInDomain(double P);

}  // namespace zivare::thermo
