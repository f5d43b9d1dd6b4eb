// One point of a phase envelope of fixed vapour fraction in the variables
// X = (ln K_1..ln K_n, ln T, ln P), the continuation's corrector: Newton's method on
//   F_i = ln K_i + ln phi_i(y) - ln phi_i(x)            (i < n)
//   F_n = sum_i (y_i - x_i)
//   F_n+1 = X_s - S                                     (the variable specified at the point)
// with x_i = z_i / (1 + beta (K_i - 1)), y_i = K_i x_i: y is the phase of amount beta. Its
// sensitivity dX/dS (J dX/dS = -dF/dS) gives the tracer its next start and which variable to specify.
#pragma once

#include <cstddef>
#include <vector>

#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo::equilibrium {

class EnvelopeCorrector {
 public:
  EnvelopeCorrector(const Mixture& mixture, const double* z, double beta);
  std::size_t unknowns() const { return n_ + 2; }
  std::size_t lnT() const { return n_; }
  std::size_t lnP() const { return n_ + 1; }

  // Newton from X (updated in place) with X[spec] held at its value. True when every F is
  // below 1e-10 and the last step below 1e-10; `iterations` counts the Newton steps.
  // Fails on a singular system, a non-finite value, more than maxIterations steps, or the
  // trivial solution (every |ln K| below 1e-7).
  bool solve(std::vector<double>& X, std::size_t spec, int maxIterations, int& iterations);

  // dX/dS at X (a converged point) for the specified variable at index `spec`; false when singular.
  bool sensitivity(const std::vector<double>& X, std::size_t spec, std::vector<double>& dXdS);

  // Largest |F_i| (i <= n) at X: the fugacity and material-balance residual.
  double residual(const std::vector<double>& X);

  // Whether y, the phase of amount beta, is the lighter one at ln K: the sign of
  // sum_i z_i ln K_i ln(Tc_ref / Tc_i), positive when the more volatile components
  // (low Tc) gather in y. It flips where every ln K passes through zero.
  bool yIsVapour(const double* lnK) const;

  // From now on y takes the vapour root where yVapour, else the liquid root, whatever the
  // sign yIsVapour gives: the tracer knows which phase is which and changes it only where
  // the trace passes a critical point (at an azeotrope every K passes through 1 too).
  void pinRoots(bool yVapour) {
    pinned_ = true;
    yVapourPinned_ = yVapour;
  }
  bool yTakesVapourRoot(const double* lnK) const { return pinned_ ? yVapourPinned_ : yIsVapour(lnK); }

  // x and y (normalised) at X.
  void compositions(const double* lnK, std::vector<double>& x, std::vector<double>& y) const;

 private:
  // F and, with withJacobian, J ((n+2) x (n+2), row-major; the specified variable's row left out).
  bool evaluate(const std::vector<double>& X, bool yVapour, bool withJacobian);

  const Mixture& m_;
  std::size_t n_;
  std::vector<double> z_;
  double beta_;
  std::vector<double> lnTcWeight_;
  bool pinned_ = false, yVapourPinned_ = true;
  std::vector<double> x_, y_, xn_, yn_, phiX_, phiY_, dTX_, dTY_, jacX_, jacY_, phiXp_, phiYp_, tmp_;
  std::vector<double> F_, J_, rhs_;
  std::vector<int> pivots_;
};

}  // namespace zivare::thermo::equilibrium
