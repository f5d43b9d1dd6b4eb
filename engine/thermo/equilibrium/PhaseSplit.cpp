#include "engine/thermo/equilibrium/PhaseSplit.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/LinearSolve.h"
#include "engine/thermo/equilibrium/RachfordRice.h"
#include "engine/thermo/equilibrium/SecondLiquid.h"
#include "engine/thermo/equilibrium/ShiftedCholesky.h"

namespace zivare::thermo::equilibrium {

// Rachford-Rice's fixed-size arrays hold every phase a split can have.
static_assert(kMaxPhasesRR == kMaxPhases, "Rachford-Rice and the split must allow the same number of phases");

namespace {

constexpr double kFugacityTol = 1e-11;    // converged: max |ln f_a - ln f_b|
constexpr double kTinyAmount = 1e-13;     // a phase this small has vanished
constexpr double kGibbsRounding = 1e-14;  // changes of G below this are within its rounding

// buildHessian beside the gradient, the fugacity gaps, already in ws.grad.
std::size_t buildHessianBeside(const double* z, FlashWorkspace& ws);

// Notes that phase p was evaluated at its present fractions with the stable root recorded,
// and keeps their logarithms.
void noteEvaluation(PhaseWork& p, std::size_t n) {
  p.stableKnown = true;
  p.dLnPhidTKnown = false;
  p.zEvaluated = p.Z;
  std::copy(p.x.begin(), p.x.end(), p.xEvaluated.begin());
  for (std::size_t i = 0; i < n; ++i)
    if (p.x[i] > 0) p.lnX[i] = std::log(p.x[i]);
}

// An evaluation of phase p that worked out its Jacobian itself (`jacobian`) is noted as one
// later steps may reuse; any other leaves nothing known of p but its ln phi (dLnPhidT, even
// where evaluated, counts as not known: only fixedSplitSensitivity's is reused).
void noteFullEvaluation(PhaseWork& p, std::size_t n, bool jacobian) {
  if (jacobian) {
    p.jacFrom = nullptr;
    noteEvaluation(p, n);
  } else {
    p.stableKnown = p.dLnPhidTKnown = false;
  }
}

// Newton's evaluations: ln phi of a phase on `root` with the stable root, the mixing sums
// kept for the Jacobian, which only a step from there needs.
void evaluatePhase(const Mixture& mixture, double T, double P, PhaseWork& p, std::size_t n, Root root) {
  p.Z = mixture.lnPhiKeeping(T, P, p.x.data(), root, p.lnPhi.data(), p.kept, &p.stable);
  p.jacFrom = &mixture;
  noteEvaluation(p, n);
}

// Every phase so; pinStable: a phase on the stable root is pinned to the root it took.
void evaluateKeeping(const Mixture& mixture, double T, double P, FlashWorkspace& ws, bool pinStable) {
  for (int k = 0; k < ws.nPhases; ++k) {
    PhaseWork& p = ws.phase[k];
    evaluatePhase(mixture, T, P, p, ws.n, p.root);
    if (pinStable && p.root == Root::Stable) p.root = p.stable.root;
  }
}

// Whether phase p's ln x are those of its present fractions.
bool lnXCurrent(const PhaseWork& p) {
  return p.stableKnown && std::equal(p.x.begin(), p.x.end(), p.xEvaluated.begin());
}

// The Gibbs energy of the split (over RT, per mole of feed) less sum_i z_i ref_i, which the
// material balance keeps constant: with ref_i the ln fugacities of a phase of the split the
// terms are small, and differences of G down to about 1e-17 survive rounding -- next to a
// critical point the steps change G by less than 1e-12.
double gibbsEnergy(const FlashWorkspace& ws, const double* ref) {
  double g = 0;
  for (int k = 0; k < ws.nPhases; ++k) {
    const PhaseWork& p = ws.phase[k];
    const bool cached = lnXCurrent(p);
    double gk = 0;
    for (std::size_t i = 0; i < ws.n; ++i)
      if (p.x[i] > 0) gk += p.x[i] * ((cached ? p.lnX[i] : std::log(p.x[i])) + p.lnPhi[i] - ref[i]);
    g += p.beta * gk;
  }
  return g;
}

}  // namespace

int setFromMoles(const double* z, const double* moles, FlashWorkspace& ws) {
  const std::size_t n = ws.n;
  const int p = ws.nPhases;
  PhaseWork& ref = ws.phase[0];
  double sum0 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    double rest = z[i];
    for (int k = 1; k < p; ++k) rest -= moles[(k - 1) * n + i];
    ref.x[i] = z[i] > 0 ? std::max(rest, 0.0) : 0;
    sum0 += ref.x[i];
  }
  if (sum0 < kTinyAmount) return 0;
  ref.beta = sum0;
  for (std::size_t i = 0; i < n; ++i) ref.x[i] /= sum0;
  for (int k = 1; k < p; ++k) {
    PhaseWork& ph = ws.phase[k];
    double s = 0;
    for (std::size_t i = 0; i < n; ++i) s += moles[(k - 1) * n + i];
    if (s < kTinyAmount) return k;
    ph.beta = s;
    for (std::size_t i = 0; i < n; ++i) ph.x[i] = moles[(k - 1) * n + i] / s;
  }
  return -1;
}

