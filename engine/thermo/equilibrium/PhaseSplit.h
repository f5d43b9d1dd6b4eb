// Converging a phase split of known phase count at fixed T and P.
#pragma once

#include "engine/thermo/equilibrium/FlashWorkspace.h"

namespace zivare::thermo::equilibrium {

enum class SplitStatus { Converged, PhaseLost, Trivial, Failed };

// Evaluates ln phi (and where asked the composition Jacobian and d/dT) of every phase.
void evaluatePhases(const Mixture& mixture, double T, double P, FlashWorkspace& ws, bool jacobian, bool dT);

// The same with d/dT and the stable root of every phase, and where H and S are given each
// phase's molar H and S (with their T derivatives) into H[k], S[k], from the one mixing
// evaluation of each phase.
void evaluatePhasesWithEnergies(const Mixture& mixture, double T, double P, FlashWorkspace& ws, bool jacobian,
                                ValueWithDerivative* H, ValueWithDerivative* S);

// Fills the compositions of ws from K values against phase 0 (ws.K, (p-1) x n) by
// Rachford-Rice; false when the amounts leave 0..1.
bool splitFromK(const double* z, FlashWorkspace& ws);

// Successive substitution (with dominant-eigenvalue acceleration) until the ln K change
// is below `switchTol`, then Newton's method on the Gibbs energy in the phase mole
// numbers, to fugacity residuals near rounding. A phase whose amount goes to zero is
// reported as PhaseLost (removed from ws); phases that merge as Trivial.
SplitStatus convergeSplit(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws);

// The substitution convergeSplit starts with, alone: the split brought within Newton's reach
// (its ln K change below 1e-2), not converged, for a caller that converges it together with
// another unknown. False where substitution does not get there (a phase lost, the phases
// merged, the steps spent).
bool substituteSplit(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws);

// Newton's method alone from a split already close to its answer (one converged at a
// nearby state, say), without the substitution steps that bring a start from K values
// within Newton's reach. A start whose largest ln fugacity gap exceeds maxStartGap is
// refused untouched but for its evaluation (Failed); statuses otherwise as convergeSplit's.
SplitStatus polishSplit(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws,
                        double maxStartGap);

// Newton's system of the current split: Hessian of G in the mole numbers of phases 1..p-1.
// Expects every phase evaluated with its Jacobian: by evaluatePhases(..., jacobian = true), or
// by Newton's own evaluations, whose Jacobians are worked out here from the mixing sums they
// kept. Returns its size.
std::size_t buildHessian(const double* z, FlashWorkspace& ws);

// Phase amounts and compositions from the mole numbers of phases 1.. (n per phase; phase 0
// takes the rest of the feed, each component's share of it at least zero). Returns the index
// of a phase that vanished (an amount below 1e-13), or -1.
int setFromMoles(const double* z, const double* moles, FlashWorkspace& ws);

// Drops phase k from the workspace.
void removePhase(FlashWorkspace& ws, int k);

}  // namespace zivare::thermo::equilibrium
