// Where a search along T by H or S starts: near the answer, from evaluations of the feed alone.
#pragma once

#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo::equilibrium {

// The T in [Tmin, Tmax] at which the feed z as one phase, on its stable root at P, has the
// enthalpy (entropy: `entropy`) `target`, to rounding. Where the target lies in
// a jump of that value (the stable root changing from liquid to vapour) the T of the jump;
// where it lies beyond the range, the end of the range.
double singlePhaseTemperature(const Mixture& mixture, const double* z, bool entropy, double target, double P,
                              double Tmin, double Tmax);

}  // namespace zivare::thermo::equilibrium
