// The T-P flash: stability of the feed, the split it suggests, and where water is
// present a second liquid found by testing the split in turn.
#include "engine/thermo/equilibrium/FlashTP.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/PhaseSplit.h"
#include "engine/thermo/equilibrium/SecondLiquid.h"
#include "engine/thermo/equilibrium/Stability.h"

namespace zivare::thermo::equilibrium {

namespace {

// Largest ln fugacity gap of a predicted start that Newton is given directly: below it
// Newton converges in fewer evaluations than substitution's two or more and Newton's own.
constexpr double kWarmNewtonGap = 1e-1;

void setSinglePhase(const double* z, FlashWorkspace& ws) {
  ws.nPhases = 1;
  ws.phase[0].beta = 1;
  ws.phase[0].root = Root::Stable;
  std::copy(z, z + ws.n, ws.phase[0].x.begin());
}

// Pins each phase to its stable root, so later evaluations cannot switch. Where the last
// evaluation of a phase, at its present composition, was on that root already, its ln phi
// stand and only the label is set.
void pinRoots(const Mixture& mixture, double T, double P, FlashWorkspace& ws) {
  for (int k = 0; k < ws.nPhases; ++k) {
    PhaseWork& p = ws.phase[k];
    if (p.stableKnown && p.stable.Z == p.Z && p.zEvaluated == p.Z &&
        std::equal(p.x.begin(), p.x.end(), p.xEvaluated.begin())) {
      p.root = p.stable.root;
      continue;
    }
    p.Z = mixture.lnPhiIterate(T, P, p.x.data(), Root::Stable, p.lnPhi.data(), nullptr, nullptr, &p.root);
    p.stableKnown = p.dLnPhidTKnown = false;  // what is kept is not of this evaluation
  }
}

// The feed alone, pinned to its stable root from the stability test's own evaluation of it
// (which tested it on the stable root).
void pinFeed(FlashWorkspace& ws) {
  PhaseWork& p = ws.phase[0];
  std::copy(ws.lnPhiTested.begin(), ws.lnPhiTested.begin() + static_cast<std::ptrdiff_t>(ws.n), p.lnPhi.begin());
  p.Z = ws.zTested;
  p.root = ws.rootTested;
}

// Starts a split of z into the feed-like phase 0 and the trial phase 1. The K values are
// phi_i(z) / phi_i(trial), one substitution step from the stationary point: their
// Rachford-Rice root is positive where tm < 0. The ratio of the mole fractions would put
// it at zero, since sum z_i K_i = 1 with them.
bool startFromTrial(const Mixture& mixture, double T, double P, const double* z, const double* trial,
                    FlashWorkspace& ws) {
  const std::size_t n = ws.n;
  ws.nPhases = 2;
  // The stability test has just evaluated the feed on its stable root.
  const double* lnPhiFeed = ws.lnPhiTested.data();
  double* lnPhiTrial = ws.lnPhiTrial.data();
  mixture.lnPhiIterate(T, P, trial, Root::Stable, lnPhiTrial);
  for (std::size_t i = 0; i < n; ++i) ws.K[i] = z[i] > 0 ? std::exp(lnPhiFeed[i] - lnPhiTrial[i]) : 1;
  ws.phase[0].root = ws.phase[1].root = Root::Stable;
  ws.phase[1].beta = 0.5;
  splitFromK(z, ws);
  return ws.nPhases == 2;
}

// A small amount of the trial phase beside the feed: a start that cannot fall into the
// trivial solution at once.
void startNearFeed(const double* z, const double* trial, FlashWorkspace& ws) {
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

// A split of z into halves from K_i = (trial_i / z_i)^spread.
void startSpread(const double* z, const double* trial, double spread, FlashWorkspace& ws) {
  const std::size_t n = ws.n;
  ws.nPhases = 2;
  for (std::size_t i = 0; i < n; ++i) ws.K[i] = z[i] > 0 ? std::pow(trial[i] / z[i], spread) : 1;
  ws.phase[0].root = ws.phase[1].root = Root::Stable;
  ws.phase[1].beta = 0.5;
  splitFromK(z, ws);
}

// With two phases converged, looks for a third (a second liquid) and converges it. The
// trial phase starts beside the two converged ones; the first substitution step takes its
// K values from the fugacities, which at a stationary point of negative tangent-plane
// distance make Rachford-Rice give it a positive amount. A split that loses a phase on
// the way is tested again. Returns false when the two-phase answer left is unstable.
// Two components hold three phases at one temperature of a given pressure only (the phase
// rule leaves them no freedom): where the two-phase split is unstable, the answer is the other
// pair, one phase of the split with the trial phase in place of the other. Returns false when
// neither pair converges stable.
bool replaceByTrial(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws) {
  const std::size_t n = ws.n;
  saveSplit(ws, ws.backup);
  const std::vector<double> trial(ws.trial.begin(), ws.trial.begin() + static_cast<std::ptrdiff_t>(n));
  for (int k = 0; k < 2; ++k) {
    loadSplit(ws.backup, ws);
    std::copy(trial.begin(), trial.end(), ws.phase[k].x.begin());
    ws.phase[k].root = ws.phase[1 - k].root = Root::Stable;
    ws.phase[k].beta = ws.phase[1 - k].beta = 0.5;
    if (convergeSplit(mixture, z, T, P, ws) != SplitStatus::Converged || ws.nPhases != 2) continue;
    double tm;
    bool stable = true;
    for (int j = 0; j < 2 && stable; ++j)
      stable = !findInstability(mixture, T, P, ws.phase[j].x.data(), ws.phase[j].root, ws, ws.trial.data(), &tm, true);
    if (stable) return true;
  }
  loadSplit(ws.backup, ws);
  evaluatePhases(mixture, T, P, ws, false, false);
  return false;
}

int componentsPresent(const double* z, std::size_t n) {
  int present = 0;
  for (std::size_t i = 0; i < n; ++i) present += z[i] > 0;
  return present;
}

bool addThirdPhase(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws) {
  const std::size_t n = ws.n;
  const bool binary = componentsPresent(z, n) <= 2;
  for (int attempt = 0;; ++attempt) {
    if (ws.nPhases != 2) return true;
    double tm;
    int tested = -1;
    const int big = ws.phase[0].beta >= ws.phase[1].beta ? 0 : 1;
    for (int k : {big, 1 - big})
      if (findInstability(mixture, T, P, ws.phase[k].x.data(), ws.phase[k].root, ws, ws.trial.data(), &tm, true)) {
        tested = k;
        break;
      }
    if (tested < 0) return true;
    if (binary) return replaceByTrial(mixture, z, T, P, ws);
    if (attempt == 3) return false;
    saveSplit(ws, ws.backup);
    ws.nPhases = 3;
    PhaseWork& third = ws.phase[2];
    std::copy(ws.trial.begin(), ws.trial.begin() + static_cast<std::ptrdiff_t>(n), third.x.begin());
    third.root = Root::Stable;
    third.beta = 0.1 * ws.phase[tested].beta;
    ws.phase[tested].beta -= third.beta;
    const SplitStatus s = convergeSplit(mixture, z, T, P, ws);
    if (s == SplitStatus::Converged && ws.nPhases == 3) return true;
    if (s != SplitStatus::Converged || ws.nPhases < 2) {
      loadSplit(ws.backup, ws);
      evaluatePhases(mixture, T, P, ws, false, false);
      return false;
    }
  }
}

bool flashTPWithin(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws, const Split* warm,
                   bool warmIsClose) {
  const bool twoLiquids = mayFormTwoLiquids(mixture);
  if (warm && warm->nPhases >= 2) {
    auto startFromWarm = [&] {
      ws.nPhases = warm->nPhases;
      for (int k = 0; k < warm->nPhases; ++k) {
        ws.phase[k].beta = warm->beta[k];
        ws.phase[k].root = Root::Stable;
        std::copy(warm->x[k].begin(), warm->x[k].end(), ws.phase[k].x.begin());
      }
    };
    // A split predicted for this state is within Newton's reach as it stands: substitution,
    // from the same start, only where its fugacities are far from equal or Newton fails.
    startFromWarm();
    bool converged = warmIsClose && polishSplit(mixture, z, T, P, ws, kWarmNewtonGap) == SplitStatus::Converged &&
                     ws.nPhases == warm->nPhases;
    if (!converged) {
      if (warmIsClose) startFromWarm();
      converged = convergeSplit(mixture, z, T, P, ws) == SplitStatus::Converged && ws.nPhases == warm->nPhases;
    }
    if (converged) {
      const bool stable = ws.nPhases != 2 || !twoLiquids || addThirdPhase(mixture, z, T, P, ws);
      if (stable && ws.nPhases >= 2) {
        pinRoots(mixture, T, P, ws);
        return true;
      }
    }
  }
  setSinglePhase(z, ws);
  double tm;
  if (!findInstability(mixture, T, P, z, Root::Stable, ws, ws.trial.data(), &tm)) {
    pinFeed(ws);
    return true;
  }
  // From the trial that showed the instability; failing that, from the stationary point it
  // leads to (the quick test stops short of it), then from a little of that beside the feed.
  SplitStatus s = SplitStatus::Failed;
  if (startFromTrial(mixture, T, P, z, ws.trial.data(), ws)) s = convergeSplit(mixture, z, T, P, ws);
  if (s != SplitStatus::Converged) {
    setSinglePhase(z, ws);
    if (!findInstability(mixture, T, P, z, Root::Stable, ws, ws.trial.data(), &tm, true)) return false;
    if (startFromTrial(mixture, T, P, z, ws.trial.data(), ws)) s = convergeSplit(mixture, z, T, P, ws);
  }
  if (s != SplitStatus::Converged) {
    startNearFeed(z, ws.trial.data(), ws);
    s = convergeSplit(mixture, z, T, P, ws);
  }
  // Next to a critical point the stationary point can lie close to a saddle of G between
  // the feed and the split: start beyond it, from phases further apart than the trial.
  for (double spread : {3.0, 9.0}) {
    if (s == SplitStatus::Converged) break;
    startSpread(z, ws.trial.data(), spread, ws);
    s = convergeSplit(mixture, z, T, P, ws);
  }
  if (s != SplitStatus::Converged || ws.nPhases < 2) return false;
  // A two-phase split left unstable would be a wrong answer: not converged.
  if (ws.nPhases == 2 && twoLiquids && !addThirdPhase(mixture, z, T, P, ws)) return false;
  pinRoots(mixture, T, P, ws);
  return true;
}

}  // namespace

bool flashTP(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws, const Split* warm,
             bool warmIsClose) {
  // A search cut short by the budget may look like an answer (a stability test that ran
  // out reads as stable): refuse whatever comes back once the budget is spent.
  return !budgetSpent(ws) && flashTPWithin(mixture, z, T, P, ws, warm, warmIsClose) && !budgetSpent(ws);
}

StartTP startTP(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws) {
  if (budgetSpent(ws) || mayFormTwoLiquids(mixture)) return StartTP::Failed;
  setSinglePhase(z, ws);
  double tm;
  if (!findInstability(mixture, T, P, z, Root::Stable, ws, ws.trial.data(), &tm)) {
    pinFeed(ws);
    // A test cut short by the budget reads as stable.
    return budgetSpent(ws) ? StartTP::Failed : StartTP::OnePhase;
  }
  if (!startFromTrial(mixture, T, P, z, ws.trial.data(), ws) || !substituteSplit(mixture, z, T, P, ws) ||
      ws.nPhases != 2 || budgetSpent(ws))
    return StartTP::Failed;
  // Each phase labelled by its stable root, as a converged split is pinned: substitution keeps
  // the heavier phase of a vapour-liquid split on the liquid root, which where the cubic has
  // one root only is the same root under the vapour's label.
  for (int k = 0; k < 2; ++k) ws.phase[k].root = mixture.stableRoot(T, P, ws.phase[k].x.data());
  return StartTP::Split;
}

}  // namespace zivare::thermo::equilibrium
