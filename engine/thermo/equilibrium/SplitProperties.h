// Values of a whole converged split: its overall H and S, its fugacity residual.
#pragma once

#include "engine/thermo/equilibrium/FlashWorkspace.h"

namespace zivare::thermo::equilibrium {

// Overall H and S of the workspace split.
void overallHS(const Mixture& mixture, double T, double P, const FlashWorkspace& ws, double* H, double* S);

// Largest |ln f_a - ln f_b| over components and phase pairs of the workspace.
double fugacityResidual(const FlashWorkspace& ws);

}  // namespace zivare::thermo::equilibrium