namespace {

double maxFugacityGap(const double* z, const FlashWorkspace& ws, double* g) {
  const std::size_t n = ws.n;
  double worst = 0;
  const PhaseWork& ref = ws.phase[0];
  const bool refCached = lnXCurrent(ref);
  for (int k = 1; k < ws.nPhases; ++k) {
    const PhaseWork& ph = ws.phase[k];
    const bool cached = lnXCurrent(ph);
    for (std::size_t i = 0; i < n; ++i) {
      double r = 0;
      if (z[i] > 0) {
        const double lnXk = cached && ph.x[i] > 0 ? ph.lnX[i] : std::log(ph.x[i]);
        const double lnX0 = refCached && ref.x[i] > 0 ? ref.lnX[i] : std::log(ref.x[i]);
        r = lnXk + ph.lnPhi[i] - lnX0 - ref.lnPhi[i];
      }
      if (g) g[(k - 1) * n + i] = r;
      worst = std::max(worst, std::fabs(r));
    }
  }
  return worst;
}

// False when a composition has gone non-finite or negative: K values that under- or
// overflowed (far from any state the mixture can be in) leave the split meaningless.
bool compositionsUsable(const FlashWorkspace& ws) {
  for (int k = 0; k < ws.nPhases; ++k)
    for (std::size_t i = 0; i < ws.n; ++i) {
      const double x = ws.phase[k].x[i];
      if (!(x >= 0) || !std::isfinite(x)) return false;
    }
  return true;
}

bool isTrivial(const FlashWorkspace& ws) {
  const PhaseWork& p0 = ws.phase[0];
  for (int k = 1; k < ws.nPhases; ++k) {
    const PhaseWork& pk = ws.phase[k];
    const bool cached = lnXCurrent(p0) && lnXCurrent(pk);
    double d = 0;
    for (std::size_t i = 0; i < ws.n; ++i) {
      if (!(p0.x[i] > 0)) continue;
      const double r = cached && pk.x[i] > 0 ? pk.lnX[i] - p0.lnX[i] : std::log(pk.x[i] / p0.x[i]);
      d = std::max(d, std::fabs(r));
    }
    if (d < 1e-5) return true;
  }
  return false;
}

// Where G curves downward (a Hessian that had to be shifted, next to a critical point) the
// shifted step is short and G still falls beyond it: doubles the step from `saved` while G
// keeps falling and the mole numbers stay below `most` times the step, and leaves the
// split at the best one.
void stretchStep(const Mixture& mixture, const double* z, double T, double P, const double* saved, const double* step,
                 std::size_t m, double most, double& G, FlashWorkspace& ws) {
  double* moles = ws.moles.data();
  double best = 1;
  for (double lambda = 2; lambda <= most && lambda <= 1024; lambda *= 2) {
    for (std::size_t r = 0; r < m; ++r) moles[r] = saved[r] + lambda * step[r];
    if (setFromMoles(z, moles, ws) >= 0) break;
    evaluateKeeping(mixture, T, P, ws, false);
    const double Gn = gibbsEnergy(ws, ws.lnPhiSaved.data());
    if (!(Gn < G)) break;
    G = Gn;
    best = lambda;
  }
  for (std::size_t r = 0; r < m; ++r) moles[r] = saved[r] + best * step[r];
  setFromMoles(z, moles, ws);
  evaluateKeeping(mixture, T, P, ws, false);
}

// Refuses a start whose largest fugacity gap exceeds maxStartGap (Failed, no step taken).
// `evaluated`: every phase has been evaluated by evaluateKeeping, on the root it keeps.
SplitStatus newton(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws, double maxStartGap,
                   bool evaluated) {
  const std::size_t n = ws.n;
  // Phase 0's mole numbers come by difference from the feed, each with an error of about
  // 1e-16 z_i, so it must be the phase whose smallest share of the feed, beta x_i / z_i, is
  // largest: neither one with trace components (a hydrocarbon at 1e-22 in water would be
  // lost to rounding) nor one of tiny amount (an incipient phase next to a boundary).
  int ref = 0;
  double bestMin = -1;
  for (int k = 0; k < ws.nPhases; ++k) {
    double lo = 1e300;
    for (std::size_t i = 0; i < n; ++i)
      if (z[i] > 0) lo = std::min(lo, ws.phase[k].beta * ws.phase[k].x[i] / z[i]);
    if (lo > bestMin) {
      bestMin = lo;
      ref = k;
    }
  }
  if (ref != 0) std::swap(ws.phase[0], ws.phase[ref]);
  // Newton needs a smooth Gibbs energy: each phase stays on the root it has now.
  if (!evaluated) evaluateKeeping(mixture, T, P, ws, true);
  double* moles = ws.moles.data();
  double* saved = ws.K2.data();
  double* step = ws.step.data();
  for (int k = 1; k < ws.nPhases; ++k)
    for (std::size_t i = 0; i < n; ++i) moles[(k - 1) * n + i] = ws.phase[k].beta * ws.phase[k].x[i];
  double* lnF0 = ws.lnPhiSaved.data();  // the reference of G: phase 0's ln fugacities at the start
  const PhaseWork& p0 = ws.phase[0];
  for (std::size_t i = 0; i < n; ++i) lnF0[i] = p0.x[i] > 0 ? p0.lnX[i] + p0.lnPhi[i] : 0;
  double G = gibbsEnergy(ws, lnF0);
  for (int it = 0; it < 60 && !budgetSpent(ws); ++it) {
    // The gaps first (the gradient of G): at the answer the Hessian is not needed.
    const double resid = maxFugacityGap(z, ws, ws.grad.data());
    if (resid < kFugacityTol) return isTrivial(ws) ? SplitStatus::Trivial : SplitStatus::Converged;
    if (it == 0 && !(resid <= maxStartGap)) return SplitStatus::Failed;
    const std::size_t m = buildHessianBeside(z, ws);
    ++ws.iterations;
    // Next to a critical point the Hessian of G may lose its positive definiteness away
    // from the answer: the shifted step still goes downhill where the Newton step would not.
    for (std::size_t r = 0; r < m; ++r) step[r] = -ws.grad[r];
    double shift = 0;
    if (!solveShiftedPositiveDefinite(ws.hess.data(), m, step, ws.sens.data(), &shift)) return SplitStatus::Failed;
    // Keep every mole number positive, component by component; `room` is how far the step
    // could be stretched before one would reach zero.
    const int p = ws.nPhases;
    bool damped = false;
    double room = 1e300;
    for (std::size_t i = 0; i < n; ++i) {
      if (z[i] <= 0) continue;
      double t = 1, toRef = 0;
      for (int k = 1; k < p; ++k) {
        const double s = step[(k - 1) * n + i], cur = moles[(k - 1) * n + i];
        toRef += s;
        if (s < 0) room = std::min(room, cur / -s);
        if (s < 0 && cur + s <= 0) t = std::min(t, 0.9 * cur / -s);
      }
      const double ref = ws.phase[0].beta * ws.phase[0].x[i];
      if (toRef > 0) room = std::min(room, ref / toRef);
      if (toRef > 0 && ref - toRef <= 0) t = std::min(t, 0.9 * ref / toRef);
      for (int k = 1; k < p; ++k) step[(k - 1) * n + i] *= t;
      damped = damped || t < 1;
    }
    std::copy(moles, moles + m, saved);
    // Near the answer the decrease of G a step promises (the gradient along it) falls below
    // the rounding of G itself, a sum of terms of order one: G cannot judge such a step, and
    // the fugacity gaps, which the step takes to zero, judge it instead.
    double promised = 0;
    for (std::size_t r = 0; r < m; ++r) promised -= ws.grad[r] * step[r];
    const bool belowRounding = promised < kGibbsRounding;
    double lambda = 1;
    bool accepted = false;
    for (int half = 0; half < 12; ++half) {
      for (std::size_t r = 0; r < m; ++r) moles[r] = saved[r] + lambda * step[r];
      const int gone = setFromMoles(z, moles, ws);
      if (gone >= 0) {
        removePhase(ws, gone);
        return SplitStatus::PhaseLost;
      }
      evaluateKeeping(mixture, T, P, ws, false);
      const double Gn = gibbsEnergy(ws, lnF0);
      const bool lower = Gn <= G + 1e-15 * (1 + std::fabs(G));
      if (std::isfinite(Gn) && (lower || (belowRounding && maxFugacityGap(z, ws, nullptr) < resid))) {
        G = Gn;
        accepted = true;
        break;
      }
      lambda *= 0.5;
    }
    if (!accepted) return SplitStatus::Failed;
    if (shift > 0 && lambda == 1 && !damped) stretchStep(mixture, z, T, P, saved, step, m, 0.9 * room, G, ws);
  }
  return SplitStatus::Failed;
}

}  // namespace

