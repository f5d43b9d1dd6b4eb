// What kind of fluid one phase is: the phase identification parameter and the volumes it is
// weighed against, from the same mixing sums every other property uses.
#include "engine/thermo/model/InputChecks.h"
#include "engine/thermo/model/MixtureModel.h"

namespace zivare::thermo {

PhaseIdentity Mixture::phaseIdentity(double T, double P, const double* x, Root root) const {
  checkTemperature(T);
  checkPressure(P);
  checkComposition(*this, x);
  ScratchBuffer ws(MixtureModel::workspaceSize(*this));
  MixingState st;
  MixtureModel::mix(*this, T, P, x, true, ws.data(), st);
  const double Z = MixtureModel::chooseRoot(*this, st, root);
  const CubicForm& c = *form_;
  const double R = kGasConstant, a = st.a[0], da = st.a[1], b = st.b;
  const double V = Z * R * T / P;
  // Venkatarathnam and Oellrich (2011), Fluid Phase Equilib. 301, 225:
  // PIP = V [ (d2P/dT dV) / (dP/dT) - (d2P/dV2) / (dP/dV) ].
  const double vb = V - b, D = V * V + c.u * b * V + c.w * b * b, Dv = 2 * V + c.u * b;
  const double dPdT = R / vb - da / D;
  const double d2PdTdV = -R / (vb * vb) + da * Dv / (D * D);
  const double dPdV = -R * T / (vb * vb) + a * Dv / (D * D);
  const double d2PdV2 = 2 * R * T / (vb * vb * vb) + a * (2 / (D * D) - 2 * Dv * Dv / (D * D * D));
  PhaseIdentity out;
  out.pip = V * (d2PdTdV / dPdT - d2PdV2 / dPdV);
  out.V = V;
  out.covolume = b;
  return out;
}

}  // namespace zivare::thermo
