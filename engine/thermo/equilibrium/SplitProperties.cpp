/*
 * Evaluates H and S afresh for each phase and sums them by amount, while the fugacity gap relies
 * on the ln phi already stored with the phases.
 */
#include "engine/thermo/equilibrium/SplitProperties.h"

#include <algorithm>
#include <cmath>
#include "engine/thermo/equilibrium/FlashWorkspace.h"

namespace zivare::thermo::equilibrium {

void overallHS(const Mixture& mixture, double T, double P, const FlashWorkspace& ws, double* H, double* S) {
  double h = 0, s = 0;
  for (int k = 0; k < ws.nPhases; ++k) {
    ValueWithDerivative hk, sk;
    mixture.enthalpyEntropy(T, P, ws.phase[k].x.data(), ws.phase[k].root, &hk, &sk);
    h += ws.phase[k].beta * hk.value;
    s += ws.phase[k].beta * sk.value;
  }
  *H = h;
  *S = s;
}

double fugacityResidual(const FlashWorkspace& ws) {
  double worst = 0;
  // Phases are compared with phase 0 only, so two others may differ by up to twice the result; a
  // single phase gives 0.
  for (int k = 1; k < ws.nPhases; ++k)
    for (std::size_t i = 0; i < ws.n; ++i) {
      const auto& a = ws.phase[0];
      const auto& b = ws.phase[k];
      if (a.x[i] <= 0 || b.x[i] <= 0) continue;
      // ln P is common to both phases and cancels.
      const double r = std::log(a.x[i]) + a.lnPhi[i] - std::log(b.x[i]) - b.lnPhi[i];
      worst = std::max(worst, std::fabs(r));
    }
  return worst;
}

}  // namespace zivare::thermo::equilibrium
