// Which slot each phase of a split goes to: 0 vapour, 1 first liquid, 2 second liquid.
#include <algorithm>
#include <cmath>

#include "engine/thermo/FlashDetail.h"

namespace zivare::thermo::flash_detail {

namespace {

// Both packages fit P = RT/(V - b) - a/(V^2 + u b V + w b^2), so one set of derivative formulas
// serves them: u = 2, w = -1 is Peng-Robinson and u = 1, w = 0 is Soave-Redlich-Kwong. omegaA and
// omegaB scale a and b from tc and pc.
struct CubicConstants {
  double omegaA, omegaB, u, w;
};

CubicConstants constantsOf(EosKind kind) {
  if (kind == EosKind::PR78)
    return {0.4572355289213821893834601962251837888504, 0.0777960739038884559718447100373331839711, 2, -1};
  return {0.4274802335403414043909906940611707345513, 0.08664034996495772158907020242607611685675, 1, 0};
}

double kappa(EosKind kind, double w) {
  if (kind == EosKind::SRK) return 0.480 + 1.574 * w - 0.176 * w * w;
  // The two PR78 formulas do not quite meet at w = 0.491: this one gives about 1.0668 there, the
  // cubic below about 1.0711.
  if (w <= 0.491) return 0.37464 + 1.54226 * w - 0.26992 * w * w;
  return 0.379642 + 1.48503 * w - 0.164423 * w * w + 0.016666 * w * w * w;
}

// Reads the stored p.Z, so the phase must already be evaluated at its present x. P/(RT) is common
// to the phases and drops out: mw 18 at Z = 0.001 gives 18000, mw 20 at Z = 0.9 about 22.
double massDensityIndex(const Mixture& mixture, const PhaseWork& p) {
  double mw = 0;
  for (std::size_t i = 0; i < mixture.size(); ++i) mw += p.x[i] * mixture.component(i).mw;
  return mw / p.Z;  // proportional to the mass density at the split's T and P
}

}  // namespace

// x must sum to 1, since a and b are summed from it as it stands. The root decides which V is
// judged; phaseSlots takes a result above 1 as a liquid.
double phaseIdentificationParameter(const Mixture& mixture, double T, double P, const double* x, Root root) {
  // Mixture a(T), da/dT and b of the cubic, then PIP from the derivatives of P(T, V).
  const CubicConstants c = constantsOf(mixture.package().kind());
  const double R = kGasConstant;
  const std::size_t n = mixture.size();
  double a = 0, da = 0, b = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Component& ci = mixture.component(i);
    const double aci = c.omegaA * R * R * ci.tc * ci.tc / ci.pc;
    const double mi = kappa(mixture.package().kind(), ci.omega);
    const double si = 1 + mi * (1 - std::sqrt(T / ci.tc));
    // dai is d(ai)/dT: si falls with T at the rate mi / (2 sqrt(T tc)), and the 2 from the square
    // cancels that half.
    const double ai = aci * si * si, dai = -aci * si * mi / std::sqrt(T * ci.tc);
    b += x[i] * c.omegaB * R * ci.tc / ci.pc;
    for (std::size_t j = 0; j < n; ++j) {
      const Component& cj = mixture.component(j);
      const double acj = c.omegaA * R * R * cj.tc * cj.tc / cj.pc;
      const double mj = kappa(mixture.package().kind(), cj.omega);
      const double sj = 1 + mj * (1 - std::sqrt(T / cj.tc));
      const double aj = acj * sj * sj, daj = -acj * sj * mj / std::sqrt(T * cj.tc);
      const double k = 1 - (i == j ? 0 : mixture.package().kij(ci.casInt, cj.casInt));
      const double g = std::sqrt(ai * aj);
      a += x[i] * x[j] * k * g;
      // The product rule on sqrt(ai aj); k does not depend on T, so it stays a plain factor.
      da += x[i] * x[j] * k * 0.5 * (dai * aj + ai * daj) / g;
    }
  }
  std::vector<double> lnPhi(n);
  const double Z = mixture.lnPhi(T, P, x, root, lnPhi.data());
  const double V = Z * R * T / P;
  // Dv is dD/dV. Its own derivative is 2, which is the lone 2 in d2PdV2 below.
  const double vb = V - b, D = V * V + c.u * b * V + c.w * b * b, Dv = 2 * V + c.u * b;
  const double dPdT = R / vb - da / D;
  const double d2PdTdV = -R / (vb * vb) + da * Dv / (D * D);
  const double dPdV = -R * T / (vb * vb) + a * Dv / (D * D);
  const double d2PdV2 = 2 * R * T / (vb * vb * vb) + a * (2 / (D * D) - 2 * Dv * Dv / (D * D * D));
  return V * (d2PdTdV / dPdT - d2PdV2 / dPdV);
}

