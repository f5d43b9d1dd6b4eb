/*
 * Derives the temperature range of each component from its heat capacity polynomial, intersects
 * the ranges for a mixture, and refuses states outside the result. The component ranges must be
 * set before a mixture is checked, since the checks read the stored domainTmin and domainTmax.
 */
#include "engine/thermo/model/Domain.h"

#include "engine/thermo/model/InputChecks.h"
#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo {

namespace {

double cpOverR(const Component& c, double T) {
  return c.cp[0] + T * (c.cp[1] + T * (c.cp[2] + T * (c.cp[3] + T * c.cp[4])));
}

double dCpOverRdT(const Component& c, double T) {
  return c.cp[1] + T * (2 * c.cp[2] + T * (3 * c.cp[3] + T * 4 * c.cp[4]));
}

// From the fit's end `from` toward `to`, the farthest of kSteps evenly spaced points up to
// which every point passes `sensible`.
template <class Sensible>
double farthestSensible(double from, double to, Sensible&& sensible) {
  // For cpTmin = 200 K the walk goes down to 150 K in steps of 0.05 K. If 179.95 K is the first
  // point to fail, the result is 180 K. The starting point itself is returned untested when the
  // first step fails.
  constexpr int kSteps = 1000;
  double reached = from;
  for (int k = 1; k <= kSteps; ++k) {
    // The last point takes `to` itself, so rounding cannot move the end of the range.
    const double T = k == kSteps ? to : from + (to - from) * k / kSteps;
    if (!sensible(T)) break;
    reached = T;
  }
  return reached;
}

}  // namespace

void setTemperatureDomain(Component& c) {
  c.domainTmin = farthestSensible(c.cpTmin, (1 - kFitLowMargin) * c.cpTmin,
                                  [&](double T) { return cpOverR(c, T) >= kMinIdealGasCpOverR; });
  c.domainTmax = farthestSensible(c.cpTmax, (1 + kFitHighMargin) * c.cpTmax, [&](double T) {
    return cpOverR(c, T) >= kMinIdealGasCpOverR && dCpOverRdT(c, T) >= 0;
  });
}

TemperatureDomain temperatureDomain(const Mixture& m, const double* x) {
  TemperatureDomain d;
  bool first = true;
  for (std::size_t i = 0; i < m.size(); ++i) {
    // Written as a negation so that a NaN fraction is skipped like a zero one.
    if (x && !(x[i] > 0)) continue;
    const Component& c = m.component(i);
    // Ranges of 150-900 K and 225-1500 K give 225-900 K, with TminFrom = 1 and TmaxFrom = 0. On a
    // tie the earlier component is named. Ranges that do not overlap leave Tmin above Tmax, and
    // then no T passes the check.
    if (first || c.domainTmin > d.Tmin) d.Tmin = c.domainTmin, d.TminFrom = i;
    if (first || c.domainTmax < d.Tmax) d.Tmax = c.domainTmax, d.TmaxFrom = i;
    first = false;
  }
  return d;
}

void checkTemperatureInDomain(const Mixture& m, const double* x, double T) {
  const TemperatureDomain d = temperatureDomain(m, x);
  if (T >= d.Tmin && T <= d.Tmax) return;
  // A NaN temperature also gets here, and is reported against the upper end.
  const bool below = T < d.Tmin;
  const Component& c = m.component(below ? d.TminFrom : d.TmaxFrom);
  invalidInput("temperature " + formatNumber(T) + " K is outside the model's domain for these components, " +
               formatNumber(d.Tmin) + " to " + formatNumber(d.Tmax) + " K: its " + (below ? "lower" : "upper") +
               " end is set by " + c.name + ", whose ideal-gas heat capacity is fitted over " + formatNumber(c.cpTmin) +
               " to " + formatNumber(c.cpTmax) + " K; give a temperature inside it");
}

void checkPressureInDomain(double P) {
  if (P >= kMinPressure && P <= kMaxPressure) return;
  invalidInput("pressure " + formatNumber(P) + " Pa is outside the model's domain, " + formatNumber(kMinPressure) +
               " to " + formatNumber(kMaxPressure) + " Pa; give a pressure inside it");
}

}  // namespace zivare::thermo
