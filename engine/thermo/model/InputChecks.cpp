/*
 * Validates temperatures, pressures and compositions, and turns a bad value into a ThermoError of
 * kind InvalidInput whose message shows that value. The checks return quietly on good input and
 * leave it unchanged.
 */
#include "engine/thermo/model/InputChecks.h"

#include <cmath>
#include <cstdio>

namespace zivare::thermo {

std::string formatNumber(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

void invalidInput(const std::string& what) { throw ThermoError(ThermoError::Kind::InvalidInput, what); }

void checkTemperature(double T) {
  if (!std::isfinite(T) || !(T > 0.0))
    invalidInput("temperature must be a finite value above zero, got " + formatNumber(T) + " K");
}

void checkPressure(double P) {
  if (!std::isfinite(P) || !(P > 0.0))
    invalidInput("pressure must be a finite value above zero, got " + formatNumber(P) + " Pa");
}

// The fractions need not sum to one: {2, 6} passes, and mixing later scales it to {0.25, 0.75}.
// The null test comes first because the loop reads x.
void checkComposition(const Mixture& m, const double* x, const char* which) {
  if (!x) invalidInput(std::string("no ") + which + "s were given");
  double sum = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    if (!std::isfinite(x[i]) || x[i] < 0.0)
      invalidInput(std::string(which) + " " + std::to_string(i) + " (" + m.component(i).name +
                   ") must be finite and not negative, got " + formatNumber(x[i]));
    sum += x[i];
  }
  if (!(sum > 0.0)) invalidInput(std::string("the ") + which + "s sum to 0; at least one must be above zero");
}

}  // namespace zivare::thermo
