// The outer loops of the flashes with T or P unknown.
#pragma once

#include <optional>

#include "engine/thermo/equilibrium/Flash.h"
#include "engine/thermo/equilibrium/FlashWorkspace.h"

namespace zivare::thermo::equilibrium {

// A flash's given T and P lie in the model's domain for the feed (model/Domain.h), else
// ThermoError(InvalidInput) naming the value and the domain.
void requireInDomain(const Mixture& mixture, const double* z, FlashSpec a, FlashSpec b);

enum class SearchedValue { Enthalpy, Entropy, VapourFraction };

struct SearchOutcome {
  bool converged = false;
  double T = 0, P = 0, residual = 0;
  int iterations = 0;
  // The feed's H and S at the answer, where the search has them from its own evaluations.
  bool hsKnown = false;
  double H = 0, S = 0;
  // A vapour fraction searched from a start outside the two-phase region that went the wrong
  // way: held at the domain's edge `edge` (its upper end: edgeUpper) without a split on the
  // way, the residual there edgeResidual. Not reported by searchState: a start inside the
  // region may find the answer; reportBeyondEdge says it where none does.
  bool edgeWithoutSplit = false, edgeUpper = false;
  double edge = 0, edgeResidual = 0;
};

// Solves for T (tUnknown, P = fixed) or P (T = fixed) from `guess`, searching the model's
// domain for the feed; on success the workspace holds the converged split at (T, P). A
// target beyond what the domain's edge gives: ThermoError(OutsideDomain) naming the edge
// and the value there (but for edgeWithoutSplit above).
SearchOutcome searchState(const Mixture& mixture, const double* z, SearchedValue kind, double target, bool tUnknown,
                          double fixed, double guess, FlashWorkspace& ws);

// The ThermoError(OutsideDomain) of a search held at the domain's edge (edgeWithoutSplit).
[[noreturn]] void reportBeyondEdge(SearchedValue kind, double target, bool tUnknown, double fixed,
                                   const SearchOutcome& o);

// A start for searchState where its own from `guess` stalls (H of a compressed liquid barely
// depends on P, and may rise with it; H jumps where a phase boundary is crossed): the line is
// scanned from its low end in geometric steps across the model's domain, and the middle of
// the first step over which H or S crosses the target is returned; none where no step does.
std::optional<double> firstCrossing(const Mixture& mixture, const double* z, SearchedValue kind, double target,
                                    bool tUnknown, double fixed, FlashWorkspace& ws);

}  // namespace zivare::thermo::equilibrium
