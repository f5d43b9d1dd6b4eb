// Which slot each phase of a split goes to: 0 vapour, 1 first liquid, 2 second liquid.
#include "engine/thermo/equilibrium/PhaseLabels.h"

#include <algorithm>
#include <cmath>

#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/SecondLiquid.h"
#include "engine/thermo/model/CubicForm.h"

namespace zivare::thermo::equilibrium {

namespace {

double massDensityIndex(const Mixture& mixture, const PhaseWork& p) {
  double mw = 0;
  for (std::size_t i = 0; i < mixture.size(); ++i) mw += p.x[i] * mixture.component(i).mw;
  return mw / p.Z;  // proportional to the mass density at the split's T and P
}

}  // namespace

double phaseIdentificationParameter(const Mixture& mixture, double T, double P, const double* x, Root root) {
  return mixture.phaseIdentity(T, P, x, root).pip;
}

namespace {

bool liquidByIdentity(const Mixture& mixture, double T, double P, const PhaseIdentity& id) {
  if (!(id.pip > 1)) return false;
  // a(T) of the mixture from the cubic at the phase's own volume, so that the test needs
  // nothing but what the phase identification gives.
  const CubicForm& c = cubicForm(mixture.package().kind());
  const double V = id.V, b = id.covolume, RT = kGasConstant * T;
  const double a = (RT / (V - b) - P) * (V * V + c.u * b * V + c.w * b * b);
  return a / (b * RT) > c.omegaA / c.omegaB;
}

// phaseSlots below, with the phases' identities given (ids) or evaluated where needed.
void slotsOf(const Mixture& mixture, double T, double P, const FlashWorkspace& ws, const PhaseIdentity* ids,
             int* slotOf) {
  auto identity = [&](int k) {
    return ids ? ids[k] : mixture.phaseIdentity(T, P, ws.phase[k].x.data(), ws.phase[k].root);
  };
  auto lone = [&](int k) { return liquidByIdentity(mixture, T, P, identity(k)); };
  const int water = waterIndex(mixture);
  auto richerInWater = [&](int a, int b) { return ws.phase[a].x[water] > ws.phase[b].x[water]; };
  auto denser = [&](int a, int b) {
    return massDensityIndex(mixture, ws.phase[a]) > massDensityIndex(mixture, ws.phase[b]);
  };
  auto heavierLiquid = [&](int a, int b) { return water >= 0 ? richerInWater(a, b) : denser(a, b); };
  if (ws.nPhases == 1) {
    slotOf[0] = lone(0) ? 1 : 0;
  } else if (ws.nPhases == 2) {
    // Two liquids where water is present and both are liquid-like; in any mixture where
    // each alone would be called a liquid (a second liquid at low temperature is no vapour).
    bool bothLiquid = false;
    if (mayFormTwoLiquids(mixture)) bothLiquid = identity(0).pip > 1 && identity(1).pip > 1;
    if (!bothLiquid) bothLiquid = lone(0) && lone(1);
    if (bothLiquid) {
      const bool firstHeavier = heavierLiquid(0, 1);
      slotOf[0] = firstHeavier ? 2 : 1;
      slotOf[1] = firstHeavier ? 1 : 2;
    } else {
      const bool firstLighter = denser(1, 0);
      slotOf[0] = firstLighter ? 0 : 1;
      slotOf[1] = firstLighter ? 1 : 0;
    }
  } else {
    int v = 0;
    for (int k = 1; k < 3; ++k)
      if (denser(v, k)) v = k;
    const int a = (v + 1) % 3, b = (v + 2) % 3;
    slotOf[v] = 0;
    slotOf[a] = heavierLiquid(a, b) ? 2 : 1;
    slotOf[b] = heavierLiquid(a, b) ? 1 : 2;
  }
}

}  // namespace

bool loneLiquid(const Mixture& mixture, double T, double P, const double* x, Root root) {
  return liquidByIdentity(mixture, T, P, mixture.phaseIdentity(T, P, x, root));
}

void phaseSlots(const Mixture& mixture, double T, double P, const FlashWorkspace& ws, int* slotOf) {
  slotsOf(mixture, T, P, ws, nullptr, slotOf);
}

void labelPhases(const Mixture& mixture, double T, double P, const FlashWorkspace& ws, FlashResult& result,
                 const PhaseIdentity* identities) {
  const std::size_t n = ws.n;
  int slotOf[kMaxPhases] = {-1, -1, -1};
  slotsOf(mixture, T, P, ws, identities, slotOf);
  for (auto& p : result.phases) p.clear();
  for (int k = 0; k < ws.nPhases; ++k) {
    FlashPhase& out = result.phases[slotOf[k]];
    out.present = true;
    out.amount = ws.phase[k].beta;
    out.root = ws.phase[k].root;
    out.x.assign(ws.phase[k].x.begin(), ws.phase[k].x.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

}  // namespace zivare::thermo::equilibrium
