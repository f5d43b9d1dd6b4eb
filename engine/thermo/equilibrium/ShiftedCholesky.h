// Newton steps on a function to be minimised whose Hessian may not be positive definite.
#pragma once

#include <cstddef>

namespace zivare::thermo::equilibrium {

// Solves (A + s D) x = b for the symmetric m x m row-major A, D its diagonal by size, with
// the smallest s of 0, 1e-3, 4e-3, 1.6e-2, ... that makes it positive definite: the Newton
// step where A is, a shorter step turned toward steepest descent where it is not
// (Levenberg and Marquardt, scaled by the diagonal so that a badly scaled A, as a phase of
// small amount gives, is shifted in proportion), so that the step always goes downhill. Only A's upper
// triangle is read; the lower triangle is overwritten by the Cholesky factor. `diag` is
// scratch of m. b is overwritten by x, *shiftUsed (where given) by s. Returns false when no
// shift helps (a non-finite A).
bool solveShiftedPositiveDefinite(double* a, std::size_t m, double* b, double* diag, double* shiftUsed = nullptr);

}  // namespace zivare::thermo::equilibrium
