// Rachford-Rice: phase amounts from K values at fixed compositions of the feed.
#pragma once

#include <cstddef>

namespace zivare::thermo::equilibrium {

// Two phases: the root beta of sum z_i (K_i - 1) / (1 + beta (K_i - 1)) = 0 inside the
// window where every phase composition stays positive (so beta may lie outside 0..1: a
// negative flash, which tells the caller which phase is missing). Newton's method kept
// inside a shrinking bracket. Returns false when no K_i lies on each side of 1 (no root).
bool rachfordRice2(const double* z, const double* K, std::size_t n, double& beta, int* iterations = nullptr);

// Any number of phases p (here 2 or 3), K[k*n + i] = x_ik / x_i0 for k = 1..p-1 (phase 0 is
// the reference). Minimises Michelsen's convex function
//   Q(beta) = sum_k beta_k - sum_i z_i ln(sum_k beta_k K_ik)      (K_i0 = 1)
// with beta_k >= 0; the minimum has sum beta = 1. beta[0..p-1] holds a start on entry.
// A phase whose amount goes to zero stays at zero (the caller then drops it).
inline constexpr int kMaxPhasesRR = 3;

bool rachfordRiceMulti(const double* z, const double* K, std::size_t n, int p, double* beta, int* iterations = nullptr);

}  // namespace zivare::thermo::equilibrium
