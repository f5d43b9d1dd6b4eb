// The working state of a phase split, shared by the equilibrium solvers: phases, amounts,
// compositions, scratch and the iteration budget of one flash.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo::equilibrium {

inline constexpr int kMaxPhases = 3;

// A run of values inside the workspace's one allocation, used like a vector of fixed size.
template <class T>
class Run {
 public:
  Run() = default;
  Run(T* p, std::size_t n) : p_(p), n_(n) {}
  T* data() { return p_; }
  const T* data() const { return p_; }
  T* begin() { return p_; }
  T* end() { return p_ + n_; }
  const T* begin() const { return p_; }
  const T* end() const { return p_ + n_; }
  T& operator[](std::size_t i) { return p_[i]; }
  const T& operator[](std::size_t i) const { return p_[i]; }
  std::size_t size() const { return n_; }

 private:
  T* p_ = nullptr;
  std::size_t n_ = 0;
};
using Doubles = Run<double>;

// One phase of a split: amount (fraction of feed), mole fractions, the EOS root it is on
// and what the last evaluation left (ln phi, its T derivative, composition Jacobian).
// Swapping two phases swaps where their buffers lie.
struct PhaseWork {
  double beta = 0;
  Root root = Root::Stable;
  double Z = 0;
  Doubles x, lnPhi, dLnPhidT, jac;
  // The stable root at xEvaluated, where an evaluation with the Jacobian (or with the mixing
  // sums kept for it, Newton's) recorded it: the root a converged phase is pinned to, known
  // without evaluating it again. With it ln x (of the fractions above zero), which Newton's G
  // and fugacity gaps both take.
  bool stableKnown = false;
  StableRoot stable;
  double zEvaluated = 0;  // the Z that evaluation was on, its Jacobian's
  // The mixing sums of that evaluation, in storage of the workspace's. Where jacFrom is set,
  // jac is not yet worked out: that mixture works it out from them where a Newton system is
  // built (buildHessian), and a split that converges without another step never needs it.
  KeptMixing kept;
  const Mixture* jacFrom = nullptr;
  // dLnPhidT as evaluated beside the phase's H and S, on the Z given (fixedSplitSensitivity).
  bool dLnPhidTKnown = false;
  double zOfDLnPhidT = 0;
  Doubles xEvaluated, lnX;
};

// The converged split at one (T, P); its compositions lie in the workspace that holds it.
struct Split {
  int nPhases = 1;
  std::array<double, kMaxPhases> beta{};
  std::array<Root, kMaxPhases> root{};
  std::array<Doubles, kMaxPhases> x;
};

// Buffers for one flash, sized once for the mixture and reused by every iteration. The
// buffers, the kept splits' compositions and the pivots among them, share one allocation:
// a flash that ends at its stability test costs little more than the test. The allocation
// is the workspace's own, or storage its maker keeps (a thread's, from flash to flash).
struct FlashWorkspace {
  explicit FlashWorkspace(std::size_t n);
  // Laid out in `storage` of storageDoubles(n) doubles, which outlives the workspace.
  FlashWorkspace(std::size_t n, double* storage);
  static std::size_t storageDoubles(std::size_t n);
  FlashWorkspace(const FlashWorkspace&) = delete;
  FlashWorkspace& operator=(const FlashWorkspace&) = delete;
  std::size_t n;
  int nPhases = 1;

 private:
  std::unique_ptr<double[]> pool_;  // declared before the buffers that point into it
 public:
  std::array<PhaseWork, kMaxPhases> phase;
  // Scratch: K values, trial compositions, Newton system.
  Doubles K, K2, lnK, delta, deltaPrev, w, d, lnPhiTrial, lnPhiSaved, trial;
  Doubles hess, grad, step, moles, sens;
  Doubles lnFeed;  // ln z of the phase a stability test is testing
  // ln phi of the phase the last stability test tested, on the root asked, with its Z and
  // which root that is: the feed's own evaluation, kept for the split or the answer.
  Doubles lnPhiTested;
  double zTested = 0;
  Root rootTested = Root::Vapour;
  Run<int> pivots;
  Split backup;   // a converged split kept while a larger one is tried
  Split backup2;  // the outer loop's last split, the next T-P flash's start
  // d(mole numbers)/dT of backup2's phases 1.. (phase 0 takes the rest), as a vapour
  // fraction's search along T left them, and the split they predict at its next T: a start
  // nearer the next answer than backup2 itself.
  Doubles warmSlope;
  Split predicted;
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
