// Flashes with T or P unknown around the T-P flash: P-H, P-S and P-VF on T, T-H and
// T-VF on P. Each step is Newton's on the equilibrium total derivative, so the loop
// converges quadratically inside a phase region and stays bracketed across boundaries.
#include "engine/thermo/equilibrium/SpecifiedFlash.h"

#include <algorithm>
#include <cmath>

#include "engine/thermo/equilibrium/FlashTP.h"
#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/JointNewton.h"
#include "engine/thermo/equilibrium/MonotoneRoot.h"
#include "engine/thermo/equilibrium/PhaseLabels.h"
#include "engine/thermo/equilibrium/RachfordRice.h"
#include "engine/thermo/equilibrium/SecondLiquid.h"
#include "engine/thermo/equilibrium/Sensitivity.h"
#include "engine/thermo/equilibrium/SplitProperties.h"
#include "engine/thermo/equilibrium/Stability.h"
#include "engine/thermo/model/Domain.h"
#include "engine/thermo/model/InputChecks.h"

namespace zivare::thermo::equilibrium {

namespace {

double toleranceFor(SearchedValue kind, double target, double T) {
  switch (kind) {
    case SearchedValue::Enthalpy: return 1e-10 * (std::fabs(target) + kGasConstant * T);
    case SearchedValue::Entropy: return 1e-10 * (std::fabs(target) + kGasConstant);
    case SearchedValue::VapourFraction: break;
  }
  return 1e-12;
}

const char* symbolOf(SearchedValue kind) {
  return kind == SearchedValue::Enthalpy ? "H" : kind == SearchedValue::Entropy ? "S" : "VF";
}

const char* unitOf(SearchedValue kind) {
  return kind == SearchedValue::Enthalpy ? " J/mol" : kind == SearchedValue::Entropy ? " J/(mol K)" : "";
}

// The target lies beyond the value at the domain's edge `edge`, where it is target + f.
[[noreturn]] void beyondEdge(SearchedValue kind, double target, bool tUnknown, double fixed, double edge, double f,
                             bool upperEdge) {
  const std::string spec = symbolOf(kind), unit = unitOf(kind);
  const std::string fixedText = tUnknown ? "P=" + formatNumber(fixed) + " Pa" : "T=" + formatNumber(fixed) + " K";
  const std::string edgeText = tUnknown ? "temperature, " + formatNumber(edge) + " K"
                                        : "pressure, " + formatNumber(edge) + " Pa";
  throw ThermoError(ThermoError::Kind::OutsideDomain,
                    std::string(tUnknown ? "P-" : "T-") + spec + " flash at " + fixedText + ": " + spec + "=" +
                        formatNumber(target) + unit + " lies " + (f < 0 ? "above" : "below") +
                        " what the model's domain reaches, " + spec + "=" + formatNumber(target + f) + unit +
                        " at its " + (upperEdge ? "highest " : "lowest ") + edgeText);
}

// The split of `from`, converged at T0, predicted for T1 from the slope of its mole numbers
// along T (phases 1..; phase 0 takes the rest of the feed), into `to`: the ln K of each
// phase against phase 0 carried on linearly in 1/T, as vapour pressures go, and the amounts
// from Rachford-Rice. Mole numbers carried on themselves would go negative where an
// amount changes by a large factor (a liquid condensing from a few per cent); K values
// change little and smoothly. `K` is scratch of (phases - 1) x n. False where the K values
// give no split of all the phases.
bool predictSplit(const double* z, const Split& from, const double* slope, double T0, double T1, std::size_t n,
                  double* K, Split& to) {
  const int p = from.nPhases;
  to.nPhases = p;
  to.root = from.root;
  // d ln x_ki / dT = s_ki / n_ki - S_k / beta_k, with S_k the sum of phase k's slopes; phase
  // 0's slopes are the others' with the sign changed.
  double S[kMaxPhases] = {};
  for (int k = 1; k < p; ++k)
    for (std::size_t i = 0; i < n; ++i) S[k] += slope[(k - 1) * n + i];
  for (int k = 1; k < p; ++k) S[0] -= S[k];
  const double scale = (T1 - T0) * T0 / T1;  // d ln K / dT times the step in 1/T, over -T0^2
  double beta[kMaxPhases];
  for (int k = 0; k < p; ++k) beta[k] = std::clamp(from.beta[k] + S[k] * (T1 - T0), 1e-3 * from.beta[k], 1.0);
  for (std::size_t i = 0; i < n; ++i) {
    if (!(z[i] > 0)) {
      for (int k = 1; k < p; ++k) K[(k - 1) * n + i] = 1;
      continue;
    }
    double s0 = 0;
    for (int k = 1; k < p; ++k) s0 -= slope[(k - 1) * n + i];
    const double dLnX0 = s0 / (from.beta[0] * from.x[0][i]) - S[0] / from.beta[0];
    for (int k = 1; k < p; ++k) {
      const double dLnXk = slope[(k - 1) * n + i] / (from.beta[k] * from.x[k][i]) - S[k] / from.beta[k];
      K[(k - 1) * n + i] = from.x[k][i] / from.x[0][i] * std::exp((dLnXk - dLnX0) * scale);
    }
  }
  if (p == 2) {
    double b = beta[1] / (beta[0] + beta[1]);
    if (!rachfordRice2(z, K, n, b) || !(b > 0 && b < 1)) return false;
    beta[0] = 1 - b;
    beta[1] = b;
  } else if (!rachfordRiceMulti(z, K, n, p, beta)) {
    return false;
  }
  double sums[kMaxPhases] = {};
  for (std::size_t i = 0; i < n; ++i) {
    double e = beta[0];
    for (int k = 1; k < p; ++k) e += beta[k] * K[(k - 1) * n + i];
    const double x0 = z[i] > 0 ? z[i] / e : 0;
    to.x[0][i] = x0;
    sums[0] += x0;
    for (int k = 1; k < p; ++k) {
      to.x[k][i] = K[(k - 1) * n + i] * x0;
      sums[k] += to.x[k][i];
    }
  }
  for (int k = 0; k < p; ++k) {
    if (!(beta[k] > 0) || !(sums[k] > 0) || !std::isfinite(sums[k])) return false;
    to.beta[k] = beta[k];
    for (std::size_t i = 0; i < n; ++i) to.x[k][i] /= sums[k];
  }
  return true;
}

// The last Newton step along T of a search whose residual F at (T, P) is within its
// tolerance already, taken without another T-P flash: second order in F, it leaves an answer
// that does not depend on the steps before it. The split in ws, converged at T (vapour phase
// v for a vapour fraction), moves along its own slope; `sens` is its fixed-split part. A step
// that would leave the domain [Tmin, Tmax] is not taken.
// H and S of the state reached are those of `sens` carried along the step.
double settledTemperature(const Mixture& mixture, const double* z, SearchedValue kind, double T, double P, double F,
                          int v, double Tmin, double Tmax, Sensitivity& sens, FlashWorkspace& ws) {
  if (ws.nPhases >= 2) addReequilibration(mixture, z, T, P, ws, true, sens);
  const double slope = kind == SearchedValue::VapourFraction ? (v >= 0 ? sens.dBeta[v] : 0)
                       : kind == SearchedValue::Enthalpy     ? sens.dH
                                                             : sens.dS;
  // A singular re-equilibration leaves no slope of the amounts (dBeta zero).
  if (!(slope > 0) || (ws.nPhases >= 2 && sens.dBeta[1] == 0)) return T;
  const double dT = -F / slope;
  if (!(std::fabs(dT) <= 1e-6 * T) || !(T + dT >= Tmin && T + dT <= Tmax)) return T;
  if (ws.nPhases >= 2 && !moveSplitAlongT(z, ws.sens.data(), dT, ws)) return T;
  sens.H += sens.dH * dT;
  sens.S += sens.dS * dT;
  return T + dT;
}

}  // namespace

void requireInDomain(const Mixture& mixture, const double* z, FlashSpec a, FlashSpec b) {
  for (const FlashSpec& s : {a, b}) {
    if (s.type == SpecType::Temperature) checkTemperatureInDomain(mixture, z, s.value);
    if (s.type == SpecType::Pressure) checkPressureInDomain(s.value);
  }
}

SearchOutcome searchState(const Mixture& mixture, const double* z, SearchedValue kind, double target, bool tUnknown,
                          double fixed, double guess, FlashWorkspace& ws) {
  const double ftol = toleranceFor(kind, target, tUnknown ? guess : fixed);
  Split& warm = ws.backup2;
  bool haveWarm = false, lastWarm = false, coldOnly = false, slopeKnown = false, coldStepFailed = false;
  // A search along T starts each split from the one the last split's slope predicts (of
  // second order in the step, where the last split itself is of first), close enough for
  // Newton's method alone.
  const bool predicting = tUnknown;
  double Tlast = 0, Plast = 0, xOfSlope = 0;
  bool hsKnown = false;
  double Hlast = 0, Slast = 0;
  // From a predicted split the last steps solve the split and T together (no T-P split is
  // converged at every T on the way): where no second liquid is looked for, the answer's
  // split is tested once at the end anyway.
  const bool joint = tUnknown && !mayFormTwoLiquids(mixture);
  int vapourOfWarm = -1;
  // The range of x over which a vapour fraction searched has been seen split.
  bool splitSeen = false;
  double xSplitLo = 0, xSplitHi = 0;
  // The range searched is the model's domain for this feed.
  const TemperatureDomain domain = temperatureDomain(mixture, z);
  const double xMin = tUnknown ? domain.Tmin : kMinPressure, xMax = tUnknown ? domain.Tmax : kMaxPressure;
  // The state a joint solve reached, as this evaluation's: its residual was within tolerance.
  auto takeJoint = [&](const JointOutcome& j, double P, double& F, double& dF) {
    Tlast = j.T;
    Plast = P;
    hsKnown = j.hsKnown;
    Hlast = j.H;
    Slast = j.S;
    F = j.residual;
    dF = 0;
  };
  auto eval = [&](double x, double& F, double& dF) {
    const double T = tUnknown ? x : fixed, P = tUnknown ? fixed : x;
    hsKnown = false;  // of the answer, should this evaluation end the search
    lastWarm = haveWarm && !coldOnly;
    const Split* start = lastWarm ? &warm : nullptr;
    if (predicting && lastWarm && slopeKnown &&
        predictSplit(z, warm, ws.warmSlope.data(), xOfSlope, x, ws.n, ws.K.data(), ws.predicted)) {
      start = &ws.predicted;
      if (joint && ws.predicted.nPhases == 2 && (kind != SearchedValue::VapourFraction || vapourOfWarm >= 0)) {
        loadSplit(ws.predicted, ws);
        JointOutcome j;
        if (convergeJointly(mixture, z, {kind, target, ftol, P, vapourOfWarm}, xMin, xMax, x, ws, j)) {
          takeJoint(j, P, F, dF);
          return true;
        }
      }
    }
    // A cold evaluation of a search by H or S: the feed's split at this T brought only within
    // Newton's reach, then one Newton step of it taken, with the slope along T the next split
    // is predicted from, from one evaluation, instead of converged at this T and its slope
    // worked out after. Tried until it fails once; where it fails the split reached is
    // converged at this T instead, and tested at the end as a predicted one is.
    bool flashed = false;
    if (joint && start == nullptr && !coldOnly && !coldStepFailed && kind != SearchedValue::VapourFraction) {
      const StartTP s = startTP(mixture, z, T, P, ws);
      if (s == StartTP::Split) {
        saveSplit(ws, ws.predicted);
        double Fs, dFs;
        // Not the answer unless converged: a residual this close to its tolerance is left to
        // the converged split.
        if (stepAndSlope(mixture, z, {kind, target, ftol, P, -1}, T, ws, ws.warmSlope.data(), Fs, dFs) &&
            std::fabs(Fs) > 1e3 * ftol) {
          Tlast = T;
          Plast = P;
          haveWarm = true;
          saveSplit(ws, warm);
          slopeKnown = true;
          xOfSlope = x;
          vapourOfWarm = -1;
          F = Fs;
          dF = dFs;
          return true;
        }
        coldStepFailed = true;
        start = &ws.predicted;
        lastWarm = true;
      }
      flashed = s == StartTP::OnePhase;
    }
    if (!flashed && !flashTP(mixture, z, T, P, ws, start, start == &ws.predicted)) return false;
    Tlast = T;
    Plast = P;
    haveWarm = ws.nPhases >= 2;
    slopeKnown = false;
    if (haveWarm) saveSplit(ws, warm);
    Sensitivity sens = fixedSplitSensitivity(mixture, T, P, ws, tUnknown);
    const int v = kind == SearchedValue::VapourFraction ? vapourIndex(mixture, T, P, ws) : -1;
    vapourOfWarm = v;
    if (kind == SearchedValue::VapourFraction) {
      F = (v >= 0 ? ws.phase[v].beta : 0) - target;
      if (ws.nPhases >= 2) {
        xSplitLo = splitSeen ? std::min(xSplitLo, x) : x;
        xSplitHi = splitSeen ? std::max(xSplitHi, x) : x;
        splitSeen = true;
      } else if (splitSeen && (x > xSplitHi || x < xSplitLo)) {
        // One phase beyond the splits seen is past the region's boundary on that side: all
        // vapour above in T or below in P, all liquid the other way, whatever its label (next
        // to a critical point the fluid past a bubble point can read as a vapour).
        F = ((x > xSplitHi) == tUnknown ? 1.0 : 0.0) - target;
      }
    } else {
      F = (kind == SearchedValue::Enthalpy ? sens.H : sens.S) - target;
    }
    // An answer within tolerance ends the search: its slope would not be used, but for the
    // search along T one last step, which the answer is then settled by.
    dF = 0;
    if (std::fabs(F) <= ftol) {
      if (tUnknown) Tlast = settledTemperature(mixture, z, kind, T, P, F, v, xMin, xMax, sens, ws);
      hsKnown = true;
      Hlast = sens.H;
      Slast = sens.S;
      return true;
    }
    addReequilibration(mixture, z, T, P, ws, tUnknown, sens);
    if (predicting && haveWarm && sens.dBeta[1] != 0) {
      // What the re-equilibration solved for (it leaves dBeta zero where its system was
      // singular): d(mole numbers)/dT of phases 1.. of the split kept.
      const std::size_t m = ws.n * static_cast<std::size_t>(ws.nPhases - 1);
      std::copy(ws.sens.begin(), ws.sens.begin() + static_cast<std::ptrdiff_t>(m), ws.warmSlope.begin());
      xOfSlope = x;
      slopeKnown = true;
    }
    if (kind == SearchedValue::VapourFraction)
      dF = v >= 0 ? sens.dBeta[v] : 0;
    else
      dF = kind == SearchedValue::Enthalpy ? sens.dH : sens.dS;
    return true;
  };
  // H, S rise with T; the vapour fraction rises with T and falls with P; H falls with P
  // on the low-pressure branch, the one the engine answers.
  const bool increasing = tUnknown;
  ScalarOutcome r = solveMonotone(eval, guess, increasing, ftol, tUnknown ? 1.3 : 2.0, 80, xMin, xMax);
  // A split started from the last one can converge to one that is not the equilibrium (a
  // second liquid that a flash from scratch would not keep). Where water is present the
  // flash tests each split for a third phase anyway; elsewhere the answer's split is tested
  // once, and an unstable answer is searched again from scratch at every step.
  if (r.converged && !r.innerFailed && lastWarm && ws.nPhases == 2 && !mayFormTwoLiquids(mixture)) {
    // At equilibrium both phases share one tangent plane: testing one of them is testing the
    // split; the smaller converges its trials fastest here.
    const int small = ws.phase[0].beta >= ws.phase[1].beta ? 1 : 0;
    double tm;
    if (findInstabilityBeside(mixture, Tlast, Plast, ws.phase[small].x.data(), ws.phase[small].root,
                              ws.phase[1 - small].x.data(), ws, ws.trial.data(), &tm)) {
      coldOnly = true;
      r = solveMonotone(eval, r.x, increasing, ftol, tUnknown ? 1.3 : 2.0, 80, xMin, xMax);
    }
  }
  SearchOutcome out;
  if (r.heldAtEdge) {
    if (kind != SearchedValue::VapourFraction || splitSeen)
      beyondEdge(kind, target, tUnknown, fixed, r.x, r.f, r.x == xMax);
    out.edgeWithoutSplit = true;
    out.edgeUpper = r.x == xMax;
    out.edge = r.x;
    out.edgeResidual = r.f;
    out.iterations = r.iterations;
    return out;
  }
  out.converged = r.converged && !r.innerFailed;
  out.T = Tlast;
  out.P = Plast;
  out.residual = r.residual;
  out.iterations = r.iterations;
  out.hsKnown = hsKnown;
  out.H = Hlast;
  out.S = Slast;
  return out;
}

void reportBeyondEdge(SearchedValue kind, double target, bool tUnknown, double fixed, const SearchOutcome& o) {
  beyondEdge(kind, target, tUnknown, fixed, o.edge, o.edgeResidual, o.edgeUpper);
}

std::optional<double> firstCrossing(const Mixture& mixture, const double* z, SearchedValue kind, double target,
                                    bool tUnknown, double fixed, FlashWorkspace& ws) {
  const TemperatureDomain domain = temperatureDomain(mixture, z);
  const double lo = tUnknown ? domain.Tmin : kMinPressure, hi = tUnknown ? domain.Tmax : kMaxPressure;
  constexpr int kPoints = 64;
  double xPrev = 0, fPrev = 0;
  bool havePrev = false;
  for (int k = 0; k <= kPoints; ++k) {
    const double x = lo * std::pow(hi / lo, static_cast<double>(k) / kPoints);
    const double T = tUnknown ? x : fixed, P = tUnknown ? fixed : x;
    if (!flashTP(mixture, z, T, P, ws, nullptr)) {
      havePrev = false;
      continue;
    }
    double H, S;
    overallHS(mixture, T, P, ws, &H, &S);
    const double f = (kind == SearchedValue::Enthalpy ? H : S) - target;
    if (havePrev && (f == 0 || (f > 0) != (fPrev > 0))) return std::sqrt(x * xPrev);
    xPrev = x;
    fPrev = f;
    havePrev = true;
  }
  return std::nullopt;
}

}  // namespace zivare::thermo::equilibrium
