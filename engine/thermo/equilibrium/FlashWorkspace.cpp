#include "engine/thermo/equilibrium/FlashWorkspace.h"

#include <algorithm>

namespace zivare::thermo::equilibrium {

FlashWorkspace::FlashWorkspace(std::size_t size) : n(size) {
  const std::size_t m = 2 * n + 2;
  // Vectors first, then the matrices (each phase's composition Jacobian and the Newton
  // matrix). Nothing is zeroed: every solver writes what it reads before reading it (a
  // workspace filled with NaN gives every answer to the bit), and the fill was a tenth of
  // a single-phase flash. Five vectors per phase, two kept splits, sixteen of scratch.
  const std::size_t vectors = kMaxPhases * 5 * n + 2 * kMaxPhases * n + 16 * m;
  // Last, written before every read: the outer loop's slope of its split and the split predicted.
  const std::size_t matrices = kMaxPhases * n * n + m * m + 2 * kMaxPhases * n;
  pool_.reset(new double[vectors + matrices]);
  double* next = pool_.get();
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
  pivots.assign(m, 0);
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
