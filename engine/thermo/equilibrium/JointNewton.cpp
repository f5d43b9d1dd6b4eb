#include "engine/thermo/equilibrium/JointNewton.h"

#include <algorithm>
#include <cmath>

#include "engine/thermo/equilibrium/LinearSolve.h"
#include "engine/thermo/equilibrium/PhaseSplit.h"

namespace zivare::thermo::equilibrium {

namespace {

constexpr double kGapTol = 1e-11;  // the T-P flash's: max |ln f_a - ln f_b|
constexpr int kMaxSteps = 8;

// What moving a mole of component i from phase 0 to phase k adds to the split's H and S, from
// the gap g and its T derivative gT of that component between the two phases: the partial
// molar H_i is H_i(ideal gas) - R T^2 d ln phi_i / dT in every phase, and S_i is
// S_i(ideal gas) - R (ln x_i + ln phi_i) - R T d ln phi_i / dT.
double enthalpyAlongMoles(double T, double gT) { return -kGasConstant * T * T * gT; }
double entropyAlongMoles(double T, double g, double gT) { return -kGasConstant * (g + T * gT); }

// The fugacity gaps of phases 1.. against phase 0 into ws.grad, from ln phi as the last
// evaluation of every phase left it. Returns the largest gap.
double fugacityGaps(const double* z, FlashWorkspace& ws) {
  const std::size_t n = ws.n;
  const PhaseWork& ref = ws.phase[0];
  double worst = 0;
  for (int k = 1; k < ws.nPhases; ++k) {
    const PhaseWork& ph = ws.phase[k];
    for (std::size_t i = 0; i < n; ++i) {
      double& g = ws.grad[(k - 1) * n + i];
      g = z[i] > 0 ? std::log(ph.x[i] / ref.x[i]) + ph.lnPhi[i] - ref.lnPhi[i] : 0;
      worst = std::max(worst, std::fabs(g));
    }
  }
  return worst;
}

// The split's H and S with their derivatives along the mole numbers of phases 1.. (moved from
// phase 0) and along T at fixed mole numbers.
struct Totals {
  double H = 0, S = 0, HT = 0, ST = 0;
};

// The residual of the searched value and its derivatives: hN along the mole numbers of
// phases 1.., hT along T at fixed mole numbers; gT (the gaps' T derivative) is written
// beside, and for H or S searched the split's H and S into `totals`.
double residualAndSlopes(const double* z, const JointTarget& t, double T, FlashWorkspace& ws,
                         const ValueWithDerivative* Hk, const ValueWithDerivative* Sk, double* hN, double* gT,
                         double* hT, Totals& totals) {
  const std::size_t n = ws.n;
  const int p = ws.nPhases;
  const double* g = ws.grad.data();
  double value = 0;
  totals = Totals{};
  if (t.kind == SearchedValue::VapourFraction) {
    value = ws.phase[t.vapour].beta;
    *hT = 0;
  } else {
    for (int k = 0; k < p; ++k) {
      const double beta = ws.phase[k].beta;
      totals.H += beta * Hk[k].value;
      totals.S += beta * Sk[k].value;
      totals.HT += beta * Hk[k].dT;
      totals.ST += beta * Sk[k].dT;
    }
    const bool enthalpy = t.kind == SearchedValue::Enthalpy;
    value = enthalpy ? totals.H : totals.S;
    *hT = enthalpy ? totals.HT : totals.ST;
  }
  for (int k = 1; k < p; ++k)
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t r = (k - 1) * n + i;
      if (z[i] <= 0) {
        gT[r] = hN[r] = 0;
        continue;
      }
      gT[r] = ws.phase[k].dLnPhidT[i] - ws.phase[0].dLnPhidT[i];
      switch (t.kind) {
        case SearchedValue::Enthalpy: hN[r] = enthalpyAlongMoles(T, gT[r]); break;
        case SearchedValue::Entropy: hN[r] = entropyAlongMoles(T, g[r], gT[r]); break;
        case SearchedValue::VapourFraction: hN[r] = t.vapour == 0 ? -1 : k == t.vapour ? 1 : 0; break;
      }
    }
  return value - t.target;
}

// Newton's two solves with the LU factors in ws.hess: the step of the mole numbers at fixed
// T, a = -H^-1 g (the gaps in ws.grad), and their slope along T with the phases
// re-equilibrating, b = -H^-1 gT. Returns in hNa and hNb the searched value's change along
// each.
void solveStepAndSlope(FlashWorkspace& ws, std::size_t m, const double* hN, const double* gT, double* a, double* b,
                       double& hNa, double& hNb) {
  for (std::size_t r = 0; r < m; ++r) {
    a[r] = -ws.grad[r];
    b[r] = -gT[r];
  }
  luSolve(ws.hess.data(), m, ws.pivots.data(), a);
  luSolve(ws.hess.data(), m, ws.pivots.data(), b);
  hNa = hNb = 0;
  for (std::size_t r = 0; r < m; ++r) {
    hNa += hN[r] * a[r];
    hNb += hN[r] * b[r];
  }
}

}  // namespace

