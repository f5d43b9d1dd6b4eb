// Direct critical-point calculation (see CriticalPoint.h), in (ln T, ln v) with v the feed's
// molar volume: at constant T and V the Hessian of the Helmholtz energy has no trivial
// direction, and the point stays on one root of the cubic as Newton moves. B is symmetric and small (one row
// per component), so its smallest eigenpair comes from a cyclic Jacobi rotation sweep. The
// cubic term is d/ds of w^T H(n(s)) w at s = 0 and constant V, H the Hessian d ln f_i / d n_j,
// by a central difference of the model's composition Jacobian: one derivative less to take
// numerically than differencing ln phi twice.
#include "engine/thermo/equilibrium/CriticalPoint.h"

#include "engine/thermo/model/MixtureModel.h"

#include <algorithm>
#include <cmath>

namespace zivare::thermo::equilibrium {

namespace {

constexpr double kCubicStep = 1e-4;     // s of the central difference of the cubic term
constexpr double kCriteriaStep = 1e-5;  // step in ln T and ln V of the Newton derivatives
constexpr double kMaxLnTStep = 0.1, kMaxLnVStep = 0.3;
constexpr double kStepTolerance = 1e-10;
constexpr int kMaxIterations = 60;
constexpr double kStartCovolumes = 4;

// Smallest eigenvalue and its unit eigenvector of the symmetric n x n matrix a (destroyed).
double smallestEigenpair(std::vector<double>& a, std::size_t n, std::vector<double>& u) {
  std::vector<double> v(n * n, 0.0);
  for (std::size_t i = 0; i < n; ++i) v[i * n + i] = 1;
  for (int sweep = 0; sweep < 100; ++sweep) {
    double off = 0;
    for (std::size_t p = 0; p < n; ++p)
      for (std::size_t q = p + 1; q < n; ++q) off += a[p * n + q] * a[p * n + q];
    if (off < 1e-30) break;
    for (std::size_t p = 0; p < n; ++p) {
      for (std::size_t q = p + 1; q < n; ++q) {
        const double apq = a[p * n + q];
        if (apq == 0) continue;
        const double theta = (a[q * n + q] - a[p * n + p]) / (2 * apq);
        const double t = std::copysign(1.0, theta) / (std::fabs(theta) + std::sqrt(theta * theta + 1));
        const double c = 1 / std::sqrt(t * t + 1), s = t * c;
        for (std::size_t k = 0; k < n; ++k) {  // columns p and q
          const double akp = a[k * n + p], akq = a[k * n + q];
          a[k * n + p] = c * akp - s * akq;
          a[k * n + q] = s * akp + c * akq;
        }
        for (std::size_t k = 0; k < n; ++k) {  // rows p and q
          const double apk = a[p * n + k], aqk = a[q * n + k];
          a[p * n + k] = c * apk - s * aqk;
          a[q * n + k] = s * apk + c * aqk;
        }
        for (std::size_t k = 0; k < n; ++k) {
          const double vkp = v[k * n + p], vkq = v[k * n + q];
          v[k * n + p] = c * vkp - s * vkq;
          v[k * n + q] = s * vkp + c * vkq;
        }
      }
    }
  }
  std::size_t best = 0;
  for (std::size_t i = 1; i < n; ++i)
    if (a[i * n + i] < a[best * n + best]) best = i;
  u.resize(n);
  for (std::size_t k = 0; k < n; ++k) u[k] = v[k * n + best];
  return a[best * n + best];
}

class Criteria {
 public:
  Criteria(const Mixture& m, const std::vector<double>& z) : m_(m), n_(m.size()), z_(z) {
    double s = 0, lnTcMean = 0;
    for (double v : z_) s += v;
    for (double& v : z_) v /= s;
    for (std::size_t i = 0; i < n_; ++i) lnTcMean += z_[i] * std::log(m_.component(i).tc);
    lean_.resize(n_);
    for (std::size_t i = 0; i < n_; ++i) lean_[i] = std::sqrt(z_[i]) * (lnTcMean - std::log(m_.component(i).tc));
    phi_.resize(n_);
    jac_.resize(n_ * n_);
    hess_.resize(n_ * n_);
    b_.resize(n_ * n_);
    n1_.resize(n_);
    vBar_.resize(n_);
    bi_.resize(n_);
    work_.resize(MixtureModel::workspaceSize(m_));
    std::vector<double> e(n_, 0.0);
    for (std::size_t i = 0; i < n_; ++i) {  // each component's covolume
      e.assign(n_, 0.0);
      e[i] = 1;
      MixingState st;
      MixtureModel::mix(m_, 300, 1e5, e.data(), false, work_.data(), st);
      bi_[i] = st.b;
    }
  }

  double covolume() {
    double b = 0;
    for (std::size_t i = 0; i < n_; ++i) b += z_[i] * bi_[i];
    return b;
  }

  // The feed's molar volume at (T, P) on the root of lower Gibbs energy (the start).
  double volume(double T, double P) {
    const double Z = m_.lnPhi(T, P, z_.data(), Root::Stable, phi_.data());
    return Z * kGasConstant * T / P;
  }

