// The T-P flash: stability of the feed, the split it suggests, a second liquid where water is.
#pragma once

#include "engine/thermo/equilibrium/FlashWorkspace.h"

namespace zivare::thermo::equilibrium {

// T-P flash into the workspace (phases, amounts, roots, ln phi). When `warm` holds a
// split of the same feed from a nearby state, it starts from that split; `warmIsClose`
// says it was predicted for this state (from a converged split's slope), close enough
// for Newton's method alone. Returns false when it does not converge.
bool flashTP(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws, const Split* warm,
             bool warmIsClose = false);

}  // namespace zivare::thermo::equilibrium