// Gives the phases in use different slots and leaves the other entries of slotOf untouched.
// ws.nPhases must be 1 to 3, and each Z current when there is more than one phase.
void phaseSlots(const Mixture& mixture, double T, double P, const Workspace& ws, int* slotOf) {
  const int water = waterIndex(mixture);
  auto richerInWater = [&](int a, int b) { return ws.phase[a].x[water] > ws.phase[b].x[water]; };
  auto denser = [&](int a, int b) {
    return massDensityIndex(mixture, ws.phase[a]) > massDensityIndex(mixture, ws.phase[b]);
  };
  // With water in the list the water-richer liquid is the heavier one, even if the other is
  // denser. Testing water first also keeps richerInWater from indexing with -1.
  auto heavierLiquid = [&](int a, int b) { return water >= 0 ? richerInWater(a, b) : denser(a, b); };
  if (ws.nPhases == 1) {
    const double pip = phaseIdentificationParameter(mixture, T, P, ws.phase[0].x.data(), ws.phase[0].root);
    slotOf[0] = pip <= 1 ? 0 : 1;
  } else if (ws.nPhases == 2) {
    bool bothLiquid = false;
    // Without water the pair is called vapour and liquid whatever its parameters say, and both
    // evaluations are saved.
    if (mayFormTwoLiquids(mixture))
      bothLiquid =
          phaseIdentificationParameter(mixture, T, P, ws.phase[0].x.data(), ws.phase[0].root) > 1 &&
          phaseIdentificationParameter(mixture, T, P, ws.phase[1].x.data(), ws.phase[1].root) > 1;
    if (bothLiquid) {
      const bool firstHeavier = heavierLiquid(0, 1);
      slotOf[0] = firstHeavier ? 2 : 1;
      slotOf[1] = firstHeavier ? 1 : 2;
    } else {
      // Equal densities make this false, so phase 0 becomes the liquid and phase 1 the vapour; the
      // slots still differ.
      const bool firstLighter = denser(1, 0);
      slotOf[0] = firstLighter ? 0 : 1;
      slotOf[1] = firstLighter ? 1 : 0;
    }
  } else {
    // v ends as the least dense of the three, which is called vapour without asking for its
    // identification parameter.
    int v = 0;
    for (int k = 1; k < 3; ++k)
      if (denser(v, k)) v = k;
    // The two phases left over: v = 1 gives a = 2 and b = 0.
    const int a = (v + 1) % 3, b = (v + 2) % 3;
    slotOf[v] = 0;
    slotOf[a] = heavierLiquid(a, b) ? 2 : 1;
    slotOf[b] = heavierLiquid(a, b) ? 1 : 2;
  }
}

void labelPhases(const Mixture& mixture, double T, double P, const Workspace& ws, FlashResult& result) {
  const std::size_t n = ws.n;
  int slotOf[kMaxPhases] = {-1, -1, -1};
  phaseSlots(mixture, T, P, ws, slotOf);
  // Clears the slots first, so one that this split does not use cannot keep a phase from an
  // earlier result.
  for (auto& p : result.phases) p = FlashPhase{};
  for (int k = 0; k < ws.nPhases; ++k) {
    FlashPhase& out = result.phases[slotOf[k]];
    out.present = true;
    out.amount = ws.phase[k].beta;
    out.root = ws.phase[k].root;
    out.x.assign(ws.phase[k].x.begin(), ws.phase[k].x.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

}  // namespace zivare::thermo::flash_detail
