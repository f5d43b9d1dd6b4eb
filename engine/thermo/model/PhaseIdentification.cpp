// What kind of fluid one phase is: the phase identification parameter and the volumes it is
// weighed against, from the same mixing sums every other property uses.
#include "engine/thermo/model/InputChecks.h"
#include "engine/thermo/model/MixtureModel.h"

namespace zivare::thermo {

namespace {

PhaseIdentity identityOf(const CubicForm& c, const MixingState& st, double T, double P, double Z) {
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

}  // namespace

PhaseIdentity Mixture::phaseIdentity(double T, double P, const double* x, Root root) const {
  return phaseIdentity(T, P, x, root, nullptr, nullptr);
}

PhaseIdentity Mixture::phaseIdentity(double T, double P, const double* x, Root root, ValueWithDerivative* H,
                                     ValueWithDerivative* S) const {
  ScratchBuffer ws(MixtureModel::workspaceSize(*this));
  MixingState st;
  mixChecked(T, P, x, ws.data(), st);
  const double Z = MixtureModel::chooseRoot(*this, st, root);
  if (H || S) {
    const BulkJets<1> j = MixtureModel::bulk<1>(*this, st, Z);
    if (H) *H = {j.H.value(), j.H.derivative()};
    if (S) *S = {j.S.value(), j.S.derivative()};
  }
  return identityOf(*form_, st, T, P, Z);
}

}  // namespace zivare::thermo
