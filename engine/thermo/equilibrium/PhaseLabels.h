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

// Slot (0 vapour, 1 first liquid, 2 second liquid) of each phase of the workspace split.
void phaseSlots(const Mixture& mixture, double T, double P, const FlashWorkspace& ws, int* slotOf);

// Puts the workspace split into the result's slots with the engine's labels.
void labelPhases(const Mixture& mixture, double T, double P, const FlashWorkspace& ws, FlashResult& result);

}  // namespace zivare::thermo::equilibrium
