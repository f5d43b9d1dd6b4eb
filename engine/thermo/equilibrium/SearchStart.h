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

// The T (tUnknown, at P = fixed) or P (at T = fixed) where Wilson's K values give the feed z
// the vapour fraction beta, as wilsonVapourFraction finds it (over 20-5000 K or 1e-3-1e10
// Pa), by Newton's method on the Rachford-Rice sum in 1/T or ln P, in which each ln K is
// linear, kept inside the bracket the sum's signs give: a few evaluations of the sum in
// place of the 80 of a bisection. c and d are scratch of the mixture's size.
double wilsonStart(const Mixture& mixture, const double* z, double beta, bool tUnknown, double fixed, double* c,
                   double* d);

}  // namespace zivare::thermo::equilibrium
