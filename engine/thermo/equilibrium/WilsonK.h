// Wilson's K-value correlation and the starts it gives the flashes with a vapour fraction.
#pragma once

#include <cstddef>

#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo::equilibrium {

// Wilson's correlation, ln K_i = ln(Pc_i/P) + 5.373 (1 + omega_i)(1 - Tc_i/T).
void wilsonLnK(const Mixture& mixture, double T, double P, double* lnK);

// The T (tUnknown, at P = fixed) or P (at T = fixed) where Wilson's K values give the feed z
// the vapour fraction beta, over 20-5000 K or 1e-3-1e10 Pa (the end of the range where it
// lies beyond): Newton's method on the Rachford-Rice sum in 1/T or ln P, in which each ln K
// is linear, kept inside the bracket the sum's signs give. c and d are scratch of the
// mixture's size. The flashes with a vapour fraction and the boundary searches start there.
double wilsonVapourFraction(const Mixture& mixture, const double* z, double beta, bool tUnknown, double fixed,
                            double* c, double* d);

// The stability test's starts from Wilson's K values (lnK, n values) for a phase z: the
// vapour-like z K or the liquid-like z / K, scaled by the largest K first (at a very low or
// high T every K may under- or overflow, their ratios do not); components absent from z stay
// absent. And the start of nearly pure water (the component at position `water`).
void wilsonTrial(const double* z, const double* lnK, std::size_t n, bool vapourLike, double* w);
void nearlyPureWaterTrial(const double* z, std::size_t n, int water, double* w);

}  // namespace zivare::thermo::equilibrium
