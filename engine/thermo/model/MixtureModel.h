// Inside the Mixture: the mixing sums of one (T, x), the root of the cubic, and the
// properties on that root as jets in T (value and exact derivatives).
#pragma once

#include <cmath>

#include "engine/thermo/model/CubicForm.h"
#include "engine/thermo/model/CubicRoots.h"
#include "engine/thermo/model/Jet.h"
#include "engine/thermo/model/Mixture.h"
#include "engine/thermo/model/ScratchBuffer.h"

namespace zivare::thermo {

// Everything that depends on (T, P, x) only, computed once per call and shared by every
// property and derivative that call answers.
struct MixingState {
  std::size_t n = 0;
  double T = 0, sqrtT = 0, P = 0;
  const double* x = nullptr;    // normalised mole fractions
  const double* s = nullptr;    // sqrt(a_i alpha_i)
  const double* psi = nullptr;  // sum_j (1 - k_ij) x_j s_j
  const double* pc = nullptr;   // sum_j (1 - k_ij) x_j sSlope_j (with derivatives only)
  double a[4] = {0, 0, 0, 0};   // a_alpha of the mixture and its first three T derivatives
  double b = 0;
  double A = 0, B = 0;  // a P / (RT)^2 and b P / (RT)
  PhysicalRoots roots;
};

template <int K>
struct RootJets {
  Jet<K> A, B, Z;
};

template <int K>
struct BulkJets {
  Jet<K> Z, V, H, S;
  Jet<K> dPdV, dPdT;  // (dP/dV)_T and (dP/dT)_V, followed along the path of constant P
  double mw = 0;      // g/mol
};

class MixtureModel {
 public:
  // Doubles of workspace mix() needs.
  static std::size_t workspaceSize(const Mixture& m) { return Mixture::mixingDoubles(m.size()); }

  // The sums of the mixing rule at (T, x). derivatives: also a', a'', a''' and pc.
  static void mix(const Mixture& m, double T, double P, const double* x, bool derivatives, double* work,
                  MixingState& st);

  // The compressibility factor of the asked root (Stable: the one of lower Gibbs energy).
  static double chooseRoot(const Mixture& m, const MixingState& st, Root root);

  // Dimensionless Gibbs departure G_dep/RT on root Z.
  static double gibbsDeparture(const CubicForm& f, double A, double B, double Z);

  template <int K>
  static RootJets<K> rootJets(const Mixture& m, const MixingState& st, double Z0);

  // withEntropy = false leaves S at zero and saves the logarithms it needs.
  template <int K>
  static BulkJets<K> bulk(const Mixture& m, const MixingState& st, double Z0, bool withEntropy = true);

  // ln phi_i (and d/dT when K = 1) of every component.
  template <int K>
  static void lnPhi(const Mixture& m, const MixingState& st, const RootJets<K>& r, double* values, double* derivatives);

  // d ln phi_i / d n_j at constant T and P for one mole in all (n x n, row-major).
  static void lnPhiCompositionJacobian(const Mixture& m, const MixingState& st, double Z, double* jac);

  // The equation of state's vapour pressure of component i at T (0 < T < Tc), with
  // its derivative by Clapeyron's equation at the converged saturation state.
  static double vapourPressure(const Mixture& m, std::size_t i, double T, double* dPdT);

