// How the equilibrium state moves with T or P: the outer loops' Newton derivatives.
#include "engine/thermo/equilibrium/Sensitivity.h"

#include <algorithm>
#include <cmath>

#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/LinearSolve.h"
#include "engine/thermo/equilibrium/PhaseLabels.h"
#include "engine/thermo/equilibrium/PhaseSplit.h"

namespace zivare::thermo::equilibrium {

Sensitivity fixedSplitSensitivity(const Mixture& mixture, double T, double P, FlashWorkspace& ws, bool wrtT) {
  const int p = ws.nPhases;
  Sensitivity out;
  // Each phase at fixed composition; the same evaluation gives the split's H and S.
  const double h = wrtT ? 0 : 1e-6 * P;
  for (int k = 0; k < p; ++k) {
    PhaseWork& ph = ws.phase[k];
    ValueWithDerivative H, S;
    if (wrtT && p > 1) {
      // ln phi itself is discarded: the phase's own stay as they are.
      ph.zOfDLnPhidT = mixture.enthalpyEntropy(T, P, ph.x.data(), ph.root, &H, &S, ws.lnPhiTrial.data(),
                                               ph.dLnPhidT.data());
      ph.dLnPhidTKnown = true;
    } else {
      mixture.enthalpyEntropy(T, P, ph.x.data(), ph.root, &H, &S);
    }
    out.H += ph.beta * H.value;
    out.S += ph.beta * S.value;
    if (wrtT) {
      out.dH += ph.beta * H.dT;
      out.dS += ph.beta * S.dT;
    } else {
      ValueWithDerivative H2, S2;
      mixture.enthalpyEntropy(T, P + h, ph.x.data(), ph.root, &H2, &S2);
      out.dH += ph.beta * (H2.value - H.value) / h;
      out.dS += ph.beta * (S2.value - S.value) / h;
    }
  }
  return out;
}

void addReequilibration(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws, bool wrtT,
                        Sensitivity& out) {
  const std::size_t n = ws.n;
  const int p = ws.nPhases;
  const double R = kGasConstant;
  if (p == 1) return;
  const double h = wrtT ? 0 : 1e-6 * P;
  // ln phi and its T derivative of every phase, with the Jacobians the Newton system needs:
  // where Newton's last evaluation of every phase was at its present composition and root,
  // those Jacobians stand and only the T derivatives are evaluated.
  bool jacobiansCurrent = true;
  for (int k = 0; k < p; ++k) {
    const PhaseWork& ph = ws.phase[k];
    jacobiansCurrent = jacobiansCurrent && ph.stableKnown && ph.zEvaluated == ph.Z &&
                       std::equal(ph.x.begin(), ph.x.end(), ph.xEvaluated.begin());
  }
  for (int k = 0; k < p && jacobiansCurrent; ++k) {
    PhaseWork& ph = ws.phase[k];
    if (ph.dLnPhidTKnown && ph.zOfDLnPhidT == ph.zEvaluated && ph.Z == ph.zEvaluated) continue;
    ph.Z = mixture.lnPhiIterate(T, P, ph.x.data(), ph.root, ph.lnPhi.data(), ph.dLnPhidT.data());
    // A root pinned by its label can be a different Z (two roots within 1e-12 of each other).
    jacobiansCurrent = ph.Z == ph.zEvaluated;
  }
  if (!jacobiansCurrent) evaluatePhases(mixture, T, P, ws, true, true);
  // Right-hand side: -d(ln f_k - ln f_0)/dX at fixed phase compositions.
  double* rhs = ws.sens.data();
  if (wrtT) {
    for (int k = 1; k < p; ++k)
      for (std::size_t i = 0; i < n; ++i) rhs[(k - 1) * n + i] = -(ws.phase[k].dLnPhidT[i] - ws.phase[0].dLnPhidT[i]);
  } else {
    double* base = ws.lnPhiSaved.data();
    mixture.lnPhiIterate(T, P + h, ws.phase[0].x.data(), ws.phase[0].root, base);
    for (int k = 1; k < p; ++k) {
      mixture.lnPhiIterate(T, P + h, ws.phase[k].x.data(), ws.phase[k].root, ws.lnPhiTrial.data());
      for (std::size_t i = 0; i < n; ++i)
        rhs[(k - 1) * n + i] = -((ws.lnPhiTrial[i] - ws.phase[k].lnPhi[i]) - (base[i] - ws.phase[0].lnPhi[i])) / h;
    }
  }
  for (int k = 1; k < p; ++k)
    for (std::size_t i = 0; i < n; ++i)
      if (z[i] <= 0) rhs[(k - 1) * n + i] = 0;
  const std::size_t m = buildHessian(z, ws);
  if (!luFactor(ws.hess.data(), m, ws.pivots.data())) return;
  luSolve(ws.hess.data(), m, ws.pivots.data(), rhs);
  // Moving dn from phase 0 to phase k carries H_k - H_0 (partial molar); the ideal-gas
  // parts cancel, leaving -R T^2 d(ln phi_k - ln phi_0)/dT. At equilibrium the entropy
  // difference is that over T.
  double dBeta0 = 0;
  for (int k = 1; k < p; ++k) {
    double db = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double dn = rhs[(k - 1) * n + i];
      const double dh = -R * T * T * (ws.phase[k].dLnPhidT[i] - ws.phase[0].dLnPhidT[i]);
      out.dH += dn * dh;
      out.dS += dn * dh / T;
      db += dn;
    }
    out.dBeta[k] = db;
    dBeta0 -= db;
  }
  out.dBeta[0] = dBeta0;
}

Sensitivity sensitivity(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws, bool wrtT) {
  Sensitivity out = fixedSplitSensitivity(mixture, T, P, ws, wrtT);
  addReequilibration(mixture, z, T, P, ws, wrtT, out);
  return out;
}

int vapourIndex(const Mixture& mixture, double T, double P, const FlashWorkspace& ws) {
  int slotOf[kMaxPhases] = {-1, -1, -1};
  phaseSlots(mixture, T, P, ws, slotOf);
  for (int k = 0; k < ws.nPhases; ++k)
    if (slotOf[k] == 0) return k;
  return -1;
}

}  // namespace zivare::thermo::equilibrium