  // The criteria at (T, v), v the feed's molar volume; u is oriented along `reference`
  // where given, else by lean_. P is left in lastPressure().
  bool evaluate(double T, double v, const std::vector<double>* reference, double& eigenvalue, double& cubic) {
    try {
      if (!hessian(T, v, z_.data())) return false;
      P_ = Pn_;
      for (std::size_t i = 0; i < n_; ++i)
        for (std::size_t j = 0; j < n_; ++j)
          b_[i * n_ + j] = std::sqrt(z_[i] * z_[j]) * 0.5 * (hess_[i * n_ + j] + hess_[j * n_ + i]);
      eigenvalue = smallestEigenpair(b_, n_, u_);
      const std::vector<double>& ref = reference ? *reference : lean_;
      double dot = 0;
      for (std::size_t i = 0; i < n_; ++i) dot += u_[i] * ref[i];
      if (dot < 0)
        for (double& e : u_) e = -e;
      double qp = 0, qm = 0;
      if (!quadratic(T, v, kCubicStep, qp) || !quadratic(T, v, -kCubicStep, qm)) return false;
      cubic = (qp - qm) / (2 * kCubicStep);
    } catch (const ThermoError&) {
      return false;
    }
    return std::isfinite(eigenvalue) && std::isfinite(cubic);
  }
  const std::vector<double>& eigenvector() const { return u_; }
  double lastPressure() const { return P_; }

 private:
  // hess_ = d ln f_i / d n_j at constant T and total volume V for the amounts n: the
  // constant-P Hessian (from the model's composition Jacobian) plus the volume's part
  // vbar_i vbar_j (-dP/dV) / RT. False where V is not a volume the feed can have (at or
  // below the covolume, or dP/dV >= 0 so that no root of the cubic has it).
  bool hessian(double T, double V, const double* n) {
    double nT = 0;
    for (std::size_t i = 0; i < n_; ++i) nT += n[i];
    MixingState st;
    MixtureModel::mix(m_, T, 1e5, n, false, work_.data(), st);
    const CubicForm& f = cubicForm(m_.package().kind());
    const double v = V / nT, b = st.b, a = st.a[0], RT = kGasConstant * T;
    if (!(v > b)) return false;
    const double d = v * v + f.u * b * v + f.w * b * b;
    const double P = RT / (v - b) - a / d;
    const double dPdv = -RT / ((v - b) * (v - b)) + a * (2 * v + f.u * b) / (d * d);
    if (!(P > 0) || !(dPdv < 0)) return false;
    // dP/dn_i at constant T, V (per mole of mixture): from P = nRT/(V - B) - A/D(V, B),
    // B = sum n b_i, A = n^2 a, dA/dn_i = 2 n s_i psi_i.
    const double dDdB = f.u * v + 2 * f.w * b;
    for (std::size_t i = 0; i < n_; ++i) {
      const double dA = 2 * st.s[i] * st.psi[i];
      const double dPdni = RT / (v - b) + RT * bi_[i] / ((v - b) * (v - b)) - dA / d + a * dDdB * bi_[i] / (d * d);
      vBar_[i] = -dPdni / dPdv;
    }
    // The root of the cubic whose volume is v.
    const double Zt = P * v / RT;
    const double zl = m_.lnPhi(T, P, n, Root::Liquid, phi_.data());
    const double zv = m_.lnPhi(T, P, n, Root::Vapour, phi_.data());
    const Root root = std::fabs(zl - Zt) < std::fabs(zv - Zt) ? Root::Liquid : Root::Vapour;
    m_.lnPhi(T, P, n, root, phi_.data(), nullptr, jac_.data());
    for (std::size_t i = 0; i < n_; ++i)
      for (std::size_t j = 0; j < n_; ++j) {
        double h = -1 + jac_[i * n_ + j] - vBar_[i] * vBar_[j] * dPdv / RT;
        if (i == j) h += n[i] > 0 ? nT / n[i] : 0;
        hess_[i * n_ + j] = h / nT;
      }
    Pn_ = P;
    return true;
  }

  // w^T H(n(s)) w at the total volume v (one mole of feed), w_i = sqrt(z_i) u_i, n(s) = z + s w.
  bool quadratic(double T, double v, double s, double& q) {
    for (std::size_t i = 0; i < n_; ++i) {
      n1_[i] = z_[i] + s * std::sqrt(z_[i]) * u_[i];
      if (z_[i] > 0 && !(n1_[i] > 0)) return false;
    }
    if (!hessian(T, v, n1_.data())) return false;
    q = 0;
    for (std::size_t i = 0; i < n_; ++i)
      for (std::size_t j = 0; j < n_; ++j) q += std::sqrt(z_[i] * z_[j]) * u_[i] * u_[j] * hess_[i * n_ + j];
    return std::isfinite(q);
  }