bool convergeJointly(const Mixture& mixture, const double* z, const JointTarget& target, double Tlo, double Thi,
                     double Tstart, FlashWorkspace& ws, JointOutcome& out) {
  const std::size_t n = ws.n;
  const int p = ws.nPhases;
  if (p < 2) return false;
  const std::size_t m = n * static_cast<std::size_t>(p - 1);
  double* moles = ws.moles.data();
  double* a = ws.step.data();  // the step at fixed T
  double* b = ws.sens.data();  // d(mole numbers)/dT, the phases re-equilibrating
  double* hN = ws.K2.data();
  double* gT = ws.lnK.data();
  double T = Tstart;
  for (int k = 1; k < p; ++k)
    for (std::size_t i = 0; i < n; ++i) moles[(k - 1) * n + i] = z[i] > 0 ? ws.phase[k].beta * ws.phase[k].x[i] : 0;
  double prevMeasure = HUGE_VAL, prevGap = HUGE_VAL;
  int shortened = 0;
  bool factored = false;  // ws.hess holds the LU factors of the last full evaluation's Hessian
  for (int step = 0; step < kMaxSteps && !budgetSpent(ws); ++step) {
    ++ws.iterations;
    // After a step from gaps below 1e-6 Newton's method is at the answer within rounding: the
    // evaluation that confirms it needs no composition Jacobian, and the last step is taken
    // with the factors of the one before, which it changes far below what it corrects.
    const bool confirming = factored && prevGap < 1e-6;
    // Each phase's H and S from the same evaluation as its ln phi (a vapour fraction needs
    // neither).
    ValueWithDerivative Hk[kMaxPhases], Sk[kMaxPhases];
    const bool energies = target.kind != SearchedValue::VapourFraction;
    evaluatePhasesWithEnergies(mixture, T, target.P, ws, !confirming, energies ? Hk : nullptr, energies ? Sk : nullptr);
    double gap;
    if (confirming) {
      gap = fugacityGaps(z, ws);
    } else {
      buildHessian(z, ws);  // the gaps into ws.grad, their Jacobian into ws.hess
      gap = 0;
      for (std::size_t r = 0; r < m; ++r)
        if (z[r % n] > 0) gap = std::max(gap, std::fabs(ws.grad[r]));
    }
    double hT;
    Totals totals;
    const double h = residualAndSlopes(z, target, T, ws, Hk, Sk, hN, gT, &hT, totals);
    if (!std::isfinite(gap) || !std::isfinite(h)) return false;
    const bool converged = gap < kGapTol && std::fabs(h) <= target.ftol;
    if (confirming && !converged) {
      // Not there after all: the full evaluation at the same point.
      factored = false;
      --step;
      continue;
    }
    // Each step must bring the residuals nearer their tolerances, but for the first, which
    // moves T most and may open the gaps at the new T while it closes the searched value's.
    const double measure = std::max(gap / kGapTol, std::fabs(h) / target.ftol);
    if (!converged && !(measure < prevMeasure) && step > 1) return false;
    prevMeasure = measure;
    prevGap = gap;
    if (!confirming) {
      if (!luFactor(ws.hess.data(), m, ws.pivots.data())) return false;
      factored = true;
    }
    double hNa, hNb;
    solveStepAndSlope(ws, m, hN, gT, a, b, hNa, hNb);
    // The searched value's total derivative along T, the phases re-equilibrating: positive
    // for H, S and the vapour fraction alike.
    const double slope = hT + hNb;
    if (!(slope > 0)) return false;
    double dT = -(h + hNa) / slope;
    if (!(std::fabs(dT) <= 0.05 * T)) return false;
    if (converged) {
      // Each phase on its stable root, as the T-P flash leaves it; then the last step.
      for (int k = 0; k < p; ++k) {
        const PhaseWork& ph = ws.phase[k];
        if (ph.stable.root != ph.root || ph.stable.Z != ph.Z) return false;
      }
      out.T = T;
      out.residual = h;
      out.H = totals.H;
      out.S = totals.S;
      out.hsKnown = target.kind != SearchedValue::VapourFraction;
    }
    // A step past the domain's edge stops at it; a state held there that still wants to go
    // on is the search's to report.
    const double Tn = std::clamp(T + dT, Tlo, Thi);
    if (Tn != T + dT) {
      if (converged) return true;  // an answer at the edge: the last step is not taken
      if (Tn == T) return false;
      dT = Tn - T;
    }
    // No mole number, phase 0's included, may fall to half of what it is: a longer step is
    // shortened to that, once (where it is not the last).
    double lambda = 1;
    for (std::size_t i = 0; i < n; ++i) {
      if (z[i] <= 0) continue;
      double rest = z[i], restMoved = z[i];
      for (int k = 1; k < p; ++k) {
        const std::size_t r = (k - 1) * n + i;
        const double move = a[r] + b[r] * dT;
        if (!(moles[r] + move > 0.5 * moles[r])) lambda = std::min(lambda, 0.5 * moles[r] / -move);
        rest -= moles[r];
        restMoved -= moles[r] + move;
      }
      if (!(restMoved > 0.5 * rest)) lambda = std::min(lambda, 0.5 * rest / (rest - restMoved));
    }
    if (!(lambda > 0)) return false;
    if (lambda < 1 && (converged || ++shortened > 1)) return false;
    for (std::size_t r = 0; r < m; ++r) moles[r] += lambda * (a[r] + b[r] * dT);
    T += lambda * dT;
    if (setFromMoles(z, moles, ws) >= 0) return false;
    if (converged) {
      // H and S of the state moved to, to first order in a step of second order.
      for (std::size_t r = 0; r < m; ++r) {
        if (z[r % n] <= 0) continue;
        const double dn = a[r] + b[r] * dT;
        out.H += enthalpyAlongMoles(out.T, gT[r]) * dn;
        out.S += entropyAlongMoles(out.T, ws.grad[r], gT[r]) * dn;
      }
      out.H += totals.HT * dT;
      out.S += totals.ST * dT;
      out.T = T;
      return true;
    }
  }
  return false;
}

