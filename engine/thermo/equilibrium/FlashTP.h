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

// Where a T-P flash from scratch of a mixture that cannot form two liquids starts: the
// feed's stability test and, where the feed is unstable, the split the test's trial phase
// suggests, brought by substitution within Newton's reach but not converged, for a caller
// that converges it together with T (JointNewton). OnePhase: the feed is stable and ws holds
// the T-P flash's answer, as flashTP leaves it. Split: ws holds that unconverged split, each
// phase on the root its first evaluation gave it. Failed: neither; flashTP then.
enum class StartTP { OnePhase, Split, Failed };
StartTP startTP(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws);

}  // namespace zivare::thermo::equilibrium
