// Flashes of a feed that is one component in effect. At saturation its temperature and
// pressure are tied by the vapour pressure and both phases have the feed's composition,
// so the general split solvers, which iterate on the phases' compositions, have nothing to
// converge on: here T-VF takes the vapour pressure, P-VF its inverse, and P-H, P-S and T-H
// inside the two-phase dome the lever rule between the saturated liquid and vapour.
#pragma once

#include <optional>
#include <vector>

#include "engine/thermo/equilibrium/Flash.h"

namespace zivare::thermo::equilibrium {

// The flash of the normalised feed z for the pair first-second in canonical order (T or P
// first), when z is one component in effect (see OneComponentFlash.cpp) and the answer
// lies on that component's saturation line. nullopt leaves the flash to the general path:
// T-P, a true mixture, an H or S outside the dome (one phase) or where no saturation state
// can be evaluated. A vapour fraction whose saturation state fails: ThermoError(NotConverged).
// A vapour fraction of a pure feed at or above its critical temperature (T-VF) or critical
// pressure (P-VF): ThermoError(InvalidInput) naming Tc or Pc.
std::optional<FlashResult> flashOneComponent(const Mixture& mixture, const std::vector<double>& z, FlashSpec first,
                                             FlashSpec second);

}  // namespace zivare::thermo::equilibrium
