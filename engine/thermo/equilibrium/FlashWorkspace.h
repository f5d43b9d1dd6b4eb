// The working state of a phase split, shared by the equilibrium solvers: phases, amounts,
// compositions, scratch and the iteration budget of one flash.
#pragma once

#include <array>
#include <cstddef>
#include <vector>
#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo::equilibrium {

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
struct FlashWorkspace {
  explicit FlashWorkspace(std::size_t n);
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
inline bool budgetSpent(const FlashWorkspace& ws) { return ws.iterations > kIterationBudget; }


void saveSplit(const FlashWorkspace& ws, Split& split);
void loadSplit(const Split& split, FlashWorkspace& ws);

}  // namespace zivare::thermo::equilibrium