  const Mixture& m_;
  std::size_t n_;
  std::vector<double> z_, lean_, phi_, jac_, hess_, b_, n1_, u_, vBar_, bi_, work_;
  double P_ = 0, Pn_ = 0;
};

}  // namespace

bool criticalCriteria(const Mixture& mixture, const std::vector<double>& z, double T, double P, double& eigenvalue,
                      double& cubic) {
  if (z.size() != mixture.size()) return false;
  Criteria c(mixture, z);
  try {
    return c.evaluate(T, c.volume(T, P), nullptr, eigenvalue, cubic);
  } catch (const ThermoError&) {
    return false;
  }
}

void pseudoCriticalStart(const Mixture& mixture, const std::vector<double>& z, double& T, double& P) {
  double w = 0, tw = 0, p = 0, s = 0;
  for (std::size_t i = 0; i < mixture.size(); ++i) {
    const Component& c = mixture.component(i);
    const double b = z[i] * c.tc / c.pc;
    w += b;
    tw += b * c.tc;
    p += z[i] * c.pc;
    s += z[i];
  }
  T = tw / w;
  P = p / s;
}

CriticalPointResult criticalPoint(const Mixture& mixture, const std::vector<double>& z, double T0, double P0) {
  CriticalPointResult r;
  std::size_t present = 0;
  for (double v : z) present += v > 0 ? 1 : 0;
  if (z.size() != mixture.size() || present < 2) {
    r.message = "the feed needs one fraction per component and at least two components present";
    return r;
  }
  Criteria c(mixture, z);
  double lnT = 0, lnV = 0;
  double lambda = 0, cubic = 0;
  if (!(T0 > 0) || !(P0 > 0)) {
    // Heidemann and Khalil's start: a volume of four covolumes at the pseudo-critical T.
    pseudoCriticalStart(mixture, z, T0, P0);
    lnV = std::log(kStartCovolumes * c.covolume());
  } else {
    try {
      lnV = std::log(c.volume(T0, P0));
    } catch (const ThermoError&) {
      lnV = 0;
    }
  }
  lnT = std::log(T0);
  if (lnV == 0 || !c.evaluate(T0, std::exp(lnV), nullptr, lambda, cubic)) {
    r.message = "the model refuses the start T = " + std::to_string(T0) + " K, P = " + std::to_string(P0) + " Pa";
    return r;
  }
  for (int it = 0; it < kMaxIterations; ++it) {
    const std::vector<double> u = c.eigenvector();
    // Central differences of both criteria in ln T and ln V, u kept on the same side.
    double J[2][2];
    bool ok = true;
    for (int k = 0; k < 2 && ok; ++k) {
      double lp = 0, cp = 0, lm = 0, cm = 0;
      const double dT = k == 0 ? kCriteriaStep : 0, dV = k == 1 ? kCriteriaStep : 0;
      ok = c.evaluate(std::exp(lnT + dT), std::exp(lnV + dV), &u, lp, cp) &&
           c.evaluate(std::exp(lnT - dT), std::exp(lnV - dV), &u, lm, cm);
      J[0][k] = (lp - lm) / (2 * kCriteriaStep);
      J[1][k] = (cp - cm) / (2 * kCriteriaStep);
    }
    if (!ok || !c.evaluate(std::exp(lnT), std::exp(lnV), &u, lambda, cubic)) {
      r.message = "the model refuses a state near T = " + std::to_string(std::exp(lnT)) + " K";
      return r;
    }
    const double det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
    if (!(std::fabs(det) > 0) || !std::isfinite(det)) {
      r.message = "singular criteria Jacobian at T = " + std::to_string(std::exp(lnT)) + " K";
      return r;
    }
    double sT = -(J[1][1] * lambda - J[0][1] * cubic) / det;
    double sV = -(-J[1][0] * lambda + J[0][0] * cubic) / det;
    const double f = std::min(
        {1.0, kMaxLnTStep / std::max(std::fabs(sT), 1e-300), kMaxLnVStep / std::max(std::fabs(sV), 1e-300)});
    sT *= f;
    sV *= f;
    const std::vector<double> uPrev = c.eigenvector();
    // A step into a volume the feed cannot have at that T (at or below the covolume, or
    // mechanically unstable) is halved until it lands on a root.
    bool landed = false;
    for (int cut = 0; cut < 30 && !landed; ++cut) {
      landed = c.evaluate(std::exp(lnT + sT), std::exp(lnV + sV), &uPrev, lambda, cubic);
      if (!landed) {
        sT /= 2;
        sV /= 2;
      }
    }
    if (!landed) {
      r.message = "no state of the feed on the way beyond T = " + std::to_string(std::exp(lnT)) + " K";
      return r;
    }
    lnT += sT;
    lnV += sV;
    r.iterations = it + 1;
    if (std::max(std::fabs(sT), std::fabs(sV)) < kStepTolerance) {
      r.found = true;
      r.T = std::exp(lnT);
      r.P = c.lastPressure();
      r.eigenvalue = lambda;
      r.cubic = cubic;
      return r;
    }
  }
  r.message = "no convergence in " + std::to_string(kMaxIterations) + " Newton steps from T = " + std::to_string(T0) +
              " K, P = " + std::to_string(P0) + " Pa";
  return r;
}

}  // namespace zivare::thermo::equilibrium
