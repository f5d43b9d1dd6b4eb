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

// The converged split at one (T, P).
struct Split {
  int nPhases = 1;
  std::array<double, kMaxPhases> beta{};
  std::array<Root, kMaxPhases> root{};
  std::array<std::vector<double>, kMaxPhases> x;
};

// Buffers for one flash, sized once for the mixture and reused by every iteration.
struct Workspace {
  explicit Workspace(std::size_t n);
  std::size_t n;
  int nPhases = 1;
  std::array<PhaseWork, kMaxPhases> phase;
  // Scratch: K values, trial compositions, Newton system.
  std::vector<double> K, K2, lnK, delta, deltaPrev, w, d, lnPhiTrial, lnPhiSaved, trial;
  std::vector<double> hess, grad, step, moles, sens;
  std::vector<int> pivots;
  Split backup;   // a converged split kept while a larger one is tried
  Split backup2;  // the outer loop's last split, the next T-P flash's start
  int iterations = 0;  // every inner iteration, summed over the flash
};

// The inner iterations one flash may spend, over all its loops and retries together
// (ws.iterations counts them). Past it every loop gives up and the flash fails as not
// converged: no specification can keep the engine busy for long.
inline constexpr int kIterationBudget = 200000;
inline bool budgetSpent(const Workspace& ws) { return ws.iterations > kIterationBudget; }

// Wilson's correlation, ln K_i = ln(Pc_i/P) + 5.373 (1 + omega_i)(1 - Tc_i/T).
void wilsonLnK(const Mixture& mixture, double T, double P, double* lnK);

// The T (tUnknown, at P = fixed) or P (at T = fixed) where Wilson's K values give the feed z
// the vapour fraction beta: bisection on its log over 20-5000 K or 1e-3-1e10 Pa. lnK is
// scratch of the mixture's size. The flashes with a vapour fraction start there.
double wilsonVapourFraction(const Mixture& mixture, const double* z, double beta, bool tUnknown, double fixed,
                            double* lnK);

// True when the mixture holds water: only then is a second liquid looked for, as the
// reference calculations of the engine do.
bool mayFormTwoLiquids(const Mixture& mixture);
int waterIndex(const Mixture& mixture);  // -1 when absent

// T-P flash into the workspace (phases, amounts, roots, ln phi). When `warm` holds a
// split of the same feed from a nearby state, it starts from that split. Returns false
// when it does not converge.
bool flashTP(const Mixture& mixture, const double* z, double T, double P, Workspace& ws, const Split* warm);

// Total derivatives of the converged split of ws along T (wrtT) or P, the phases
// re-equilibrating: from the Newton system, d(moles)/dX = -H^-1 d(ln f gaps)/dX.
// H and S are those of the split itself, summed over phases as overallHS sums them.
struct Sensitivity {
  double H = 0, S = 0;                       // of the feed, J/mol and J/(mol K)
  double dH = 0, dS = 0;                     // of the feed, J/(mol K) or J/(mol Pa) ...
  std::array<double, kMaxPhases> dBeta{};  // of each phase's amount
};
Sensitivity sensitivity(const Mixture& mixture, const double* z, double T, double P, Workspace& ws, bool wrtT);

// Index of the phase that is the vapour of the split (the lightest), -1 when every phase
// is a liquid (two liquids in a mixture with water).
int vapourIndex(const Mixture& mixture, double T, double P, const Workspace& ws);

// Overall H and S of the workspace split.
void overallHS(const Mixture& mixture, double T, double P, const Workspace& ws, double* H, double* S);

void saveSplit(const Workspace& ws, Split& split);
void loadSplit(const Split& split, Workspace& ws);

// Phase boundary at fixed P (T unknown) or fixed T (P unknown) with vapour fraction
// beta in [0, 1]: Newton on ln K and ln T (or ln P). On success fills ws with two phases.
bool solveVapourFraction(const Mixture& mixture, const double* z, double beta, bool tUnknown, double& T,
                         double& P, Workspace& ws, double* residual);

// Phase identification parameter of one phase (Venkatarathnam and Oellrich): > 1 liquid.
double phaseIdentificationParameter(const Mixture& mixture, double T, double P, const double* x, Root root);

// Slot (0 vapour, 1 first liquid, 2 second liquid) of each phase of the workspace split.
void phaseSlots(const Mixture& mixture, double T, double P, const Workspace& ws, int* slotOf);

// Puts the workspace split into the result's slots with the engine's labels.
void labelPhases(const Mixture& mixture, double T, double P, const Workspace& ws, FlashResult& result);

// Largest |ln f_a - ln f_b| over components and phase pairs of the workspace.
double fugacityResidual(const Workspace& ws);

std::string formatValue(double v);

}  // namespace zivare::thermo::flash_detail
