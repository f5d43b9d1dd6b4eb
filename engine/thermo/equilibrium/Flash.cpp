// The flash entry: checks the two specified variables, dispatches to the T-P flash, the outer
// loops or the phase-boundary solver, and hands back a labelled, converged result.
#include "engine/thermo/equilibrium/Flash.h"

#include <cmath>
#include <string>

#include "engine/thermo/equilibrium/BoundarySearch.h"
#include "engine/thermo/equilibrium/FlashScratch.h"
#include "engine/thermo/equilibrium/FlashTP.h"
#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/OneComponentFlash.h"
#include "engine/thermo/equilibrium/PhaseBoundary.h"
#include "engine/thermo/equilibrium/PhaseLabels.h"
#include "engine/thermo/equilibrium/SearchStart.h"
#include "engine/thermo/equilibrium/SpecifiedFlash.h"
#include "engine/thermo/equilibrium/SplitProperties.h"
#include "engine/thermo/equilibrium/WilsonK.h"
#include "engine/thermo/model/Domain.h"
#include "engine/thermo/model/InputChecks.h"

namespace zivare::thermo {

namespace {

const char* specName(SpecType t) {
  switch (t) {
    case SpecType::Temperature: return "T";
    case SpecType::Pressure: return "P";
    case SpecType::VapourFraction: return "VF";
    case SpecType::Enthalpy: return "H";
    case SpecType::Entropy: return "S";
  }
  return "?";
}

const char* unitOf(SpecType t) {
  switch (t) {
    case SpecType::Temperature: return " K";
    case SpecType::Pressure: return " Pa";
    case SpecType::VapourFraction: return "";
    case SpecType::Enthalpy: return " J/mol";
    case SpecType::Entropy: return " J/(mol K)";
  }
  return "";
}

bool knownType(SpecType t) {
  switch (t) {
    case SpecType::Temperature:
    case SpecType::Pressure:
    case SpecType::VapourFraction:
    case SpecType::Enthalpy:
    case SpecType::Entropy: return true;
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

// The feed normalised, into `out` (the flash's kept room for it).
void checkedFeed(const Mixture& mixture, const std::vector<double>& z, std::vector<double>& out) {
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
  out.assign(z.begin(), z.end());
  for (double& v : out) v /= sum;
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

// `known` (where given) holds the feed's H and S at the answer, as the search evaluated them.
void finish(const Mixture& mixture, double T, double P, equilibrium::FlashWorkspace& ws, FlashResult& r,
            const equilibrium::SearchOutcome* known = nullptr) {
  r.T = T;
  r.P = P;
  double H = 0, S = 0;
  if (known && known->hsKnown) {
    // The labels evaluate only the phases they look at.
    H = known->H;
    S = known->S;
    equilibrium::labelPhases(mixture, T, P, ws, r, nullptr);
  } else {
    // Each phase evaluated once for both its label and its share of the feed's H and S.
    PhaseIdentity ids[equilibrium::kMaxPhases];
    for (int k = 0; k < ws.nPhases; ++k) {
      const equilibrium::PhaseWork& p = ws.phase[k];
      ValueWithDerivative hk, sk;
      ids[k] = mixture.phaseIdentity(T, P, p.x.data(), p.root, &hk, &sk);
      H += p.beta * hk.value;
      S += p.beta * sk.value;
    }
    equilibrium::labelPhases(mixture, T, P, ws, r, ids);
  }
  // Three liquids (the equation of state's answer far below the components' triple points)
  // have no slots: the vapour's would hold a liquid that a client evaluates as a vapour.
  const auto& ph = r.phases;
  if (ph[0].present && ph[1].present && ph[2].present &&
      equilibrium::loneLiquid(mixture, T, P, ph[0].x.data(), ph[0].root))
    throw ThermoError(ThermoError::Kind::Unsupported,
                      "the flash found three liquid phases and no vapour at T=" + formatNumber(T) +
                          " K, P=" + formatNumber(P) + " Pa; the engine reports a vapour and at most two liquids");
  r.H = H;
  r.S = S;
  r.iterations = ws.iterations;
}

void solveChecked(const Mixture& mixture, const std::vector<double>& z, FlashSpec a, FlashSpec b,
                  equilibrium::FlashWorkspace& ws, equilibrium::BoundaryScratch& boundary, FlashResult& r);

// As a new result, with the room of the phases' compositions kept.
void clearResult(FlashResult& r) {
  r.T = r.P = 0;
  for (FlashPhase& p : r.phases) p.clear();
  r.H = r.S = 0;
  r.iterations = 0;
}

// A state the flash found has no answer (a bubble point asked above the cricondenbar, say):
// refused as invalid input, unlike a state the property core refused mid-iteration.
struct Refused {
  std::string what;
};

}  // namespace

FlashResult flash(const Mixture& mixture, const std::vector<double>& z, FlashSpec first, FlashSpec second) {
  FlashResult r;
  flash(mixture, z, first, second, r);
  return r;
}

void flash(const Mixture& mixture, const std::vector<double>& zIn, FlashSpec first, FlashSpec second,
           FlashResult& result) {
  clearResult(result);
  checkValue(first);
  checkValue(second);
  // Put the pair in its canonical order: T or P first.
  FlashSpec a = first, b = second;
  auto rank = [](SpecType t) { return t == SpecType::Temperature ? 0 : t == SpecType::Pressure ? 1 : 2; };
  if (rank(b.type) < rank(a.type)) std::swap(a, b);
  const bool supported = (a.type == SpecType::Temperature && b.type != SpecType::Temperature &&
                          b.type != SpecType::Entropy) ||
                         (a.type == SpecType::Pressure && b.type != SpecType::Temperature &&
                          b.type != SpecType::Pressure);
  if (!supported)
    invalid(std::string("flash specification pair ") + specName(first.type) + "-" + specName(second.type) +
            " is not supported; use T-P, P-H, P-S, P-VF, T-VF or T-H");
  // The feed's fractions need not sum to one: the answer is that of the normalised feed.
  equilibrium::FlashScratch scratch(mixture.size());
  std::vector<double>& z = scratch.feed();
  checkedFeed(mixture, zIn, z);
  equilibrium::requireInDomain(mixture, z.data(), a, b);
  // One component at saturation: outside the try below, so that its refusal of a vapour
  // fraction above the critical point stays an invalid input.
  if (std::optional<FlashResult> one = equilibrium::flashOneComponent(mixture, z, a, b)) {
    result = *std::move(one);
    return;
  }
  equilibrium::FlashWorkspace& ws = scratch.workspace();
  try {
    solveChecked(mixture, z, a, b, ws, scratch.boundary(), result);
  } catch (const Refused& r) {
    invalid(r.what);
  } catch (const ThermoError& e) {
    if (e.kind() != ThermoError::Kind::InvalidInput) throw;
    // The inputs passed their checks, so a state the property core refuses was reached by
    // an iteration gone astray: the flash did not converge.
    notConverged(a, b, ws.iterations, std::string("an iterate left the physical states: ") + e.what());
  }
}

namespace {

void solveChecked(const Mixture& mixture, const std::vector<double>& z, FlashSpec a, FlashSpec b,
                  equilibrium::FlashWorkspace& ws, equilibrium::BoundaryScratch& boundary, FlashResult& r) {
  using equilibrium::SearchedValue;

  if (a.type == SpecType::Temperature && b.type == SpecType::Pressure) {
    if (!equilibrium::flashTP(mixture, z.data(), a.value, b.value, ws, nullptr))
      notConverged(a, b, ws.iterations, equilibrium::fugacityResidual(ws));
    finish(mixture, a.value, b.value, ws, r);
    return;
  }
  const bool tUnknown = a.type == SpecType::Pressure;
  const double vfEdge = equilibrium::kBoundaryVapourFraction;
  if (b.type == SpecType::VapourFraction && (b.value < vfEdge || b.value > 1 - vfEdge)) {
    const bool dew = b.value > 0.5;
    const equilibrium::BoundaryLine line{tUnknown, a.value, dew};
    std::string reason;
    switch (equilibrium::findBoundary(mixture, z.data(), line, ws, boundary, r, reason)) {
      case equilibrium::BoundaryOutcome::Found:
        if (b.value != 0 && b.value != 1) equilibrium::moveToVapourFraction(mixture, z.data(), b.value, ws, r);
        return;
      case equilibrium::BoundaryOutcome::NoBoundary: throw Refused{reason};
      case equilibrium::BoundaryOutcome::NotConverged: break;
    }
    notConverged(a, b, ws.iterations, "no boundary of the feed's phase region was located");
  }
  SearchedValue kind = b.type == SpecType::Enthalpy  ? SearchedValue::Enthalpy
                       : b.type == SpecType::Entropy ? SearchedValue::Entropy
                                                     : SearchedValue::VapourFraction;
  double guess = tUnknown ? 300 : 1e5;
  if (tUnknown && kind != SearchedValue::VapourFraction) {
    // Start where the feed alone would have the value asked: the answer itself where it is
    // one phase, and a few kelvin from a split that is mostly one phase.
    const TemperatureDomain domain = temperatureDomain(mixture, z.data());
    guess = equilibrium::singlePhaseTemperature(mixture, z.data(), kind == SearchedValue::Entropy, b.value, a.value,
                                                domain.Tmin, domain.Tmax);
  }
  if (kind == SearchedValue::VapourFraction) {
    // Start where Wilson's K values give this vapour fraction (the workspace's K buffers as
    // scratch, before any split is made).
    guess = equilibrium::wilsonVapourFraction(mixture, z.data(), b.value, tUnknown, a.value, ws.K.data(), ws.K2.data());
  }
  equilibrium::SearchOutcome o = equilibrium::searchState(mixture, z.data(), kind, b.value, tUnknown, a.value, guess,
                                                          ws);
  if (!o.converged && kind == SearchedValue::VapourFraction) {
    const equilibrium::SearchOutcome fromWilson = o;
    // Wilson's start can lie beyond the region (where a vapour fraction never reaches the
    // value): start again just inside the boundary the value lies nearest to, then the other.
    for (const bool dewSide : {b.value >= 0.5, b.value < 0.5}) {
      FlashResult edge;
      std::string why;
      if (equilibrium::findBoundary(mixture, z.data(), {tUnknown, a.value, dewSide}, ws, boundary, edge, why) !=
          equilibrium::BoundaryOutcome::Found)
        continue;
      const int inward = dewSide == tUnknown ? -1 : 1;  // into the region: past a dew point, lower T or higher P
      const double start = (tUnknown ? edge.T : edge.P) * std::exp(inward * (tUnknown ? 0.01 : 0.05));
      o = equilibrium::searchState(mixture, z.data(), kind, b.value, tUnknown, a.value, start, ws);
      if (o.converged) break;
    }
    // Where no start inside the region gets there either, the first search's edge is the answer's.
    if (!o.converged && fromWilson.edgeWithoutSplit)
      equilibrium::reportBeyondEdge(kind, b.value, tUnknown, a.value, fromWilson);
  }
  if (!o.converged && kind != SearchedValue::VapourFraction) {
    if (const std::optional<double> start = equilibrium::firstCrossing(mixture, z.data(), kind, b.value, tUnknown,
                                                                       a.value, ws))
      o = equilibrium::searchState(mixture, z.data(), kind, b.value, tUnknown, a.value, *start, ws);
  }
  if (!o.converged) notConverged(a, b, o.iterations, o.residual);
  finish(mixture, o.T, o.P, ws, r, &o);
}

}  // namespace

}  // namespace zivare::thermo
