// Internals of the flash: the working state of a phase split and the solvers that share
// it. Not part of the engine's interface; only the Flash*.cpp files include this.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/thermo/Flash.h"
#include "engine/thermo/Thermo.h"

namespace zivare::thermo::flash_detail {

inline constexpr int kMaxPhases = 3;

// One phase of a split: amount (fraction of feed), mole fractions, the EOS root it is on
// and what the last evaluation left (ln phi, its T derivative, composition Jacobian).
struct PhaseWork {
  double beta = 0;
  Root root = Root::Stable;
  double Z = 0;
  std::vector<double> x, lnPhi, dLnPhidT, jac;
  void resize(std::size_t n) {
    x.assign(n, 0);
    lnPhi.assign(n, 0);
    dLnPhidT.assign(n, 0);
    jac.assign(n * n, 0);
  }
};

// Buffers for one flash, sized once for the mixture and reused by every iteration.
struct Workspace {
  explicit Workspace(std::size_t n);
  std::size_t n;
  int nPhases = 1;
  std::array<PhaseWork, kMaxPhases> phase;
  // Scratch: K values, trial compositions, Newton system.
  std::vector<double> K, K2, lnK, lnKPrev, delta, deltaPrev, w, d, lnPhiTrial, lnPhiSaved;
  std::vector<double> hess, grad, step, moles, sens, pivotScratch;
  std::vector<int> pivots;
  int iterations = 0;  // every inner iteration, summed over the flash
};

// The converged split at one (T, P).
struct Split {
  int nPhases = 1;
  std::array<double, kMaxPhases> beta{};
  std::array<Root, kMaxPhases> root{};
  std::array<std::vector<double>, kMaxPhases> x;
};

// Wilson's correlation, ln K_i = ln(Pc_i/P) + 5.373 (1 + omega_i)(1 - Tc_i/T).
void wilsonLnK(const Mixture& mixture, double T, double P, double* lnK);

// True when the mixture holds water: only then is a second liquid looked for, as the
// reference calculations of the engine do.
bool mayFormTwoLiquids(const Mixture& mixture);
int waterIndex(const Mixture& mixture);  // -1 when absent

// T-P flash into the workspace (phases, amounts, roots, ln phi). When `warm` holds a
// split of the same feed from a nearby state, it starts from that split. Returns false
// when it does not converge.
bool flashTP(const Mixture& mixture, const double* z, double T, double P, Workspace& ws, const Split* warm);

// d(phase moles)/dT or /dP at the converged split of the workspace (phases 1.. against
// phase 0), for the outer loops' Newton steps. wrtT false means pressure.
struct Sensitivity {
  double dHdX = 0;     // total d H / dT (or / dP) of the feed at equilibrium
  double dSdX = 0;     // total d S / dT (or / dP)
  double dBetaVdX = 0;  // d(vapour amount) / dT (or / dP); vapour = phase with Root::Vapour
};
Sensitivity sensitivity(const Mixture& mixture, double T, double P, Workspace& ws, bool wrtT);

// Overall H and S of the workspace split.
void overallHS(const Mixture& mixture, double T, double P, const Workspace& ws, double* H, double* S);

void saveSplit(const Workspace& ws, Split& split);

// Phase boundary at fixed P (T unknown) or fixed T (P unknown) with vapour fraction
// beta in [0, 1]: Newton on ln K and ln T (or ln P). On success fills ws with two phases.
bool solveVapourFraction(const Mixture& mixture, const double* z, double beta, bool tUnknown, double& T,
                         double& P, Workspace& ws, double* residual);

// Phase identification parameter of one phase (Venkatarathnam and Oellrich): > 1 liquid.
double phaseIdentificationParameter(const Mixture& mixture, double T, double P, const double* x, Root root);

// Puts the workspace split into the result's slots with the engine's labels.
void labelPhases(const Mixture& mixture, double T, double P, const Workspace& ws, FlashResult& result);

// Largest |ln f_a - ln f_b| over components and phase pairs of the workspace.
double fugacityResidual(const Workspace& ws);

std::string formatValue(double v);

}  // namespace zivare::thermo::flash_detail
