// Newton's method for one point of a fixed-vapour-fraction envelope (see EnvelopeCorrector.h).
// d F_i / d ln K_j comes from the model's composition Jacobian, d F_i / d ln T from its exact
// temperature derivative, d F_i / d ln P by a central difference (the model has no pressure
// derivative of ln phi; the difference is good to about 1e-10, which the sensitivity the
// tracer extrapolates with needs, the converged point does not).
#include "engine/thermo/equilibrium/EnvelopeCorrector.h"

#include <algorithm>
#include <cmath>

#include "engine/thermo/equilibrium/LinearSolve.h"

namespace zivare::thermo::equilibrium {

namespace {
constexpr double kTolerance = 1e-10;
constexpr double kTrivial = 1e-7;
constexpr double kRoundingResidual = 1e-12;
constexpr double kStepTolerance = 1e-7;  // largest Newton step in X at which F is checked
constexpr double kPressureStep = 1e-5;   // relative step of the central difference in P
}  // namespace

EnvelopeCorrector::EnvelopeCorrector(const Mixture& mixture, const double* z, double beta)
    : m_(mixture), n_(mixture.size()), z_(z, z + mixture.size()), beta_(beta) {
  const std::size_t n = n_;
  double s = 0, lnTcMean = 0;
  for (std::size_t i = 0; i < n; ++i) s += z_[i];
  for (std::size_t i = 0; i < n; ++i) {
    z_[i] /= s;
    lnTcMean += z_[i] * std::log(m_.component(i).tc);
  }
  lnTcWeight_.resize(n);
  for (std::size_t i = 0; i < n; ++i) lnTcWeight_[i] = lnTcMean - std::log(m_.component(i).tc);
  for (auto* v : {&x_, &y_, &xn_, &yn_, &phiX_, &phiY_, &dTX_, &dTY_, &phiXp_, &phiYp_, &tmp_}) v->assign(n, 0);
  jacX_.assign(n * n, 0);
  jacY_.assign(n * n, 0);
  F_.assign(n + 2, 0);
  J_.assign((n + 2) * (n + 2), 0);
  rhs_.assign(n + 2, 0);
  pivots_.assign(n + 2, 0);
}

bool EnvelopeCorrector::yIsVapour(const double* lnK) const {
  double s = 0;
  for (std::size_t i = 0; i < n_; ++i) s += z_[i] * lnK[i] * lnTcWeight_[i];
  return s > 0;
}

void EnvelopeCorrector::compositions(const double* lnK, std::vector<double>& x, std::vector<double>& y) const {
  x.resize(n_);
  y.resize(n_);
  double sx = 0, sy = 0;
  for (std::size_t i = 0; i < n_; ++i) {
    const double k = std::exp(lnK[i]);
    x[i] = z_[i] / (1 + beta_ * (k - 1));
    y[i] = k * x[i];
    sx += x[i];
    sy += y[i];
  }
  for (std::size_t i = 0; i < n_; ++i) {
    x[i] /= sx;
    y[i] /= sy;
  }
}

bool EnvelopeCorrector::evaluate(const std::vector<double>& X, bool yVapour, bool withJacobian) {
  const std::size_t n = n_, m = n + 2;
  const double T = std::exp(X[n]), P = std::exp(X[n + 1]);
  if (!std::isfinite(T) || !std::isfinite(P) || T <= 0 || P <= 0) return false;
  double sx = 0, sy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double k = std::exp(X[i]);
    x_[i] = z_[i] / (1 + beta_ * (k - 1));
    y_[i] = k * x_[i];
    if (!(x_[i] >= 0) || !(y_[i] >= 0) || !std::isfinite(y_[i])) return false;
    sx += x_[i];
    sy += y_[i];
  }
  for (std::size_t i = 0; i < n; ++i) {
    xn_[i] = x_[i] / sx;
    yn_[i] = y_[i] / sy;
  }
  const Root rootY = yVapour ? Root::Vapour : Root::Liquid;
  const Root rootX = yVapour ? Root::Liquid : Root::Vapour;
  try {
    m_.lnPhi(T, P, yn_.data(), rootY, phiY_.data(), withJacobian ? dTY_.data() : nullptr,
             withJacobian ? jacY_.data() : nullptr);
    m_.lnPhi(T, P, xn_.data(), rootX, phiX_.data(), withJacobian ? dTX_.data() : nullptr,
             withJacobian ? jacX_.data() : nullptr);
  } catch (const ThermoError&) {
    return false;
  }
  for (std::size_t i = 0; i < n; ++i) F_[i] = z_[i] > 0 ? X[i] + phiY_[i] - phiX_[i] : 0;
  F_[n] = sy - sx;
  for (std::size_t i = 0; i <= n; ++i)
    if (!std::isfinite(F_[i])) return false;
  if (!withJacobian) return true;
  // d F_i / d ln P by a central difference at fixed compositions.
  const double h = kPressureStep * P;
  std::vector<double>& up = phiYp_;
  std::vector<double>& down = phiXp_;
  std::vector<double>& tmp = tmp_;
  m_.lnPhi(T, P + h, yn_.data(), rootY, up.data());
  m_.lnPhi(T, P + h, xn_.data(), rootX, tmp.data());
  for (std::size_t i = 0; i < n; ++i) up[i] -= tmp[i];
  m_.lnPhi(T, P - h, yn_.data(), rootY, down.data());
  m_.lnPhi(T, P - h, xn_.data(), rootX, tmp.data());
  for (std::size_t i = 0; i < n; ++i) down[i] -= tmp[i];
  for (std::size_t i = 0; i < n; ++i) {
    double* row = &J_[i * m];
    if (z_[i] <= 0) {
      std::fill(row, row + m, 0.0);
      row[i] = 1;
      continue;
    }
    for (std::size_t j = 0; j < n; ++j) {
      double v = 0;
      if (z_[j] > 0) {
        const double c = x_[j] * y_[j] / z_[j];  // dy_j/dlnK_j = (1-beta) c, dx_j/dlnK_j = -beta c
        v = jacY_[i * n + j] / sy * (1 - beta_) * c + jacX_[i * n + j] / sx * beta_ * c;
      }
      row[j] = v + (i == j ? 1 : 0);
    }
    row[n] = T * (dTY_[i] - dTX_[i]);
    row[n + 1] = P * (up[i] - down[i]) / (2 * h);
  }
  double* sum = &J_[n * m];
  for (std::size_t j = 0; j < n; ++j) sum[j] = z_[j] > 0 ? x_[j] * y_[j] / z_[j] : 0;
  sum[n] = sum[n + 1] = 0;
  return true;
}