bool stepAndSlope(const Mixture& mixture, const double* z, const JointTarget& target, double T, FlashWorkspace& ws,
                  double* slope, double& residual, double& dResidual) {
  const std::size_t n = ws.n;
  const int p = ws.nPhases;
  if (p < 2 || budgetSpent(ws)) return false;
  ++ws.iterations;
  const std::size_t m = n * static_cast<std::size_t>(p - 1);
  double* a = ws.step.data();
  double* hN = ws.K2.data();
  double* gT = ws.lnK.data();
  ValueWithDerivative Hk[kMaxPhases], Sk[kMaxPhases];
  const bool energies = target.kind != SearchedValue::VapourFraction;
  evaluatePhasesWithEnergies(mixture, T, target.P, ws, true, energies ? Hk : nullptr, energies ? Sk : nullptr);
  buildHessian(z, ws);
  double hT;
  Totals totals;
  const double h = residualAndSlopes(z, target, T, ws, Hk, Sk, hN, gT, &hT, totals);
  for (std::size_t r = 0; r < m; ++r)
    if (!std::isfinite(ws.grad[r])) return false;
  if (!std::isfinite(h) || !luFactor(ws.hess.data(), m, ws.pivots.data())) return false;
  double hNa, hNb;
  solveStepAndSlope(ws, m, hN, gT, a, slope, hNa, hNb);
  dResidual = hT + hNb;
  residual = h + hNa;
  if (!(dResidual > 0) || !std::isfinite(residual)) return false;
  // The step, where it keeps every mole number, phase 0's included, above half its value.
  double* moles = ws.moles.data();
  for (std::size_t i = 0; i < n; ++i) {
    double rest = z[i], moved = 0;
    for (int k = 1; k < p; ++k) {
      const std::size_t r = (k - 1) * n + i;
      moles[r] = z[i] > 0 ? ws.phase[k].beta * ws.phase[k].x[i] : 0;
      if (z[i] > 0 && !(a[r] > -0.5 * moles[r])) return false;
      rest -= moles[r];
      moved += z[i] > 0 ? a[r] : 0;
    }
    if (z[i] > 0 && !(moved < 0.5 * rest)) return false;
    for (int k = 1; k < p; ++k) moles[(k - 1) * n + i] += z[i] > 0 ? a[(k - 1) * n + i] : 0;
  }
  return setFromMoles(z, moles, ws) < 0;
}

bool moveSplitAlongT(const double* z, const double* slope, double dT, FlashWorkspace& ws) {
  const std::size_t n = ws.n, m = n * static_cast<std::size_t>(ws.nPhases - 1);
  double* moles = ws.moles.data();
  for (int k = 1; k < ws.nPhases; ++k)
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t r = (k - 1) * n + i;
      const double now = ws.phase[k].beta * ws.phase[k].x[i];
      moles[r] = z[i] > 0 ? now + slope[r] * dT : 0;
      if (z[i] > 0 && !(moles[r] > 0.5 * now)) return false;
    }
  for (std::size_t i = 0; i < n; ++i) {
    double rest = z[i];
    for (std::size_t r = i; r < m; r += n) rest -= moles[r];
    if (z[i] > 0 && !(rest > 0.5 * ws.phase[0].beta * ws.phase[0].x[i])) return false;
  }
  return setFromMoles(z, moles, ws) < 0;
}

}  // namespace zivare::thermo::equilibrium
