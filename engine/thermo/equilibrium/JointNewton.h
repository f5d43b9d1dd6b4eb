// Newton's method on a split's mole numbers and T together: the last steps of a search
// along T by H, S or the vapour fraction, without converging a T-P split at every T.
#pragma once

#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/SpecifiedFlash.h"

namespace zivare::thermo::equilibrium {

// What the search along T at pressure P asks of its state: `kind` equal to `target` within
// `ftol`; for a vapour fraction, `vapour` is the split's phase that is the vapour.
struct JointTarget {
  SearchedValue kind;
  double target, ftol, P;
  int vapour;
};

struct JointOutcome {
  double T = 0;
  double residual = 0;   // of the searched value, before the last step
  bool hsKnown = false;  // H and S below are the answer's (searching H or S)
  double H = 0, S = 0;
};

// From the split in ws at Tstart (phases on the roots they are pinned to, close to the answer:
// the split a converged one predicts), solves the fugacity gaps and the searched value's
// residual at once: each step is Newton's on both, the T column of its system the
// re-equilibration's. True once the gaps are below the T-P flash's tolerance and the
// residual within ftol, each phase on its stable root; the state is then moved by the
// Newton step of its own last evaluation (second order in a residual already within
// tolerance), so that it does not depend on the steps that led to it. ws then holds the
// split and `out` its T (and, searching H or S, its H and S carried along that step). False where the steps do not bring the residuals down, T would move by more than
// 5 %, a mole number would fall to half its value more than once (each such step is
// shortened), or the state is held at an edge of [Tlo, Thi] with its root beyond: the caller
// goes on with T-P flashes.
bool convergeJointly(const Mixture& mixture, const double* z, const JointTarget& target, double Tlo, double Thi,
                     double Tstart, FlashWorkspace& ws, JointOutcome& out);

// From the split in ws at T, within Newton's reach but not converged (substitution's): one
// Newton step of its mole numbers at fixed T, taken, and from the same evaluation the slope
// along T of the mole numbers of phases 1.. with the phases re-equilibrating (as the
// re-equilibration gives it) into `slope` (n x (phases - 1)), the searched value's residual
// after the step (to first order) and its total derivative along T. What a search along T
// needs of its first state to step on and predict the next split from, without converging
// the split there. False where the system is singular, the slope not positive, or the step
// would halve a mole number; the split in ws is then not to be used (the caller starts again
// from its own copy).
bool stepAndSlope(const Mixture& mixture, const double* z, const JointTarget& target, double T, FlashWorkspace& ws,
                  double* slope, double& residual, double& dResidual);

// Moves the split of ws along T by dT: the mole numbers of phases 1.. by slope * dT (phase 0
// takes the rest of the feed), `slope` their derivative along T as the re-equilibration
// gives it. False, the split unchanged, where an amount would not stay positive.
bool moveSplitAlongT(const double* z, const double* slope, double dT, FlashWorkspace& ws);

}  // namespace zivare::thermo::equilibrium