void evaluatePhases(const Mixture& mixture, double T, double P, FlashWorkspace& ws, bool jacobian, bool dT) {
  for (int k = 0; k < ws.nPhases; ++k) {
    PhaseWork& p = ws.phase[k];
    // Evaluations with the Jacobian also note the stable root.
    p.Z = mixture.lnPhiIterate(T, P, p.x.data(), p.root, p.lnPhi.data(), dT ? p.dLnPhidT.data() : nullptr,
                               jacobian ? p.jac.data() : nullptr, nullptr, jacobian ? &p.stable : nullptr);
    noteFullEvaluation(p, ws.n, jacobian);
  }
}

void evaluatePhasesWithEnergies(const Mixture& mixture, double T, double P, FlashWorkspace& ws, bool jacobian,
                                ValueWithDerivative* H, ValueWithDerivative* S) {
  for (int k = 0; k < ws.nPhases; ++k) {
    PhaseWork& p = ws.phase[k];
    p.Z = mixture.lnPhiWithEnergies(T, P, p.x.data(), p.root, p.lnPhi.data(), p.dLnPhidT.data(),
                                    jacobian ? p.jac.data() : nullptr, p.stable, H ? &H[k] : nullptr,
                                    S ? &S[k] : nullptr);
    noteFullEvaluation(p, ws.n, jacobian);
  }
}

