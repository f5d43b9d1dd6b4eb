// The inverse of the equation of state's vapour pressure: the temperature at which one
// component of a mixture boils at a given pressure.
#pragma once

#include <cstddef>

#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo::equilibrium {

// T with vapour pressure (property code 2) of component i equal to P, for 0 < P < Pc_i.
// Counts its Newton steps into *iterations when given. ThermoError(NotConverged) when the
// vapour pressure cannot be matched to 1e-12 in ln P (1e-10 near the critical point).
double saturationTemperature(const Mixture& mixture, std::size_t i, double P, int* iterations = nullptr);

}  // namespace zivare::thermo::equilibrium
