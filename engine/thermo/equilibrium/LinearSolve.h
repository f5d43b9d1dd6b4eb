// Dense linear solve for the flash's Newton systems (at most 2 x 40 unknowns).
#pragma once

#include <cstddef>

namespace zivare::thermo::equilibrium {

// LU factorisation with partial pivoting of the m x m row-major matrix a, in place.
// Returns false for a singular matrix.
bool luFactor(double* a, std::size_t m, int* pivots);
// Solves with the factors of luFactor; b is overwritten by the solution.
void luSolve(const double* a, std::size_t m, const int* pivots, double* b);

}  // namespace zivare::thermo::equilibrium