void removePhase(FlashWorkspace& ws, int k) {
  for (int j = k; j + 1 < ws.nPhases; ++j) std::swap(ws.phase[j], ws.phase[j + 1]);
  --ws.nPhases;
  double s = 0;
  for (int j = 0; j < ws.nPhases; ++j) s += ws.phase[j].beta;
  if (s > 0)
    for (int j = 0; j < ws.nPhases; ++j) ws.phase[j].beta /= s;
}

bool splitFromK(const double* z, FlashWorkspace& ws) {
  const std::size_t n = ws.n;
  const double* K = ws.K.data();
  if (ws.nPhases == 2) {
    double beta = ws.phase[1].beta;
    if (!rachfordRice2(z, K, n, beta, &ws.iterations)) {
      // Every K on one side of 1: the feed is all one phase or all the other.
      std::size_t i = 0;
      while (i + 1 < n && z[i] <= 0) ++i;
      ws.phase[1].beta = K[i] > 1 ? 1 : 0;
      ws.phase[0].beta = 1 - ws.phase[1].beta;
      return false;
    }
    double s0 = 0, s1 = 0;
    for (std::size_t i = 0; i < n; ++i) {
      const double x0 = z[i] / (1 + beta * (K[i] - 1));
      ws.phase[0].x[i] = x0;
      ws.phase[1].x[i] = K[i] * x0;
      s0 += x0;
      s1 += K[i] * x0;
    }
    for (std::size_t i = 0; i < n; ++i) {
      ws.phase[0].x[i] /= s0;
      ws.phase[1].x[i] /= s1;
    }
    ws.phase[0].beta = 1 - beta;
    ws.phase[1].beta = beta;
    return beta > 0 && beta < 1;
  }
  const int p = ws.nPhases;
  double beta[kMaxPhases];
  for (int k = 0; k < p; ++k) beta[k] = ws.phase[k].beta;
  if (!rachfordRiceMulti(z, K, n, p, beta, &ws.iterations)) return false;
  for (int k = 0; k < p; ++k) ws.phase[k].beta = beta[k];
  double sums[kMaxPhases] = {};
  for (std::size_t i = 0; i < n; ++i) {
    double e = beta[0];
    for (int k = 1; k < p; ++k) e += beta[k] * K[(k - 1) * n + i];
    const double x0 = z[i] / e;
    ws.phase[0].x[i] = x0;
    sums[0] += x0;
    for (int k = 1; k < p; ++k) {
      ws.phase[k].x[i] = K[(k - 1) * n + i] * x0;
      sums[k] += ws.phase[k].x[i];
    }
  }
  for (int k = 0; k < p; ++k)
    for (std::size_t i = 0; i < n; ++i) ws.phase[k].x[i] /= sums[k];
  for (int k = 0; k < p; ++k)
    if (beta[k] <= 0) return false;
  return true;
}

