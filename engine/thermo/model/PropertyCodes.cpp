// The engine's property codes on a Mixture: pure component, mixture, per component
// and between two compositions, each value with its exact temperature derivative.
#include <cmath>

#include "engine/thermo/model/Domain.h"
#include "engine/thermo/model/InputChecks.h"
#include "engine/thermo/model/MixtureModel.h"

namespace zivare::thermo {
namespace {

// A state a property is asked at: T and P finite and positive, the composition usable, all
// inside the model's domain for the components present.
void checkState(const Mixture& m, double T, double P, const double* x, const char* which = "mole fraction") {
  // The order matters: the composition is checked before the temperature's domain, since that
  // check reads x to see which components are present. The argument which only changes how the
  // error names the composition, so interPhaseProperty can tell its two apart.
  checkTemperature(T);
  checkPressure(P);
  checkComposition(m, x, which);
  checkTemperatureInDomain(m, x, T);
  checkPressureInDomain(P);
}

// These values are the codes callers pass as plain int, so renumbering one changes what an
// existing call means.
enum Code : int {
  kFugacityCoefficient = 1,
  kVapourPressure = 2,
  kEnthalpy = 3,
  kGibbsEnergy = 4,
  kEntropy = 5,
  kVolume = 6,
  kCompressibility = 7,
  kSpeedOfSound = 8,
  kLnFugacityCoefficient = 9,
  kTangentPlaneDistance = 10,
  kHeatCapacity = 11,
  kFugacity = 22,
  kIdealGasEnthalpy = 37,
  kIdealGasGibbsEnergy = 38,
  kIdealGasEntropy = 39,
};

// The range test relies on codes 3 to 8 being consecutive; heat capacity, 11, lies outside it and
// is tested separately.
bool isBulkCode(int code) { return (code >= kEnthalpy && code <= kSpeedOfSound) || code == kHeatCapacity; }
bool isFugacityCode(int code) {
  return code == kFugacityCoefficient || code == kLnFugacityCoefficient || code == kFugacity;
}

// The list in codes is written by hand at each call, so it must be kept in step with the test that
// guards the call.
[[noreturn]] void unsupported(int code, const char* operation, const char* codes) {
  invalidInput("property code " + std::to_string(code) + " is not a " + operation + " property; the codes are " +
               codes);
}

// The bulk properties of one phase at a checked state.
ValueWithDerivative bulkProperty(const Mixture& m, int code, Root root, double T, double P, const double* x) {
  ScratchBuffer ws(MixtureModel::workspaceSize(m));
  MixingState st;
  // The derivatives are needed even for a plain value, because the enthalpy and entropy departures
  // contain d a_alpha/dT.
  MixtureModel::mix(m, T, P, x, true, ws.data(), st);
  const double Z0 = MixtureModel::chooseRoot(m, st, root);
  if (code == kHeatCapacity || code == kSpeedOfSound) {
    // Cp is already dH/dT, so its own T derivative takes a second-order jet of H. Neither code
    // uses S, so its logarithms are skipped.
    const BulkJets<2> j = MixtureModel::bulk<2>(m, st, Z0, false);
    const Jet<1> cp = derivativeOf(j.H);
    if (code == kHeatCapacity) return {cp.value(), cp.derivative()};
    const Jet<1> V = truncated<1>(j.V), dPdV = truncated<1>(j.dPdV), dPdT = truncated<1>(j.dPdT);
    // Cv = Cp + T (dP/dT)^2 / (dP/dV). With dP/dV negative this lies below Cp; for an ideal gas
    // dP/dT = R/V and dP/dV = -RT/V^2, so the added term is exactly -R.
    const Jet<1> cv = cp + Jet<1>::variable(T) * dPdT * dPdT / dPdV;
    // The molar mass is in g/mol, and 1e-3 turns it into kg/mol so that w comes out in m/s.
    const Jet<1> w = sqrt(-(V * V) * dPdV * cp / cv / (j.mw * 1e-3));
    return {w.value(), w.derivative()};
  }
  // S stays zero for the other codes, so a new case below that reads j.S must be added to this
  // condition.
  const BulkJets<1> j = MixtureModel::bulk<1>(m, st, Z0, code == kGibbsEnergy || code == kEntropy);
  switch (code) {
    case kEnthalpy: return {j.H.value(), j.H.derivative()};
    // At constant P and composition dH/dT = T dS/dT, so the two terms cancel and dG/dT is exactly
    // -S.
    case kGibbsEnergy: return {j.H.value() - T * j.S.value(), -j.S.value()};
    case kEntropy: return {j.S.value(), j.S.derivative()};
    case kVolume: return {j.V.value(), j.V.derivative()};
    default: return {j.Z.value(), j.Z.derivative()};
  }
}

// ln phi of every component with d/dT, and the normalised composition used.
void lnPhiWithDerivative(const Mixture& m, Root root, double T, double P, const double* x, double* lnPhi,
                         double* dLnPhi, double* xNormalised) {
  ScratchBuffer ws(MixtureModel::workspaceSize(m));
  MixingState st;
  MixtureModel::mix(m, T, P, x, true, ws.data(), st);
  const double Z0 = MixtureModel::chooseRoot(m, st, root);
  MixtureModel::lnPhi<1>(m, st, MixtureModel::rootJets<1>(m, st, Z0), lnPhi, dLnPhi);
  // Copied out because st and its workspace end with this function. The caller needs the
  // normalised fractions, as x may sum to something other than one.
  if (xNormalised)
    for (std::size_t i = 0; i < st.n; ++i) xNormalised[i] = st.x[i];
}

// Code 1, 9 or 22 of component i from its ln phi.
ValueWithDerivative fugacityCode(int code, double lnPhi, double dLnPhi, double x, double P) {
  if (code == kLnFugacityCoefficient) return {lnPhi, dLnPhi};
  const double phi = std::exp(lnPhi);
  const double v = code == kFugacity ? x * phi * P : phi;
  // x and P do not vary with T, so the derivative is the value times d ln phi/dT. With x = 0.5,
  // phi = 0.8, P = 100000 and d ln phi/dT = 0.001, the fugacity is 40000 Pa and its derivative 40
  // Pa/K.
  return {v, v * dLnPhi};
}

// A value the model cannot give as a finite number (the speed of sound of a liquid root
// lost to rounding) is refused, never answered.
ValueWithDerivative finite(ValueWithDerivative v, int code, int phase, double T, double P) {
  // The derivative is tested too, so a finite value with a non-finite slope is refused as well, as
  // is a phi that overflowed in exp.
  if (std::isfinite(v.value) && std::isfinite(v.dT)) return v;
  invalidInput("property code " + std::to_string(code) + " has no finite value on the " +
               (phase == 0 ? "vapour" : "liquid") + " root at T=" + formatNumber(T) + " K, P=" + formatNumber(P) +
               " Pa");
}

}  // namespace

ValueWithDerivative Mixture::pureProperty(int code, int phase, double T, double P, std::size_t component) const {
  if (!isBulkCode(code) && !isFugacityCode(code) && code != kVapourPressure && code != kIdealGasEnthalpy &&
      code != kIdealGasGibbsEnergy && code != kIdealGasEntropy)
    unsupported(code, "pure-component", "1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 22, 37, 38, 39");
  // The phase is validated for every code, even those such as vapour pressure and the ideal-gas
  // codes that never use the root.
  const Root root = rootOfPhase(phase);
  checkTemperature(T);
  checkPressure(P);
  if (component >= size())
    invalidInput("component position " + std::to_string(component) + " is out of range: the mixture has " +
                 std::to_string(size()) + " components (0 to " + std::to_string(size() - 1) + ")");
  // A pure component is the mixture with fraction 1 at its position and 0 elsewhere, so the
  // mixture routines serve unchanged and the domain check weighs that component alone.
  ScratchBuffer unit(size());
  double* x = unit.data();
  for (std::size_t i = 0; i < size(); ++i) x[i] = i == component ? 1.0 : 0.0;
  checkTemperatureInDomain(*this, x, T);
  checkPressureInDomain(P);

  if (isBulkCode(code)) return finite(bulkProperty(*this, code, root, T, P, x), code, phase, T, P);
  if (code == kVapourPressure) {
    ValueWithDerivative out;
    // P has been checked but plays no part here: the result depends on T and the component only.
    out.value = MixtureModel::vapourPressure(*this, component, T, &out.dT);
    return finite(out, code, phase, T, P);
  }
  if (isFugacityCode(code)) {
    // One buffer holds both arrays, ln phi in the first half and its T derivative in the second.
    ScratchBuffer lnPhi(2 * size());
    double* values = lnPhi.data();
    lnPhiWithDerivative(*this, root, T, P, x, values, values + size(), nullptr);
    return finite(fugacityCode(code, values[component], values[size() + component], 1.0, P), code, phase, T, P);
  }
  // Ideal gas per kmol.
  ScratchBuffer ws(MixtureModel::workspaceSize(*this));
  MixingState st;
  // No derivatives are asked for, because idealGas reads only T, P and the composition from st.
  MixtureModel::mix(*this, T, P, x, false, ws.data(), st);
  Jet<1> H, S;
  MixtureModel::idealGas<1>(*this, st, H, S);
  switch (code) {
    case kIdealGasEnthalpy: return {1000.0 * H.value(), 1000.0 * H.derivative()};
    case kIdealGasEntropy: return {1000.0 * S.value(), 1000.0 * S.derivative()};
    default: return {1000.0 * (H.value() - T * S.value()), -1000.0 * S.value()};
  }
}

ValueWithDerivative Mixture::mixtureProperty(int code, int phase, double T, double P, const double* x) const {
  if (!isBulkCode(code)) unsupported(code, "mixture", "3, 4, 5, 6, 7, 8, 11");
  const Root root = rootOfPhase(phase);
  checkState(*this, T, P, x);
  return finite(bulkProperty(*this, code, root, T, P, x), code, phase, T, P);
}

void Mixture::componentProperty(int code, int phase, double T, double P, const double* x, double* values,
                                double* derivatives) const {
  if (!isFugacityCode(code)) unsupported(code, "per-component", "1, 9, 22");
  const Root root = rootOfPhase(phase);
  checkState(*this, T, P, x);
  if (!values) invalidInput("no array was given for the per-component values");
  const std::size_t n = size();
  ScratchBuffer ws(3 * n);
  double* lnPhi = ws.data();
  double* dLnPhi = lnPhi + n;
  double* xn = dLnPhi + n;
  lnPhiWithDerivative(*this, root, T, P, x, lnPhi, dLnPhi, xn);
  // Results are written as the loop goes, so when a later component is refused the earlier entries
  // of values have already been overwritten.
  for (std::size_t i = 0; i < n; ++i) {
    const ValueWithDerivative v = finite(fugacityCode(code, lnPhi[i], dLnPhi[i], xn[i], P), code, phase, T, P);
    values[i] = v.value;
    if (derivatives) derivatives[i] = v.dT;
  }
}

ValueWithDerivative Mixture::interPhaseProperty(int code, int phase, double T, double P, const double* x,
                                                const double* x2) const {
  if (code != kTangentPlaneDistance) unsupported(code, "inter-phase", "10");
  const Root root = rootOfPhase(phase);
  checkState(*this, T, P, x, "mole fraction of the first composition");
  checkState(*this, T, P, x2, "mole fraction of the second composition");
  // tpd = sum x2_i [ln x2_i + ln phi_i(x2) - ln x_i - ln phi_i(x)], both compositions
  // normalised and on the root of the given phase; x2_i = 0 adds nothing.
  const std::size_t n = size();
  ScratchBuffer ws(6 * n);
  double* l1 = ws.data();
  double* d1 = l1 + n;
  double* xn = d1 + n;
  double* l2 = xn + n;
  double* d2 = l2 + n;
  double* x2n = d2 + n;
  // Each composition gets its own mixing sums and its own cubic; only T, P and the choice of
  // largest or smallest root are shared.
  lnPhiWithDerivative(*this, root, T, P, x, l1, d1, xn);
  lnPhiWithDerivative(*this, root, T, P, x2, l2, d2, x2n);
  ValueWithDerivative out;
  for (std::size_t i = 0; i < n; ++i) {
    // x ln x tends to zero with x, but evaluating it at zero would give NaN, so the term is
    // skipped.
    if (x2n[i] == 0.0) continue;
    if (xn[i] == 0.0)
      invalidInput("the tangent-plane distance needs component " + std::to_string(i) + " (" + component(i).name +
                   ") in the first composition, since the second contains it");
    // For x = (0.5, 0.5) and x2 = (1, 0) only the first component counts: 0 - ln 0.5 = 0.693, plus
    // the difference of its two ln phi. Equal compositions give zero.
    out.value += x2n[i] * (std::log(x2n[i]) + l2[i] - std::log(xn[i]) - l1[i]);
    // The ln x terms drop out because both compositions are held constant as T varies.
    out.dT += x2n[i] * (d2[i] - d1[i]);
  }
  return finite(out, code, phase, T, P);
}

}  // namespace zivare::thermo
