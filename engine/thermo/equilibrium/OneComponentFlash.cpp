#include "engine/thermo/equilibrium/OneComponentFlash.h"

#include <cmath>
#include <string>

#include "engine/thermo/equilibrium/SaturationTemperature.h"
#include "engine/thermo/model/InputChecks.h"

namespace zivare::thermo::equilibrium {
namespace {

// When the other components count as absent. To first order they move the main
// component's bubble pressure by sum_j x_j (K_j - 1) / (Z_V - Z_L) and its dew pressure by
// sum_j x_j (1 - 1/K_j) / (Z_V - Z_L), relative, with K_j = phi_j(liquid) / phi_j(vapour)
// at infinite dilution in the saturated main component. Where the bound
// sum_j x_j max(K_j, 1/K_j) / (Z_V - Z_L) on both stays below 1e-6, the one-component
// answer is the mixture's to 1e-6 in pressure (and less in temperature), a thousand times
// finer than the measured composition of any real feed, while the mixture's two-phase band
// is too narrow for the general solvers to resolve. Since max(K, 1/K) >= 1 and
// Z_V - Z_L < 1, no trace component with a mole fraction above 1e-6 passes; a light gas in
// a heavy liquid or a heavy one in a light vapour (K or 1/K of 1e3 and more) must be far
// scarcer, as it moves the bubble or the dew point that much more.
constexpr double kTraceEffect = 1e-6;

std::size_t mainComponent(const std::vector<double>& z) {
  std::size_t main = 0;
  for (std::size_t i = 1; i < z.size(); ++i)
    if (z[i] > z[main]) main = i;
  return main;
}

double othersFraction(const std::vector<double>& z, std::size_t main) {
  double sum = 0;
  for (std::size_t j = 0; j < z.size(); ++j)
    if (j != main) sum += z[j];
  return sum;
}

bool tracesNegligible(const Mixture& mixture, const std::vector<double>& z, std::size_t main, double T, double P) {
  const std::size_t n = mixture.size();
  if (othersFraction(z, main) == 0) return true;
  std::vector<double> unit(n, 0.0), lnPhiL(n), lnPhiV(n);
  unit[main] = 1.0;
  const double zL = mixture.lnPhi(T, P, unit.data(), Root::Liquid, lnPhiL.data());
  const double zV = mixture.lnPhi(T, P, unit.data(), Root::Vapour, lnPhiV.data());
  double effect = 0;
  for (std::size_t j = 0; j < n; ++j)
    if (j != main) effect += z[j] * std::exp(std::fabs(lnPhiL[j] - lnPhiV[j]));
  return effect / (zV - zL) <= kTraceEffect;  // not above, and not NaN
}

// The vapour pressure of the equation of state, property code 2 (it takes no pressure).
double vapourPressure(const Mixture& mixture, std::size_t i, double T) {
  return mixture.pureProperty(2, 0, T, 101325.0, i).value;
}

const char* pairName(FlashSpec a, FlashSpec b) {
  const bool t = a.type == SpecType::Temperature;
  switch (b.type) {
    case SpecType::VapourFraction: return t ? "T-VF" : "P-VF";
    case SpecType::Enthalpy: return t ? "T-H" : "P-H";
    case SpecType::Entropy: return "P-S";
    default: return "?";
  }
}

[[noreturn]] void refuseAboveCritical(const Component& c, FlashSpec a) {
  if (a.type == SpecType::Temperature)
    invalidInput("a vapour fraction needs a liquid and a vapour, which " + c.name +
                 " has only below its critical temperature Tc = " + formatNumber(c.tc) +
                 " K; got T = " + formatNumber(a.value) + " K. Specify T and P, or P and H, instead");
  invalidInput("a vapour fraction needs a liquid and a vapour, which " + c.name +
               " has only below its critical pressure Pc = " + formatNumber(c.pc) +
               " Pa; got P = " + formatNumber(a.value) + " Pa. Specify T and P, or P and H, instead");
}

// The answer on the saturation line at (T, P), or nullopt for an H or S outside the dome.
std::optional<FlashResult> atSaturation(const Mixture& mixture, const std::vector<double>& z, FlashSpec spec, double T,
                                        double P) {
  ValueWithDerivative hL, sL, hV, sV;
  mixture.enthalpyEntropy(T, P, z.data(), Root::Liquid, &hL, &sL);
  mixture.enthalpyEntropy(T, P, z.data(), Root::Vapour, &hV, &sV);
  // The lever rule: the vapour's share of the feed that gives the specified H or S.
  double vf = spec.value;
  if (spec.type == SpecType::Enthalpy) vf = (spec.value - hL.value) / (hV.value - hL.value);
  if (spec.type == SpecType::Entropy) vf = (spec.value - sL.value) / (sV.value - sL.value);
  if (!(vf >= 0 && vf <= 1)) return std::nullopt;
  FlashResult r;
  r.T = T;
  r.P = P;
  r.phases[0] = {true, vf, Root::Vapour, z};
  r.phases[1] = {true, 1.0 - vf, Root::Liquid, z};
  r.H = vf * hV.value + (1.0 - vf) * hL.value;
  r.S = vf * sV.value + (1.0 - vf) * sL.value;
  return r;
}

}  // namespace

std::optional<FlashResult> flashOneComponent(const Mixture& mixture, const std::vector<double>& z, FlashSpec a,
                                             FlashSpec b) {
  if (b.type == SpecType::Pressure) return std::nullopt;  // T-P: the general path takes any feed
  const std::size_t main = mainComponent(z);
  if (othersFraction(z, main) > kTraceEffect) return std::nullopt;  // a mixture (see kTraceEffect)
  const Component& c = mixture.component(main);
  const bool tGiven = a.type == SpecType::Temperature;
  if (!(a.value < (tGiven ? c.tc : c.pc))) {
    // A pure component has no two phases here. Traces, however scarce, may still have
    // some (a heavy one gives dew points above the main component's Tc): the general path's.
    if (b.type == SpecType::VapourFraction && othersFraction(z, main) == 0) refuseAboveCritical(c, a);
    return std::nullopt;
  }
  try {
    int iterations = 0;
    const double T = tGiven ? a.value : saturationTemperature(mixture, main, a.value, &iterations);
    const double P = tGiven ? vapourPressure(mixture, main, T) : a.value;
    if (!tracesNegligible(mixture, z, main, T, P)) return std::nullopt;
    std::optional<FlashResult> r = atSaturation(mixture, z, b, T, P);
    if (!r) return r;
    r->iterations = iterations;
    if (!(std::isfinite(r->T) && std::isfinite(r->P) && std::isfinite(r->H) && std::isfinite(r->S)))
      throw ThermoError(ThermoError::Kind::NotConverged, "a non-finite value at saturation");
    return r;
  } catch (const ThermoError& e) {
    // No saturation state here (e.g. far below the normal boiling point, where the vapour
    // pressure does not converge): an H or S may still lie in one phase, for the general
    // path to find; a vapour fraction needs the saturation state, so that flash failed.
    if (b.type != SpecType::VapourFraction) return std::nullopt;
    throw ThermoError(ThermoError::Kind::NotConverged, std::string(pairName(a, b)) + " flash of " + c.name +
                                                           " did not converge at saturation: " + e.what());
  }
}

}  // namespace zivare::thermo::equilibrium