std::size_t buildHessian(const double* z, FlashWorkspace& ws) {
  maxFugacityGap(z, ws, ws.grad.data());
  return buildHessianBeside(z, ws);
}

namespace {

std::size_t buildHessianBeside(const double* z, FlashWorkspace& ws) {
  const std::size_t n = ws.n;
  const int p = ws.nPhases;
  const std::size_t m = n * static_cast<std::size_t>(p - 1);
  double* H = ws.hess.data();
  for (int k = 0; k < p; ++k) {
    PhaseWork& ph = ws.phase[k];
    if (!ph.jacFrom) continue;
    ph.jacFrom->compositionJacobian(ph.kept, ph.jac.data());
    ph.jacFrom = nullptr;
  }
  bool allPresent = true;
  for (std::size_t i = 0; i < n; ++i) allPresent = allPresent && z[i] > 0;
  // Block (k, l) is A_0 + [k == l] A_k with A_k = (d ln phi / d n - 1 + diag(1 / x)) / beta_k
  // of phase k; a component absent from the feed has an identity row and column.
  // Each row is filled off the diagonal in one pass (a loop the compiler vectorises), then
  // its diagonal entry and the entries of absent components are set: every entry is the
  // same expression as A's, so the matrix is the same to the bit.
  auto A = [&](const PhaseWork& ph, std::size_t i, std::size_t j) {
    double v = ph.jac[i * n + j] - 1;
    if (i == j) v += 1 / ph.x[i];
    return v / ph.beta;
  };
  const PhaseWork& p0 = ws.phase[0];
  for (int k = 1; k < p; ++k)
    for (int l = 1; l < p; ++l) {
      const PhaseWork& pk = ws.phase[k];
      for (std::size_t i = 0; i < n; ++i) {
        double* row = H + ((k - 1) * n + i) * m + (l - 1) * n;
        const double* j0 = p0.jac.data() + i * n;
        if (k == l) {
          const double* jk = pk.jac.data() + i * n;
          const double b0 = p0.beta, bk = pk.beta;
          for (std::size_t j = 0; j < n; ++j) row[j] = (j0[j] - 1) / b0 + (jk[j] - 1) / bk;
        } else {
          const double b0 = p0.beta;
          for (std::size_t j = 0; j < n; ++j) row[j] = (j0[j] - 1) / b0 + 0.0;
        }
        if (z[i] <= 0) {
          for (std::size_t j = 0; j < n; ++j) row[j] = (k == l && i == j) ? 1 : 0;
          continue;
        }
        row[i] = A(p0, i, i) + (k == l ? A(pk, i, i) : 0);
        if (allPresent) continue;
        for (std::size_t j = 0; j < n; ++j)
          if (z[j] <= 0) row[j] = 0;
      }
    }
  return m;
}

// Two phases of a mixture that cannot form two liquids: a vapour and a liquid.
bool isVapourLiquid(const Mixture& mixture, const FlashWorkspace& ws) {
  return ws.nPhases == 2 && !mayFormTwoLiquids(mixture);
}

// Vapour and liquid: the lighter phase on the vapour root, the other on the liquid root, as
// the phases of a vapour-liquid split are defined. Where the lighter phase's stable root is
// a liquid's too, the split is two liquids, and a vapour root forced on one of them would
// make it a gas: both stay on the liquid root then. Settled on the split's first evaluation:
// a phase on the stable root is evaluated there, which tells its stable root and Z without a
// mixing of its own, and is evaluated again only where the root it is given has another Z
// (the heavier phase where the vapour root of two is its stable one). keep: the evaluations
// are Newton's (evaluateKeeping's), else substitution's (evaluatePhases' without the Jacobian).
void evaluateAssigningRoots(const Mixture& mixture, double T, double P, FlashWorkspace& ws, bool keep) {
  auto evaluate = [&](PhaseWork& p, Root root, StableRoot* stable) {
    if (keep) {
      evaluatePhase(mixture, T, P, p, ws.n, root);
      if (stable) *stable = p.stable;
    } else {
      p.Z = mixture.lnPhiIterate(T, P, p.x.data(), root, p.lnPhi.data(), nullptr, nullptr, nullptr, stable);
      p.stableKnown = p.dLnPhidTKnown = false;
    }
  };
  StableRoot stable[2];
  bool evaluated[2];
  for (int k = 0; k < 2; ++k) {
    PhaseWork& p = ws.phase[k];
    evaluated[k] = p.root == Root::Stable;
    if (evaluated[k])
      evaluate(p, Root::Stable, &stable[k]);
    else
      stable[k].root = mixture.stableRoot(T, P, p.x.data(), &stable[k].Z);
  }
  const int light = stable[0].Z >= stable[1].Z ? 0 : 1, heavy = 1 - light;
  ws.phase[light].root = stable[light].root;
  ws.phase[heavy].root = Root::Liquid;
  if (ws.phase[heavy].Z != stable[heavy].zLiquid) evaluated[heavy] = false;
  for (int k = 0; k < 2; ++k)
    if (!evaluated[k]) evaluate(ws.phase[k], ws.phase[k].root, nullptr);
}

}  // namespace

