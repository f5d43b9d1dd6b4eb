// The flash entry: checks the two specified variables, dispatches to the T-P flash, the outer
// loops or the phase-boundary solver, and hands back a labelled, converged result.
#include "engine/thermo/equilibrium/Flash.h"

#include <cmath>
#include <string>

#include "engine/thermo/equilibrium/FlashTP.h"
#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/PhaseBoundary.h"
#include "engine/thermo/equilibrium/PhaseLabels.h"
#include "engine/thermo/equilibrium/SpecifiedFlash.h"
#include "engine/thermo/equilibrium/SplitProperties.h"
#include "engine/thermo/equilibrium/WilsonK.h"
#include "engine/thermo/model/InputChecks.h"

namespace zivare::thermo {


namespace {

const char* specName(SpecType t) {
  switch (t) {
    case SpecType::Temperature:
      return "T";
    case SpecType::Pressure:
      return "P";
    case SpecType::VapourFraction:
      return "VF";
    case SpecType::Enthalpy:
      return "H";
    case SpecType::Entropy:
      return "S";
  }
  return "?";
}

const char* unitOf(SpecType t) {
  switch (t) {
    case SpecType::Temperature:
      return " K";
    case SpecType::Pressure:
      return " Pa";
    case SpecType::VapourFraction:
      return "";
    case SpecType::Enthalpy:
      return " J/mol";
    case SpecType::Entropy:
      return " J/(mol K)";
  }
  return "";
}

bool knownType(SpecType t) {
  switch (t) {
    case SpecType::Temperature:
    case SpecType::Pressure:
    case SpecType::VapourFraction:
    case SpecType::Enthalpy:
    case SpecType::Entropy:
      return true;
  }
  return false;
}

[[noreturn]] void invalid(const std::string& what) { throw ThermoError(ThermoError::Kind::InvalidInput, what); }

void checkValue(const FlashSpec& s) {
  if (!knownType(s.type))
    invalid("flash specification type " + std::to_string(static_cast<int>(s.type)) +
            " is not known; use 0 (T), 1 (P), 2 (vapour fraction), 26 (H) or 29 (S)");
  if (!std::isfinite(s.value))
    invalid(std::string("flash specification ") + specName(s.type) + " is not a finite number");
  if (s.type == SpecType::Temperature && !(s.value > 0))
    invalid("temperature must be above zero, got " + formatNumber(s.value) + " K");
  if (s.type == SpecType::Pressure && !(s.value > 0))
    invalid("pressure must be above zero, got " + formatNumber(s.value) + " Pa");
  if (s.type == SpecType::VapourFraction && !(s.value >= 0 && s.value <= 1))
    invalid("vapour fraction must lie between 0 and 1, got " + formatNumber(s.value));
}

std::vector<double> checkedFeed(const Mixture& mixture, const std::vector<double>& z) {
  if (z.size() != mixture.size())
    invalid("feed has " + std::to_string(z.size()) + " mole fractions but the mixture has " +
            std::to_string(mixture.size()) + " components");
  double sum = 0;
  for (std::size_t i = 0; i < z.size(); ++i) {
    if (!std::isfinite(z[i]) || z[i] < 0)
      invalid("feed mole fraction " + std::to_string(i + 1) + " must be finite and not negative, got " +
              formatNumber(z[i]));
    sum += z[i];
  }
  if (!(sum > 0)) invalid("feed mole fractions sum to zero; give at least one positive fraction");
  std::vector<double> out(z);
  for (double& v : out) v /= sum;
  return out;
}

[[noreturn]] void notConverged(FlashSpec a, FlashSpec b, int iterations, const std::string& why) {
  throw ThermoError(ThermoError::Kind::NotConverged,
                    std::string(specName(a.type)) + "-" + specName(b.type) + " flash did not converge at " +
                        specName(a.type) + "=" + formatNumber(a.value) + unitOf(a.type) + ", " + specName(b.type) +
                        "=" + formatNumber(b.value) + unitOf(b.type) + " after " + std::to_string(iterations) +
                        " iterations (" + why + ")");
}

[[noreturn]] void notConverged(FlashSpec a, FlashSpec b, int iterations, double residual) {
  // A residual of 0 means nothing was left to measure (no split, or phases whose fractions
  // ran to zero): printed as such it would read as converged.
  notConverged(a, b, iterations, residual > 0 ? "residual " + formatNumber(residual) : "no phase split converged");
}

void finish(const Mixture& mixture, double T, double P, equilibrium::FlashWorkspace& ws, FlashResult& r) {
  r.T = T;
  r.P = P;
  equilibrium::labelPhases(mixture, T, P, ws, r);
  equilibrium::overallHS(mixture, T, P, ws, &r.H, &r.S);
  r.iterations = ws.iterations;
}

FlashResult solveChecked(const Mixture& mixture, const std::vector<double>& z, FlashSpec a, FlashSpec b,
                         equilibrium::FlashWorkspace& ws);

}  // namespace

FlashResult flash(const Mixture& mixture, const std::vector<double>& zIn, FlashSpec first, FlashSpec second) {
  checkValue(first);
  checkValue(second);
  // Put the pair in its canonical order: T or P first.
  FlashSpec a = first, b = second;
  auto rank = [](SpecType t) { return t == SpecType::Temperature ? 0 : t == SpecType::Pressure ? 1 : 2; };
  if (rank(b.type) < rank(a.type)) std::swap(a, b);
  const bool supported =
      (a.type == SpecType::Temperature && b.type != SpecType::Temperature && b.type != SpecType::Entropy) ||
      (a.type == SpecType::Pressure && b.type != SpecType::Temperature && b.type != SpecType::Pressure);
  if (!supported)
    invalid(std::string("flash specification pair ") + specName(first.type) + "-" + specName(second.type) +
            " is not supported; use T-P, P-H, P-S, P-VF, T-VF or T-H");
  // The feed's fractions need not sum to one: the answer is that of the normalised feed.
  const std::vector<double> z = checkedFeed(mixture, zIn);
  equilibrium::requireInDomain(mixture, z.data(), a, b);
  equilibrium::FlashWorkspace ws(mixture.size());
  try {
    return solveChecked(mixture, z, a, b, ws);
  } catch (const ThermoError& e) {
    if (e.kind() != ThermoError::Kind::InvalidInput) throw;
    // The inputs passed their checks, so a state the property core refuses was reached by
    // an iteration gone astray: the flash did not converge.
    notConverged(a, b, ws.iterations, std::string("an iterate left the physical states: ") + e.what());
  }
}

namespace {

FlashResult solveChecked(const Mixture& mixture, const std::vector<double>& z, FlashSpec a, FlashSpec b,
                         equilibrium::FlashWorkspace& ws) {
  FlashResult r;
  using equilibrium::OuterSpec;

  if (a.type == SpecType::Temperature && b.type == SpecType::Pressure) {
    if (!equilibrium::flashTP(mixture, z.data(), a.value, b.value, ws, nullptr))
      notConverged(a, b, ws.iterations, equilibrium::fugacityResidual(ws));
    finish(mixture, a.value, b.value, ws, r);
    return r;
  }
  const bool tUnknown = a.type == SpecType::Pressure;
  if (b.type == SpecType::VapourFraction && (b.value == 0 || b.value == 1)) {
    double T = tUnknown ? 300 : a.value, P = tUnknown ? a.value : 1e5, residual = 0;
    if (!equilibrium::solveVapourFraction(mixture, z.data(), b.value, tUnknown, T, P, ws, &residual))
      notConverged(a, b, ws.iterations, residual);
    r.T = T;
    r.P = P;
    // The incipient phase is present with amount zero; the feed phase takes it all.
    for (auto& p : r.phases) p = FlashPhase{};
    const int feedSlot = b.value == 0 ? 1 : 0, incipientSlot = b.value == 0 ? 0 : 1;
    const int feedPhase = b.value == 0 ? 1 : 0, incipientPhase = 1 - feedPhase;
    r.phases[feedSlot] = {true, 1.0, ws.phase[feedPhase].root, z};
    r.phases[incipientSlot] = {true, 0.0, ws.phase[incipientPhase].root, ws.phase[incipientPhase].x};
    // H and S of the feed phase alone; solveVapourFraction left its amount at 1.
    ws.nPhases = 1;
    if (feedPhase != 0) std::swap(ws.phase[0], ws.phase[1]);
    equilibrium::overallHS(mixture, T, P, ws, &r.H, &r.S);
    r.iterations = ws.iterations;
    return r;
  }
  OuterSpec kind = b.type == SpecType::Enthalpy  ? OuterSpec::Enthalpy
                   : b.type == SpecType::Entropy ? OuterSpec::Entropy
                                                 : OuterSpec::VapourFraction;
  double guess = tUnknown ? 300 : 1e5;
  if (kind == OuterSpec::VapourFraction) {
    // Start where Wilson's K values give this vapour fraction.
    std::vector<double> lnK(mixture.size());
    guess = equilibrium::wilsonVapourFraction(mixture, z.data(), b.value, tUnknown, a.value, lnK.data());
  }
  const equilibrium::OuterOutcome o =
      equilibrium::solveOuter(mixture, z.data(), kind, b.value, tUnknown, a.value, guess, ws);
  if (!o.converged) notConverged(a, b, o.iterations, o.residual);
  finish(mixture, o.T, o.P, ws, r);
  return r;
}

}  // namespace

}  // namespace zivare::thermo
