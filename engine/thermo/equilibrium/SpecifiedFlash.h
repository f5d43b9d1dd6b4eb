// The outer loops of the flashes with T or P unknown.
#pragma once

#include "engine/thermo/equilibrium/FlashWorkspace.h"

namespace zivare::thermo::equilibrium {

// Where the outer loops look for T (K) and P (Pa).
inline constexpr double kMinOuterT = 1, kMaxOuterT = 1e5;
inline constexpr double kMinOuterP = 1e-2, kMaxOuterP = 1e10;

enum class OuterSpec { Enthalpy, Entropy, VapourFraction };

struct OuterOutcome {
  bool converged = false;
  double T = 0, P = 0, residual = 0;
  int iterations = 0;
};

// Solves for T (tUnknown, P = fixed) or P (T = fixed) from `guess`; on success the
// workspace holds the converged split at (T, P).
OuterOutcome solveOuter(const Mixture& mixture, const double* z, OuterSpec kind, double target, bool tUnknown,
                        double fixed, double guess, FlashWorkspace& ws);

}  // namespace zivare::thermo::equilibrium
