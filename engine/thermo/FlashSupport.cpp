// Small pieces the flash solvers share: buffers, Wilson K values, overall values.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/thermo/FlashDetail.h"

namespace zivare::thermo::flash_detail {

namespace {
// Water's CAS number 7732-18-5 without its hyphens, the form casInt holds.
constexpr long kWaterCas = 7732185;
}

Workspace::Workspace(std::size_t size) : n(size) {
  for (auto& p : phase) p.resize(n);
  // Room for two sets of n values, since a third phase keeps its K values at K[n + i], plus two
  // further unknowns. For n = 3, m is 8 and hess holds 64.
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

// T and P must be above zero. At T = tc and P = pc both terms vanish and K is 1.
void wilsonLnK(const Mixture& mixture, double T, double P, double* lnK) {
  for (std::size_t i = 0; i < mixture.size(); ++i) {
    const Component& c = mixture.component(i);
    lnK[i] = std::log(c.pc / P) + 5.373 * (1 + c.omega) * (1 - c.tc / T);
  }
}

// Bisects on ln T or ln P, whichever is unknown, and returns that T or P. lnK is left at the last
// midpoint tried. With no root in the range the result runs to one of its ends.
double wilsonVapourFraction(const Mixture& mixture, const double* z, double beta, bool tUnknown, double fixed,
                            double* lnK) {
  double lo = tUnknown ? std::log(20.0) : std::log(1e-3), hi = tUnknown ? std::log(5000.0) : std::log(1e10);
  // The widest range, about 30 in ln P, halved 80 times is far below rounding.
  for (int it = 0; it < 80; ++it) {
    const double mid = 0.5 * (lo + hi);
    wilsonLnK(mixture, tUnknown ? std::exp(mid) : fixed, tUnknown ? fixed : std::exp(mid), lnK);
    // The Rachford-Rice sum: rises with T, falls with P.
    double s = 0;
    for (std::size_t i = 0; i < mixture.size(); ++i) {
      const double k = std::exp(lnK[i]);
      // For z summing to 1, beta = 0 makes this sum z K - 1, the bubble point condition, and beta
      // = 1 makes it 1 - sum z / K, the dew point condition.
      s += z[i] * (k - 1) / (1 + beta * (k - 1));
    }
    ((tUnknown ? s : -s) > 0 ? hi : lo) = mid;
  }
  return std::exp(0.5 * (lo + hi));
}

int waterIndex(const Mixture& mixture) {
  for (std::size_t i = 0; i < mixture.size(); ++i)
    if (mixture.component(i).casInt == kWaterCas) return static_cast<int>(i);
  return -1;
}

// Goes by the component list alone, so water at zero fraction counts too.
bool mayFormTwoLiquids(const Mixture& mixture) { return waterIndex(mixture) >= 0; }

// Amounts must sum to 1 for values per mole of feed: 0.25 at 8000 and 0.75 at -30000 J/mol give
// -20500.
void overallHS(const Mixture& mixture, double T, double P, const Workspace& ws, double* H, double* S) {
  double h = 0, s = 0;
  for (int k = 0; k < ws.nPhases; ++k) {
    ValueWithDerivative hk, sk;
    mixture.enthalpyEntropy(T, P, ws.phase[k].x.data(), ws.phase[k].root, &hk, &sk);
    h += ws.phase[k].beta * hk.value;
    s += ws.phase[k].beta * sk.value;
  }
  *H = h;
  *S = s;
}

void saveSplit(const Workspace& ws, Split& split) {
  split.nPhases = ws.nPhases;
  for (int k = 0; k < kMaxPhases; ++k) {
    split.beta[k] = ws.phase[k].beta;
    split.root[k] = ws.phase[k].root;
    split.x[k] = ws.phase[k].x;
  }
}

// ln phi and Z are not part of a Split, so the phases must be evaluated again before either is
// used.
void loadSplit(const Split& split, Workspace& ws) {
  ws.nPhases = split.nPhases;
  for (int k = 0; k < kMaxPhases; ++k) {
    ws.phase[k].beta = split.beta[k];
    ws.phase[k].root = split.root[k];
    std::copy(split.x[k].begin(), split.x[k].end(), ws.phase[k].x.begin());
  }
}

// The largest gap in ln(x phi) between phase 0 and the others; a single phase gives 0. With equal
// ln phi, fractions 0.5 and 0.25 give ln 2, about 0.693.
double fugacityResidual(const Workspace& ws) {
  double worst = 0;
  for (int k = 1; k < ws.nPhases; ++k)
    for (std::size_t i = 0; i < ws.n; ++i) {
      const auto& a = ws.phase[0];
      const auto& b = ws.phase[k];
      // A component absent from either phase has no finite logarithm to compare.
      if (a.x[i] <= 0 || b.x[i] <= 0) continue;
      const double r = std::log(a.x[i]) + a.lnPhi[i] - std::log(b.x[i]) - b.lnPhi[i];
      worst = std::max(worst, std::fabs(r));
    }
  return worst;
}

std::string formatValue(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

}  // namespace zivare::thermo::flash_detail
