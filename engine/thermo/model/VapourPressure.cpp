#include <cmath>

#include "engine/thermo/model/InputChecks.h"
#include "engine/thermo/model/MixtureModel.h"

namespace zivare::thermo {
namespace {

struct PureRoots {
  bool two = false;         // both a liquid and a vapour root
  bool vapourLike = false;  // with one root: true when it is the vapour branch
  double zL = 0, zV = 0;
};

PureRoots pureRoots(const CubicForm& f, double A, double B) {
  const double c2 = (f.u - 1.0) * B - 1.0;
  const CubicRoots r = solveCubic(c2, A + B * (f.w * B - f.u * (B + 1.0)), -(B * (f.w * B * (B + 1.0) + A)));
  const PhysicalRoots p = physicalRoots(r, B);
  PureRoots out;
  out.zL = p.liquid;
  out.zV = p.vapour;
  out.two = p.distinct;
  // One real root: the missing pair is complex with real part (-c2 - z)/2. Past the
  // liquid spinodal only the vapour branch is left (root above that real part).
  out.vapourLike = p.vapour > 0.5 * (-c2 - p.vapour);
  return out;
}

}  // namespace

double MixtureModel::vapourPressure(const Mixture& m, std::size_t i, double T, double* dPdT) {
  const Component& c = m.component(i);
  if (!(T < c.tc))
    invalidInput("the vapour pressure of " + c.name + " exists only below its critical temperature " +
                 formatNumber(c.tc) + " K, got T = " + formatNumber(T) + " K");
  const CubicForm& f = *m.form_;
  const double R = kGasConstant, RT = R * T;
  const double sqrtT = std::sqrt(T);
  const double s = m.sOffset_[i] - m.sSlope_[i] * sqrtT;
  const double a = s * s, da = -s * m.sSlope_[i] / sqrtT, b = m.b_[i];
  // Newton in ln P on ln phi_V - ln phi_L, whose slope in ln P is Z_V - Z_L; a bracket
  // from the spinodal side of each failed guess keeps it inside the two-root region.
  double lnP = std::log(c.pc) + 5.373 * (1.0 + c.omega) * (1.0 - c.tc / T);  // Wilson
  double lo = -HUGE_VAL, hi = std::log(c.pc);
  if (!(lnP < hi)) lnP = hi - 1e-3;
  bool converged = false;  // the last Newton step was below 1e-11: one more evaluation to finish
  for (int it = 0; it < 200; ++it) {
    const double P = std::exp(lnP);
    const double A = a * P / (RT * RT), B = b * P / RT;
    const PureRoots r = pureRoots(f, A, B);
    double next;
    if (!r.two) {
      if (r.vapourLike)
        lo = lnP;
      else
        hi = lnP;
      next = std::isfinite(lo) ? 0.5 * (lo + hi) : lnP - 1.0;
    } else {
      const double g = MixtureModel::gibbsDeparture(f, A, B, r.zV) - MixtureModel::gibbsDeparture(f, A, B, r.zL);
      if (g > 0)
        hi = lnP;
      else
        lo = lnP;
      const double step = g / (r.zV - r.zL);
      next = lnP - step;
      if (converged || g == 0.0) {
        // Clapeyron: dP/dT = (H_V - H_L) / (T (V_V - V_L)); only the departures differ.
        const double vV = r.zV * RT / P, vL = r.zL * RT / P;
        auto J = [&](double V) {
          return std::log((2.0 * V + b * (f.u - f.s)) / (2.0 * V + b * (f.u + f.s))) / (b * f.s);
        };
        const double dH = P * (vV - vL) + (a - T * da) * (J(vV) - J(vL));
        if (dPdT) *dPdT = dH / (T * (vV - vL));
        return P;
      }
      if (std::fabs(step) < 1e-11)
        converged = true;
      else if (!(next > lo && next < hi))
        next = std::isfinite(lo) ? 0.5 * (lo + hi) : lnP - 1.0;
    }
    lnP = next;
  }
  throw ThermoError(ThermoError::Kind::NotConverged,
                    "the vapour pressure of " + c.name + " did not converge at T = " + formatNumber(T) + " K");
}

}  // namespace zivare::thermo
