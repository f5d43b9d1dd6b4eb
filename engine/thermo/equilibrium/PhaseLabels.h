// Which slot each phase takes (0 vapour, 1 first liquid, 2 second liquid) and by what rule.
#pragma once

#include "engine/thermo/equilibrium/Flash.h"
#include "engine/thermo/equilibrium/FlashWorkspace.h"

namespace zivare::thermo::equilibrium {

// Index of the phase that is the vapour of the split (the lightest), -1 when every phase
// is a liquid (two liquids in a mixture with water).
int vapourIndex(const Mixture& mixture, double T, double P, const FlashWorkspace& ws);

// Phase identification parameter of one phase (Venkatarathnam and Oellrich): > 1 liquid.
double phaseIdentificationParameter(const Mixture& mixture, double T, double P, const double* x, Root root);

// Whether a lone phase (no other phase beside it) is a liquid: liquid-like by its phase
// identification parameter (PIP > 1) and below the pseudo-critical temperature of the
// cubic at its composition, a(T) / (b R T) > Omega_a / Omega_b -- the temperature at which
// the mixture taken as one fluid, with its mixed a(T) and b, has its critical point.
// Neither test serves alone. PIP tends to 1 in every dilute gas and crosses it (helium or
// hydrogen at room temperature, methane above about 1250 K at 1 bar); and a dense gas
// just above the upper dew points of a natural gas has PIP > 1. Compared with the pseudo-
// critical temperature instead, the label is the phase's side of the envelope: liquid just
// outside a bubble point, vapour just outside a dew point, and supercritical gas-like
// states vapour; it switches where the pseudo-critical temperature crosses the envelope,
// a little below the mixture's true critical temperature (2 % for a natural gas, 7 % for a
// sour gas with H2S and CO2). The pseudo-critical volume (Zc/Omega_b) b would not do: the
// true critical volume of a natural gas lies near 0.57 of it, and the dense vapour above
// its upper dew points, at 0.6-0.98 of it, would be called liquid over some 50 K.
bool loneLiquid(const Mixture& mixture, double T, double P, const double* x, Root root);

// Slot (0 vapour, 1 first liquid, 2 second liquid) of each phase of the workspace split.
void phaseSlots(const Mixture& mixture, double T, double P, const FlashWorkspace& ws, int* slotOf);

// Puts the workspace split into the result's slots with the engine's labels. identities,
// where given, are those of the workspace's phases (on their roots), already evaluated.
void labelPhases(const Mixture& mixture, double T, double P, const FlashWorkspace& ws, FlashResult& result,
                 const PhaseIdentity* identities = nullptr);

}  // namespace zivare::thermo::equilibrium