SplitStatus polishSplit(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws,
                        double maxStartGap) {
  if (budgetSpent(ws) || !compositionsUsable(ws)) return SplitStatus::Failed;
  const bool evaluated = isVapourLiquid(mixture, ws);
  if (evaluated) evaluateAssigningRoots(mixture, T, P, ws, true);
  return newton(mixture, z, T, P, ws, maxStartGap, evaluated);
}

namespace {

// Successive substitution (with dominant-eigenvalue acceleration) for at most maxSS steps,
// ending early once the ln K change is below switchTol (`reached`, where given, says so):
// Converged when it ends so, a phase of a three-phase split that reached zero dropped on the
// way; the other statuses as convergeSplit's. rootsToAssign: the roots of the split are
// settled on its first evaluation (cleared once done).
SplitStatus substitute(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws, int maxSS,
                       double switchTol, bool& rootsToAssign, bool* reached) {
  const std::size_t n = ws.n;
  if (reached) *reached = false;
  int outside = 0;
  for (int it = 1; it <= maxSS; ++it) {
    if (budgetSpent(ws) || !compositionsUsable(ws)) return SplitStatus::Failed;
    ++ws.iterations;
    if (rootsToAssign)
      evaluateAssigningRoots(mixture, T, P, ws, false);
    else
      evaluatePhases(mixture, T, P, ws, false, false);
    rootsToAssign = false;
    const int p = ws.nPhases;
    const std::size_t m = n * static_cast<std::size_t>(p - 1);
    double change = 0, largest = 0;
    for (int k = 1; k < p; ++k)
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t r = (k - 1) * n + i;
        const double v = ws.phase[0].lnPhi[i] - ws.phase[k].lnPhi[i];
        ws.deltaPrev[r] = ws.delta[r];
        ws.delta[r] = it == 1 ? 1.0 : v - ws.lnK[r];
        ws.lnK[r] = v;
        if (z[i] > 0) {
          change = std::max(change, std::fabs(ws.delta[r]));
          largest = std::max(largest, std::fabs(v));
        }
      }
    if (largest < 1e-4) return SplitStatus::Trivial;
    if (it > 2 && it % 5 == 0) {
      double num = 0, den = 0;
      for (std::size_t r = 0; r < m; ++r) {
        num += ws.delta[r] * ws.delta[r];
        den += ws.deltaPrev[r] * ws.delta[r];
      }
      const double lambda = den != 0 ? num / den : 0;
      if (lambda > 0 && lambda < 0.98)
        for (std::size_t r = 0; r < m; ++r) ws.lnK[r] += ws.delta[r] * lambda / (1 - lambda);
    }
    for (std::size_t r = 0; r < m; ++r) ws.K[r] = std::exp(ws.lnK[r]);
    const bool inside = splitFromK(z, ws);
    if (!inside) {
      if (p > 2) {
        // An amount reached zero: go on without that phase.
        int gone = -1;
        for (int k = p - 1; k >= 0 && gone < 0; --k)
          if (ws.phase[k].beta <= 0) gone = k;
        if (gone < 0) return SplitStatus::Failed;
        removePhase(ws, gone);
        it = 0;
        continue;
      }
      const double b = ws.phase[1].beta;
      if (b == 0 || b == 1 || ++outside > 8) {
        // The negative flash stays outside: the phase of negative amount is not there.
        removePhase(ws, ws.phase[1].beta <= 0 ? 1 : 0);
        return SplitStatus::PhaseLost;
      }
      continue;
    }
    outside = 0;
    if (change < switchTol && it >= 2) {
      if (reached) *reached = true;
      break;
    }
  }
  return SplitStatus::Converged;
}

}  // namespace

