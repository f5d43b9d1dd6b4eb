// Bubble and dew points, and any fixed vapour fraction of a two-phase split, by Newton's method.
#pragma once

#include "engine/thermo/equilibrium/FlashWorkspace.h"

namespace zivare::thermo::equilibrium {

// Phase boundary at fixed P (T unknown) or fixed T (P unknown) with vapour fraction beta:
// Newton on ln K and ln T (or ln P) from a given start: ln K (vapour over liquid, n values),
// T and P, and the roots each phase stays on; the first `substitutionSteps` steps are
// successive substitution. On success fills ws with the two phases; false when it does not
// converge or falls into the trivial solution.
bool polishBoundary(const Mixture& mixture, const double* z, double beta, bool tUnknown, double& T, double& P,
                    const double* lnKStart, Root vapourRoot, Root liquidRoot, int substitutionSteps, FlashWorkspace& ws,
                    double* residual);

}  // namespace zivare::thermo::equilibrium
