#include "engine/thermo/equilibrium/FlashWorkspace.h"

#include <algorithm>
#include <memory>

namespace zivare::thermo::equilibrium {

namespace {

// Vectors first, then the matrices (each phase's composition Jacobian and the Newton
// matrix), then the pivots. Nothing is zeroed: every solver writes what it reads before
// reading it (a workspace filled with NaN gives every answer to the bit), and the fill was a
// tenth of a single-phase flash. Five vectors and the kept mixing sums per phase, two kept
// splits, sixteen of scratch; last, written before every read, the outer loop's slope of its
// split and the split predicted.
std::size_t scratchLength(std::size_t n) { return 2 * n + 2; }
std::size_t doublesOf(std::size_t n) {
  const std::size_t m = scratchLength(n);
  const std::size_t vectors = kMaxPhases * (5 * n + Mixture::mixingDoubles(n)) + 2 * kMaxPhases * n + 16 * m;
  const std::size_t matrices = kMaxPhases * n * n + m * m + 2 * kMaxPhases * n;
  return vectors + matrices;
}
std::size_t pivotDoubles(std::size_t n) {
  return (scratchLength(n) * sizeof(int) + sizeof(double) - 1) / sizeof(double);
}

}  // namespace

std::size_t FlashWorkspace::storageDoubles(std::size_t n) { return doublesOf(n) + pivotDoubles(n); }

FlashWorkspace::FlashWorkspace(std::size_t size) : FlashWorkspace(size, nullptr) {}

FlashWorkspace::FlashWorkspace(std::size_t size, double* storage) : n(size) {
  const std::size_t m = scratchLength(n);
  if (!storage) {
    pool_.reset(new double[storageDoubles(n)]);
    storage = pool_.get();
  }
  // Storage kept from an earlier workspace may have held its pivots where doubles lie now:
  // the values (no code runs for either) are begun anew, doubles and then the pivots.
  std::uninitialized_default_construct_n(storage, doublesOf(n));
  double* next = storage;
  auto take = [&next](std::size_t count) {
    const Doubles d(next, count);
    next += count;
    return d;
  };
  for (auto& p : phase) {
    p.x = take(n);
    p.lnPhi = take(n);
    p.dLnPhidT = take(n);
    p.xEvaluated = take(n);
    p.lnX = take(n);
    p.kept.work = take(Mixture::mixingDoubles(n)).data();
  }
  for (auto* v : {&K, &K2, &lnK, &delta, &deltaPrev, &w, &d, &lnPhiTrial, &lnPhiSaved, &trial, &moles, &grad, &step,
                  &sens, &lnFeed, &lnPhiTested})
    *v = take(m);
  for (auto& x : backup.x) x = take(n);
  for (auto& x : backup2.x) x = take(n);
  for (auto& p : phase) p.jac = take(n * n);
  hess = take(m * m);
  warmSlope = take(kMaxPhases * n);
  for (auto& x : predicted.x) x = take(n);
  // Written by every factorisation before its solve reads them.
  int* pivotStorage = reinterpret_cast<int*>(next);
  std::uninitialized_default_construct_n(pivotStorage, m);
  pivots = Run<int>(pivotStorage, m);
}

void saveSplit(const FlashWorkspace& ws, Split& split) {
  split.nPhases = ws.nPhases;
  for (int k = 0; k < kMaxPhases; ++k) {
    split.beta[k] = ws.phase[k].beta;
    split.root[k] = ws.phase[k].root;
    std::copy(ws.phase[k].x.begin(), ws.phase[k].x.end(), split.x[k].begin());
  }
}

void loadSplit(const Split& split, FlashWorkspace& ws) {
  ws.nPhases = split.nPhases;
  for (int k = 0; k < kMaxPhases; ++k) {
    ws.phase[k].beta = split.beta[k];
    ws.phase[k].root = split.root[k];
    std::copy(split.x[k].begin(), split.x[k].end(), ws.phase[k].x.begin());
  }
}

}  // namespace zivare::thermo::equilibrium