SplitStatus convergeSplit(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws) {
  // The roots of a vapour-liquid split are settled on its first evaluation.
  bool rootsToAssign = isVapourLiquid(mixture, ws);
  for (int round = 0; round < 3; ++round) {
    // Successive substitution: more of it on later rounds, when Newton has failed.
    const int maxSS = round == 0 ? 25 : 400;
    const double switchTol = round == 0 ? 1e-2 : round == 1 ? 1e-5 : 1e-8;
    const SplitStatus ss = substitute(mixture, z, T, P, ws, maxSS, switchTol, rootsToAssign, nullptr);
    if (ss != SplitStatus::Converged) return ss;
    if (ws.nPhases < 2) return SplitStatus::PhaseLost;
    const SplitStatus s = newton(mixture, z, T, P, ws, 1e300, false);
    if (s == SplitStatus::PhaseLost && ws.nPhases >= 2) continue;
    if (s != SplitStatus::Failed) return s;
  }
  return SplitStatus::Failed;
}

bool substituteSplit(const Mixture& mixture, const double* z, double T, double P, FlashWorkspace& ws) {
  bool rootsToAssign = isVapourLiquid(mixture, ws), reached = false;
  return substitute(mixture, z, T, P, ws, 25, 1e-2, rootsToAssign, &reached) == SplitStatus::Converged && reached &&
         ws.nPhases >= 2;
}

}  // namespace zivare::thermo::equilibrium