bool EnvelopeCorrector::solve(std::vector<double>& X, std::size_t spec, int maxIterations, int& iterations) {
  const std::size_t n = n_, m = n + 2;
  const bool yVapour = yTakesVapourRoot(X.data());
  iterations = 0;
  for (int it = 0; it < maxIterations; ++it) {
    if (!evaluate(X, yVapour, true)) return false;
    double* specRow = &J_[(n + 1) * m];
    std::fill(specRow, specRow + m, 0.0);
    specRow[spec] = 1;
    double resid = 0;
    for (std::size_t i = 0; i <= n; ++i) {
      rhs_[i] = -F_[i];
      resid = std::max(resid, std::fabs(F_[i]));
    }
    rhs_[n + 1] = 0;
    // F at rounding level: converged, whatever the next step (near the critical point the
    // system's condition magnifies that rounding into steps of 1e-8 and more).
    if (it > 0 && resid < kRoundingResidual) return true;
    if (!luFactor(J_.data(), m, pivots_.data())) return false;
    luSolve(J_.data(), m, pivots_.data(), rhs_.data());
    double step = 0;
    for (std::size_t i = 0; i < m; ++i) step = std::max(step, std::fabs(rhs_[i]));
    if (!std::isfinite(step)) return false;
    // A step in ln K or ln T far beyond what one Newton step of a good start takes means the
    // start was poor: cut it, the caller will shorten the continuation step.
    const double f = step > 1 ? 1 / step : 1;
    for (std::size_t i = 0; i < m; ++i) X[i] += f * rhs_[i];
    ++iterations;
    double largest = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (z_[i] > 0) largest = std::max(largest, std::fabs(X[i]));
    if (largest < kTrivial) return false;
    // Near the critical point the system is nearly singular and the last step carries the
    // rounding of F magnified; a residual at rounding level after a small step is converged.
    if (step < kStepTolerance && resid < 1e-6) {
      const double r = residual(X);
      if (r < kTolerance) return true;
    }
  }
  return false;
}

bool EnvelopeCorrector::sensitivity(const std::vector<double>& X, std::size_t spec, std::vector<double>& dXdS) {
  const std::size_t n = n_, m = n + 2;
  if (!evaluate(X, yTakesVapourRoot(X.data()), true)) return false;
  double* specRow = &J_[(n + 1) * m];
  std::fill(specRow, specRow + m, 0.0);
  specRow[spec] = 1;
  if (!luFactor(J_.data(), m, pivots_.data())) return false;
  dXdS.assign(m, 0);
  dXdS[n + 1] = 1;  // -dF/dS: only the row of the specified variable depends on S
  luSolve(J_.data(), m, pivots_.data(), dXdS.data());
  for (double v : dXdS)
    if (!std::isfinite(v)) return false;
  return true;
}

double EnvelopeCorrector::residual(const std::vector<double>& X) {
  if (!evaluate(X, yTakesVapourRoot(X.data()), false)) return HUGE_VAL;
  double r = 0;
  for (std::size_t i = 0; i <= n_; ++i) r = std::max(r, std::fabs(F_[i]));
  return r;
}

}  // namespace zivare::thermo::equilibrium
