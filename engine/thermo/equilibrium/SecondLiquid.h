// Whether a second liquid is looked for: only where water is present.
#pragma once

#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo::equilibrium {

// True when the mixture holds water: only then is a second liquid looked for, as the
// reference calculations of the engine do.
bool mayFormTwoLiquids(const Mixture& mixture);
int waterIndex(const Mixture& mixture);  // -1 when absent

}  // namespace zivare::thermo::equilibrium