  // Ideal-gas H, S of the mixture's composition at (T, P) as jets of order K.
  template <int K>
  static void idealGas(const Mixture& m, const MixingState& st, Jet<K>& H, Jet<K>& S, bool withEntropy = true);
};

// ---- templates -------------------------------------------------------------------

template <int K>
RootJets<K> MixtureModel::rootJets(const Mixture& m, const MixingState& st, double Z0) {
  const CubicForm& f = *m.form_;
  const double R = kGasConstant;
  const Jet<K> T = Jet<K>::variable(st.T);
  Jet<K> a;
  double fact = 1.0;
  for (int k = 0; k <= K; ++k) {
    if (k > 1) fact *= k;
    a.c[k] = st.a[k] / fact;
  }
  const Jet<K> invT = 1.0 / T;
  RootJets<K> r;
  r.B = invT * (st.b * st.P / R);
  r.A = a * invT * invT * (st.P / (R * R));
  r.Z = Jet<K>::constant(Z0);
  if constexpr (K > 0) {
    // Newton on the cubic in jet arithmetic: each step doubles the number of exact orders.
    const Jet<K>& B = r.B;
    const Jet<K> c2 = (f.u - 1.0) * B - 1.0;
    const Jet<K> c1 = r.A + B * (f.w * B - f.u * (B + 1.0));
    const Jet<K> c0 = -(B * (f.w * B * (B + 1.0) + r.A));
    for (int order = 1; order <= K; order *= 2) {
      const Jet<K> p = ((r.Z + c2) * r.Z + c1) * r.Z + c0;
      const Jet<K> dp = (3.0 * r.Z + 2.0 * c2) * r.Z + c1;
      r.Z = r.Z - p / dp;
    }
    r.Z.c[0] = Z0;  // the polished double root; the Newton step only brings the derivatives
  }
  return r;
}

template <int K>
void MixtureModel::idealGas(const Mixture& m, const MixingState& st, Jet<K>& H, Jet<K>& S, bool withEntropy) {
  const double R = kGasConstant, T = st.T, T0 = kReferenceT;
  double poly[5] = {0, 0, 0, 0, 0};  // Cp/R of the mixture
  double xlnx = 0;
  for (std::size_t i = 0; i < st.n; ++i) {
    const double xi = st.x[i];
    if (xi == 0.0) continue;
    const double* cp = &m.cpPoly_[5 * i];
    for (int k = 0; k < 5; ++k) poly[k] += xi * cp[k];
    if (withEntropy) xlnx += xi * std::log(xi);
  }
  // Integrals of Cp/R and Cp/(R T) from T0, term by term.
  static constexpr double kInverse[6] = {0.0, 1.0, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5};
  double h = 0, sInt = withEntropy ? poly[0] * std::log(T / T0) : 0.0;
  double tk = 1.0, t0k = 1.0;  // T^k, T0^k
  for (int k = 0; k < 5; ++k) {
    if (k > 0) sInt += poly[k] * (tk - t0k) * kInverse[k];
    tk *= T;
    t0k *= T0;
    h += poly[k] * (tk - t0k) * kInverse[k + 1];
  }
  H.c[0] = R * h;
  S.c[0] = withEntropy ? R * (sInt - std::log(st.P / kReferenceP) - xlnx) : 0.0;
  if constexpr (K > 0) {
    const Jet<K> Tj = Jet<K>::variable(T);
    Jet<K> cp = Jet<K>::constant(poly[4]);
    for (int k = 3; k >= 0; --k) cp = cp * Tj + poly[k];
    cp = cp * R;
    const Jet<K> cpOverT = cp / Tj;
    for (int k = 1; k <= K; ++k) {
      H.c[k] = cp.c[k - 1] / k;
      S.c[k] = cpOverT.c[k - 1] / k;
    }
  }
}

template <int K>
BulkJets<K> MixtureModel::bulk(const Mixture& m, const MixingState& st, double Z0, bool withEntropy) {
  static_assert(K <= 2, "the mixing sums carry a_alpha derivatives up to the third");
  const CubicForm& f = *m.form_;
  const double R = kGasConstant, P = st.P, b = st.b;
  const RootJets<K> r = rootJets<K>(m, st, Z0);
  const Jet<K> T = Jet<K>::variable(st.T);
  Jet<K> a, da;  // a_alpha and d a_alpha / dT
  double fact = 1.0;
  for (int k = 0; k <= K; ++k) {
    if (k > 1) fact *= k;
    a.c[k] = st.a[k] / fact;
    da.c[k] = st.a[k + 1] / fact;
  }
  BulkJets<K> out;
  out.Z = r.Z;
  out.V = r.Z * T * (R / P);
  const Jet<K>& V = out.V;
  // J = ln[(2V + b(u - s)) / (2V + b(u + s))] / (b s)
  const Jet<K> J = log((2.0 * V + b * (f.u - f.s)) / (2.0 * V + b * (f.u + f.s))) / (b * f.s);
  Jet<K> Hig, Sig;
  idealGas<K>(m, st, Hig, Sig, withEntropy);
  out.H = Hig + P * V - R * T + (a - T * da) * J;
  if (withEntropy) out.S = Sig + R * log(r.Z - r.B) - da * J;
  const Jet<K> vb = V - b;
  const Jet<K> den = V * V + b * (f.u * V + f.w * b);
  out.dPdV = -R * T / (vb * vb) + a * (2.0 * V + f.u * b) / (den * den);
  out.dPdT = R / vb - da / den;
  double mw = 0;
  for (std::size_t i = 0; i < st.n; ++i) mw += st.x[i] * m.mw_[i];
  out.mw = mw;
  return out;
}

template <int K>
void MixtureModel::lnPhi(const Mixture& m, const MixingState& st, const RootJets<K>& r, double* values,
                         double* derivatives) {
  const CubicForm& f = *m.form_;
  const Jet<K>& Z = r.Z;
  Jet<K> a = Jet<K>::constant(st.a[0]);
  if constexpr (K > 0) a.c[1] = st.a[1];
  // ln phi_i = (b_i/b)(Z - 1 + C) - ln(Z - B) - E psi_i with psi_i = sum_j x_j a_ij,
  // C = A/(B s) ln[(2Z + B(u + s)) / (2Z + B(u - s))], E = 2C / a_alpha.
  const Jet<K> L = log((2.0 * Z + r.B * (f.u + f.s)) / (2.0 * Z + r.B * (f.u - f.s)));
  const Jet<K> C = r.A / r.B * L / f.s;
  const Jet<K> E = 2.0 * C / a;
  const Jet<K> lnZB = log(Z - r.B);
  const Jet<K> common = Z - 1.0 + C;
  const double invB = 1.0 / st.b;
  for (std::size_t i = 0; i < st.n; ++i) {
    const double bi = m.b_[i] * invB;
    const double psi = st.s[i] * st.psi[i];
    values[i] = bi * common.c[0] - lnZB.c[0] - E.c[0] * psi;
    if constexpr (K > 0) {
      const double dpsi = -(m.sSlope_[i] * st.psi[i] + st.s[i] * st.pc[i]) / (2.0 * st.sqrtT);
      if (derivatives) derivatives[i] = bi * common.c[1] - lnZB.c[1] - E.c[1] * psi - E.c[0] * dpsi;
    }
  }
}

}  // namespace zivare::thermo
