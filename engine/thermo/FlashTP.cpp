// The T-P flash: stability of the feed, the split it suggests, and where water is
// present a second liquid found by testing the split in turn.
#include <algorithm>
#include <cmath>

#include "engine/thermo/FlashDetail.h"
#include "engine/thermo/FlashSplit.h"
#include "engine/thermo/Stability.h"

namespace zivare::thermo::flash_detail {

namespace {

void setSinglePhase(const double* z, Workspace& ws) {
  ws.nPhases = 1;
  ws.phase[0].beta = 1;
  ws.phase[0].root = Root::Stable;
  std::copy(z, z + ws.n, ws.phase[0].x.begin());
}

// Pins each phase to the root it converged on, so later evaluations cannot switch.
void pinRoots(const Mixture& mixture, double T, double P, Workspace& ws) {
  for (int k = 0; k < ws.nPhases; ++k) {
    PhaseWork& p = ws.phase[k];
    p.Z = mixture.lnPhi(T, P, p.x.data(), Root::Stable, p.lnPhi.data());
    const double zv = mixture.lnPhi(T, P, p.x.data(), Root::Vapour, ws.lnPhiTrial.data());
    p.root = std::fabs(zv - p.Z) <= 1e-12 * zv ? Root::Vapour : Root::Liquid;
  }
}

// Starts a split of z into the feed-like phase 0 and the trial phase 1.
bool startFromTrial(const double* z, const double* trial, Workspace& ws) {
  const std::size_t n = ws.n;
  ws.nPhases = 2;
  for (std::size_t i = 0; i < n; ++i) ws.K[i] = z[i] > 0 ? trial[i] / z[i] : 1;
  ws.phase[0].root = ws.phase[1].root = Root::Stable;
  ws.phase[1].beta = 0.5;
  splitFromK(z, ws);
  return ws.nPhases == 2;
}

// A small amount of the trial phase beside the feed: a start that cannot fall into the
// trivial solution at once.
void startNearFeed(const double* z, const double* trial, Workspace& ws) {
  const std::size_t n = ws.n;
  ws.nPhases = 2;
  double beta = 1e-2;
  for (std::size_t i = 0; i < n; ++i)
    if (z[i] > 0) beta = std::min(beta, 0.5 * z[i] / trial[i]);
  double s = 0;
  for (std::size_t i = 0; i < n; ++i) {
    ws.phase[1].x[i] = trial[i];
    ws.phase[0].x[i] = (z[i] - beta * trial[i]) / (1 - beta);
    s += ws.phase[0].x[i];
  }
  for (std::size_t i = 0; i < n; ++i) ws.phase[0].x[i] /= s;
  ws.phase[0].beta = 1 - beta;
  ws.phase[1].beta = beta;
  ws.phase[0].root = ws.phase[1].root = Root::Stable;
}

// With two phases converged, looks for a third (a second liquid) and converges it.
void addThirdPhase(const Mixture& mixture, const double* z, double T, double P, Workspace& ws) {
  const std::size_t n = ws.n;
  for (int attempt = 0; attempt < 2 && ws.nPhases == 2; ++attempt) {
    const int big = ws.phase[0].beta >= ws.phase[1].beta ? 0 : 1;
    double tm;
    if (!findInstability(mixture, T, P, ws.phase[big].x.data(), Root::Stable, ws, ws.trial.data(), &tm)) return;
    saveSplit(ws, ws.backup);
    std::array<double, kMaxPhases> saveBeta{ws.phase[0].beta, ws.phase[1].beta, 0};
    ws.nPhases = 3;
    PhaseWork& third = ws.phase[2];
    for (std::size_t i = 0; i < n; ++i) {
      const double x0 = ws.phase[0].x[i];
      ws.K[i] = x0 > 0 ? ws.phase[1].x[i] / x0 : 1;
      ws.K[n + i] = x0 > 0 ? ws.trial[i] / x0 : 1;
      third.x[i] = ws.trial[i];
    }
    ws.phase[0].beta = saveBeta[0] * 0.9;
    ws.phase[1].beta = saveBeta[1] * 0.9;
    third.beta = 0.1;
    third.root = Root::Stable;
    splitFromK(z, ws);
    for (int k = ws.nPhases - 1; k >= 0 && ws.nPhases > 2; --k)
      if (ws.phase[k].beta <= 0) removePhase(ws, k);
    const SplitStatus s = convergeSplit(mixture, z, T, P, ws);
    if (s != SplitStatus::Converged || ws.nPhases < 2) {
      loadSplit(ws.backup, ws);  // keep the two-phase answer; it was converged
      evaluatePhases(mixture, T, P, ws, false, false);
      return;
    }
  }
}

}  // namespace

bool flashTP(const Mixture& mixture, const double* z, double T, double P, Workspace& ws, const Split* warm) {
  const bool twoLiquids = mayFormTwoLiquids(mixture);
  if (warm && warm->nPhases >= 2) {
    ws.nPhases = warm->nPhases;
    for (int k = 0; k < warm->nPhases; ++k) {
      ws.phase[k].beta = warm->beta[k];
      ws.phase[k].root = Root::Stable;
      std::copy(warm->x[k].begin(), warm->x[k].end(), ws.phase[k].x.begin());
    }
    if (convergeSplit(mixture, z, T, P, ws) == SplitStatus::Converged && ws.nPhases == warm->nPhases) {
      if (ws.nPhases == 2 && twoLiquids) addThirdPhase(mixture, z, T, P, ws);
      if (ws.nPhases >= 2) {
        pinRoots(mixture, T, P, ws);
        return true;
      }
    }
  }
  setSinglePhase(z, ws);
  double tm;
  if (!findInstability(mixture, T, P, z, Root::Stable, ws, ws.trial.data(), &tm)) {
    pinRoots(mixture, T, P, ws);
    return true;
  }
  SplitStatus s = SplitStatus::Failed;
  if (startFromTrial(z, ws.trial.data(), ws)) s = convergeSplit(mixture, z, T, P, ws);
  if (s != SplitStatus::Converged) {
    startNearFeed(z, ws.trial.data(), ws);
    s = convergeSplit(mixture, z, T, P, ws);
  }
  if (s != SplitStatus::Converged || ws.nPhases < 2) return false;
  if (ws.nPhases == 2 && twoLiquids) addThirdPhase(mixture, z, T, P, ws);
  if (ws.nPhases < 2) return false;
  pinRoots(mixture, T, P, ws);
  return true;
}

}  // namespace zivare::thermo::flash_detail
