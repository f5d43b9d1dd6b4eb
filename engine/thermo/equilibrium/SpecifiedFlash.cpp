// Flashes with T or P unknown around the T-P flash: P-H, P-S and P-VF on T, T-H and
// T-VF on P. Each step is Newton's on the equilibrium total derivative, so the loop
// converges quadratically inside a phase region and stays bracketed across boundaries.
#include "engine/thermo/equilibrium/SpecifiedFlash.h"

#include <cmath>

#include "engine/thermo/equilibrium/FlashTP.h"
#include "engine/thermo/equilibrium/FlashWorkspace.h"
#include "engine/thermo/equilibrium/MonotoneRoot.h"
#include "engine/thermo/equilibrium/PhaseLabels.h"
#include "engine/thermo/equilibrium/Sensitivity.h"

namespace zivare::thermo::equilibrium {

namespace {

double toleranceFor(OuterSpec kind, double target, double T) {
  switch (kind) {
    case OuterSpec::Enthalpy:
      return 1e-10 * (std::fabs(target) + kGasConstant * T);
    case OuterSpec::Entropy:
      return 1e-10 * (std::fabs(target) + kGasConstant);
    case OuterSpec::VapourFraction:
      break;
  }
  return 1e-12;
}

}  // namespace

OuterOutcome solveOuter(const Mixture& mixture, const double* z, OuterSpec kind, double target, bool tUnknown,
                        double fixed, double guess, FlashWorkspace& ws) {
  Split& warm = ws.backup2;
  bool haveWarm = false;
  double Tlast = 0, Plast = 0;
  auto eval = [&](double x, double& F, double& dF) {
    const double T = tUnknown ? x : fixed, P = tUnknown ? fixed : x;
    if (!flashTP(mixture, z, T, P, ws, haveWarm ? &warm : nullptr)) return false;
    Tlast = T;
    Plast = P;
    haveWarm = ws.nPhases >= 2;
    if (haveWarm) saveSplit(ws, warm);
    const Sensitivity sens = sensitivity(mixture, z, T, P, ws, tUnknown);
    if (kind == OuterSpec::VapourFraction) {
      const int v = vapourIndex(mixture, T, P, ws);
      F = (v >= 0 ? ws.phase[v].beta : 0) - target;
      dF = v >= 0 ? sens.dBeta[v] : 0;
      return true;
    }
    F = (kind == OuterSpec::Enthalpy ? sens.H : sens.S) - target;
    dF = kind == OuterSpec::Enthalpy ? sens.dH : sens.dS;
    return true;
  };
  // H, S rise with T; the vapour fraction rises with T and falls with P; H falls with P
  // on the low-pressure branch, the one the engine answers.
  const bool increasing = tUnknown;
  const double ftol = toleranceFor(kind, target, tUnknown ? guess : fixed);
  // The range searched: far beyond any state a process meets, short of temperatures and
  // pressures at which the EOS and the Cp polynomials lose their meaning or overflow.
  const double xMin = tUnknown ? kMinOuterT : kMinOuterP, xMax = tUnknown ? kMaxOuterT : kMaxOuterP;
  const ScalarOutcome r = solveMonotone(eval, guess, increasing, ftol, tUnknown ? 1.3 : 2.0, 80, xMin, xMax);
  OuterOutcome out;
  out.converged = r.converged && !r.innerFailed;
  out.T = Tlast;
  out.P = Plast;
  out.residual = r.residual;
  out.iterations = r.iterations;
  return out;
}

}  // namespace zivare::thermo::equilibrium
