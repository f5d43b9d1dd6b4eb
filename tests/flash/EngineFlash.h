// The engine's own answer to a flash, computed with its thermodynamic core (no COM, no
// plug-in) and converted to host units: what the plug-in's outputs must hold.
#pragma once

#include <string>
#include <vector>

#include "engine/thermo/equilibrium/Flash.h"

namespace kovax::test {

struct EnginePhase {
  bool present = false;  // amount > 0, or the incipient phase of a bubble or dew point
  double amount = 0;
  std::vector<double> x;  // host order
  // Host units: J/kmol, J/(kmol K), m3/kmol; value 11 is the heat capacity, J/(kmol K).
  double enthalpy = 0, entropy = 0, volume = 0, value11 = 0;
};

struct EngineFlash {
  double T = 0, P = 0;
  EnginePhase phases[3];             // vapour, first liquid, second liquid
  double enthalpy = 0, entropy = 0;  // of the whole feed, host units
  double volume = 0;                 // of the whole feed, m3/kmol
};

// package "PR" or "SRK"; casInts of the host's components, all known to the engine.
EngineFlash engineFlash(const std::string& package, const std::vector<long>& casInts, const std::vector<double>& z,
                        zivare::thermo::FlashSpec first, zivare::thermo::FlashSpec second);

// The host's flash code as the engine's specification pair (energy values in J/mol).
void specsOfFlashCode(int flashCode, double value1, double value2, zivare::thermo::FlashSpec* first,
                      zivare::thermo::FlashSpec* second);

}  // namespace kovax::test
