// Wilson's K-value correlation and the starts it gives the flashes with a vapour fraction.
#pragma once

#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo::equilibrium {

// Wilson's correlation, ln K_i = ln(Pc_i/P) + 5.373 (1 + omega_i)(1 - Tc_i/T).
void wilsonLnK(const Mixture& mixture, double T, double P, double* lnK);

// The T (tUnknown, at P = fixed) or P (at T = fixed) where Wilson's K values give the feed z
// the vapour fraction beta: bisection on its log over 20-5000 K or 1e-3-1e10 Pa. lnK is
// scratch of the mixture's size. The flashes with a vapour fraction start there.
double wilsonVapourFraction(const Mixture& mixture, const double* z, double beta, bool tUnknown, double fixed,
                            double* lnK);

}  // namespace zivare::thermo::equilibrium
