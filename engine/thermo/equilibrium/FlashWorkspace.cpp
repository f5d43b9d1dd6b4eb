#include "engine/thermo/equilibrium/FlashWorkspace.h"

#include <algorithm>

namespace zivare::thermo::equilibrium {

FlashWorkspace::FlashWorkspace(std::size_t size) : n(size) {
  for (auto& p : phase) p.resize(n);
  const std::size_t m = 2 * n + 2;
  for (auto* v : {&K, &K2, &lnK, &delta, &deltaPrev, &w, &d, &lnPhiTrial, &lnPhiSaved, &trial, &moles})
    v->assign(m, 0);
  hess.assign(m * m, 0);
  grad.assign(m, 0);
  step.assign(m, 0);
  sens.assign(m, 0);
  pivots.assign(m, 0);
  for (auto& x : backup.x) x.assign(n, 0);
  for (auto& x : backup2.x) x.assign(n, 0);
}

void saveSplit(const FlashWorkspace& ws, Split& split) {
  split.nPhases = ws.nPhases;
  for (int k = 0; k < kMaxPhases; ++k) {
    split.beta[k] = ws.phase[k].beta;
    split.root[k] = ws.phase[k].root;
    split.x[k] = ws.phase[k].x;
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
