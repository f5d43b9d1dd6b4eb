// How a converged split moves with T or P, the phases re-equilibrating.
#pragma once

#include <array>
#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/SplitProperties.h"

namespace zivare::thermo::equilibrium {

// Total derivatives of the converged split of ws along T (wrtT) or P, the phases
// re-equilibrating: from the Newton system, d(moles)/dX = -H^-1 d(ln f gaps)/dX.
// H and S are those of the split itself, summed over phases as overallHS sums them.
struct Sensitivity {
  double H = 0, S = 0;                     // of the feed, J/mol and J/(mol K)
  double dH = 0, dS = 0;                   // of the feed, J/(mol K) or J/(mol Pa) ...
  std::array<double, kMaxPhases> dBeta{};  // of each phase's amount
};
Sensitivity sensitivity(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws, bool wrtT);

// The two parts of sensitivity, for a caller that may not need the second: H, S and their
// derivatives with the phases' compositions and amounts held (dBeta zero), then the terms of
// the phases re-equilibrating added to dH, dS and dBeta. Along T the first also leaves each
// phase's d ln phi / dT in the workspace, from the evaluation that gives its H, for the second.
Sensitivity fixedSplitSensitivity(const Mixture& mixture, double T, double P, FlashWorkspace& ws, bool wrtT);
void addReequilibration(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws, bool wrtT,
                        Sensitivity& out);

}  // namespace zivare::thermo::equilibrium
