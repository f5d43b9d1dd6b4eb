/*
 * Evaluates a cubic equation of state for a mixture: compressibility, fugacity coefficients,
 * energies and their derivatives at a given T, P and composition. The constructor works out the
 * constants per component once. After that an evaluation checks its input, lets mix fill a
 * MixingState, picks a root with chooseRoot and passes both to the property templates. The state
 * points into a work array supplied from outside, so that array has to outlive it. Entry points
 * differ in whether fractions are checked before mixing or judged afterwards by the covolume, and
 * in whether mix also prepares the temperature derivatives that the first-order templates read.
 */
#include <cmath>

#include "engine/thermo/model/InputChecks.h"
#include "engine/thermo/model/MixtureModel.h"

namespace zivare::thermo {

Root rootOfPhase(int phase) {
  switch (phase) {
    case 0: return Root::Vapour;
    case 1:
    // Both liquid phases use the smallest root; what tells them apart is their composition, not
    // the root.
    case 2: return Root::Liquid;
    default:
      invalidInput("phase must be 0 (vapour), 1 (first liquid) or 2 (second liquid), got " + std::to_string(phase));
  }
}

// Keeps the address of the package and the component pointers without copying what they point to,
// so both must outlive the mixture. The parameter is moved from in the initialiser list, which is
// why the body reads components_.
Mixture::Mixture(const PropertyPackage& package, std::vector<const Component*> components)
    : package_(&package), components_(std::move(components)), form_(&cubicForm(package.kind())) {
  const std::size_t n = components_.size();
  if (n == 0) invalidInput("a mixture needs at least one component");
  // Every component is checked before any is read: the kij fill below reads them all.
  for (std::size_t i = 0; i < n; ++i)
    if (!components_[i])
      invalidInput("component " + std::to_string(i) +
                   " of the mixture is missing; give every position a component of the database");
  const double R = kGasConstant;
  ac_.resize(n);
  b_.resize(n);
  m_.resize(n);
  sOffset_.resize(n);
  sSlope_.resize(n);
  oneMinusKij_.resize(n * n);
  cpPoly_.resize(5 * n);
  mw_.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Component* c = components_[i];
    ac_[i] = form_->omegaA * R * R * c->tc * c->tc / c->pc;
    b_[i] = form_->omegaB * R * c->tc / c->pc;
    m_[i] = form_->alphaSlope(c->omega);
    const double sqrtAc = std::sqrt(ac_[i]);
    // Splits sqrt(ac) (1 + m (1 - sqrt(T/Tc))) into offset - slope * sqrt(T), so mix needs a
    // single square root for all components. At T = Tc the two parts leave sqrt(ac).
    sOffset_[i] = sqrtAc * (1.0 + m_[i]);
    sSlope_[i] = sqrtAc * m_[i] / std::sqrt(c->tc);
    for (int k = 0; k < 5; ++k) cpPoly_[5 * i + k] = c->cp[k];
    mw_[i] = c->mw;
    // Row i, column j. mix adds whole rows where the sum for psi_i runs over columns, so the
    // package must give the same kij for (i, j) and (j, i).
    for (std::size_t j = 0; j < n; ++j) oneMinusKij_[i * n + j] = 1.0 - package.kij(c->casInt, components_[j]->casInt);
  }
}

// Does no checking itself: a zero sum gives an infinite inv and NaN fractions, which callers catch
// before or after the call. work must hold 4n doubles and must not overlap xIn; on return st
// points into it.
void MixtureModel::mix(const Mixture& m, double T, double P, const double* xIn, bool derivatives, double* work,
                       MixingState& st) {
  const std::size_t n = m.size();
  double* __restrict__ x = work;
  double* __restrict__ s = x + n;
  double* __restrict__ psi = s + n;
  double* __restrict__ pc = psi + n;
  const double* __restrict__ offset = m.sOffset_.data();
  const double* __restrict__ slope = m.sSlope_.data();
  const double* __restrict__ bi = m.b_.data();
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += xIn[i];
  const double inv = 1.0 / sum;
  const double sqrtT = std::sqrt(T);
  double b = 0;
  for (std::size_t i = 0; i < n; ++i) {
    x[i] = xIn[i] * inv;
    s[i] = offset[i] - slope[i] * sqrtT;
    psi[i] = 0;
    pc[i] = 0;
    b += x[i] * bi[i];
  }
  // psi_i = sum_j (1 - k_ij) x_j s_j, by rows of the symmetric matrix; absent
  // components are skipped, so a pure component costs O(n). Rows are added two at a time
  // (one pass over psi for both), each term in its turn, as one at a time would.
  auto present = [&](std::size_t j) {
    while (j < n && x[j] == 0.0) ++j;
    return j;
  };
  // Takes the present components in pairs. With x = {0.5, 0, 0.3, 0.2} the first pass adds rows 0
  // and 2, then j = 3 finds no partner (k = n = 4) and is added alone. The break keeps row2 from
  // being taken past the end of the matrix.
  for (std::size_t j = present(0); j < n;) {
    const std::size_t k = present(j + 1);
    const double* __restrict__ row = &m.oneMinusKij_[j * n];
    const double xs = x[j] * s[j];
    if (k == n) {
      if (derivatives) {
        const double xc = x[j] * slope[j];
        for (std::size_t i = 0; i < n; ++i) {
          psi[i] += row[i] * xs;
          pc[i] += row[i] * xc;
        }
      } else {
        for (std::size_t i = 0; i < n; ++i) psi[i] += row[i] * xs;
      }
      break;
    }
    const double* __restrict__ row2 = &m.oneMinusKij_[k * n];
    const double xs2 = x[k] * s[k];
    if (derivatives) {
      const double xc = x[j] * slope[j], xc2 = x[k] * slope[k];
      for (std::size_t i = 0; i < n; ++i) {
        // Evaluated left to right, so the rounding matches adding the rows singly. Writing it as
        // psi[i] += with both products on the right would sum them first and could change the last
        // bits.
        psi[i] = psi[i] + row[i] * xs + row2[i] * xs2;
        pc[i] = pc[i] + row[i] * xc + row2[i] * xc2;
      }
    } else {
      for (std::size_t i = 0; i < n; ++i) psi[i] = psi[i] + row[i] * xs + row2[i] * xs2;
    }
    j = present(k + 1);
  }
  // a = sum x s psi; with s' = -c / (2 sqrt T) all T derivatives follow from
  // S2 = sum x c psi and S3 = sum x c pc.
  double a = 0, s2 = 0, s3 = 0;
  for (std::size_t i = 0; i < n; ++i) {
    a += x[i] * s[i] * psi[i];
    if (derivatives) {
      s2 += x[i] * m.sSlope_[i] * psi[i];
      s3 += x[i] * m.sSlope_[i] * pc[i];
    }
  }
  st.n = n;
  st.T = T;
  st.sqrtT = sqrtT;
  st.P = P;
  st.x = x;
  st.s = s;
  st.psi = psi;
  st.pc = pc;
  st.b = b;
  st.a[0] = a;
  if (derivatives) {
    // Since s' = -c / (2 sqrt T) and psi' = -pc / (2 sqrt T), a' = -S2 / sqrt T and S2' = -S3 / (2
    // sqrt T). Differentiating again gives a'' = (S2 / T^1.5 + S3 / T) / 2, and once more a''' =
    // -1.5 a'' / T, which is where the factor -0.75 comes from.
    const double invT = 1.0 / T, invSqrtT = sqrtT * invT, invT15 = invSqrtT * invT;
    st.a[1] = -s2 * invSqrtT;
    st.a[2] = 0.5 * (s2 * invT15 + s3 * invT);
    st.a[3] = -0.75 * invT * (s2 * invT15 + s3 * invT);
  } else {
    st.a[1] = st.a[2] = st.a[3] = 0;
  }
  const double RT = kGasConstant * T;
  st.A = a * P / (RT * RT);
  st.B = b * P / RT;
  const CubicForm& f = *m.form_;
  const double B = st.B, A = st.A;
  // Coefficients of Z^2, Z and 1, with a leading coefficient of 1. For u = 2 and w = -1 they
  // become B - 1, A - 3B^2 - 2B and -(AB - B^2 - B^3). rootJets writes the same polynomial in
  // jets, so a change here has to be made there too.
  const CubicRoots roots = solveCubic((f.u - 1.0) * B - 1.0, A + B * (f.w * B - f.u * (B + 1.0)),
                                      -(B * (f.w * B * (B + 1.0) + A)));
  st.roots = physicalRoots(roots, B);
}

// Needs B above zero and Z above B, or the division and the first logarithm fail. A and B are the
// same for both roots of one state, so comparing two results compares the Gibbs energies of the
// roots.
double MixtureModel::gibbsDeparture(const CubicForm& f, double A, double B, double Z) {
  return Z - 1.0 - std::log(Z - B) -
         A / (B * f.s) * std::log((2.0 * Z + B * (f.u + f.s)) / (2.0 * Z + B * (f.u - f.s)));
}

double MixtureModel::chooseRoot(const Mixture& m, const MixingState& st, Root root) {
  switch (root) {
    case Root::Vapour: return st.roots.vapour;
    case Root::Liquid: return st.roots.liquid;
    case Root::Stable: break;
  }
  // Without two distinct roots there is nothing to compare, and the logarithms are saved. In the
  // comparison below a tie, or a NaN on either side, falls to the vapour root.
  if (!st.roots.distinct) return st.roots.vapour;
  const double gV = gibbsDeparture(*m.form_, st.A, st.B, st.roots.vapour);
  const double gL = gibbsDeparture(*m.form_, st.A, st.B, st.roots.liquid);
  return gL < gV ? st.roots.liquid : st.roots.vapour;
}

namespace {

// checkTemperature and checkPressure with the test that passes inline: the solvers' iterates
// are checked on every evaluation.
inline void checkState(double T, double P) {
  // The comparisons alone refuse NaN but would let positive infinity through, hence isfinite.
  if (std::isfinite(T) && T > 0.0 && std::isfinite(P) && P > 0.0) return;
  checkTemperature(T);
  checkPressure(P);
}

}  // namespace

void Mixture::mixChecked(double T, double P, const double* x, double* ws, MixingState& st) const {
  checkState(T, P);
  checkComposition(*this, x);
  // Derivatives are always requested here, because bulk reads a' even at its lowest order and
  // lnPhi<1> reads pc.
  MixtureModel::mix(*this, T, P, x, true, ws, st);
}

PhaseState Mixture::phase(double T, double P, const double* x, Root root) const {
  return phaseState(T, P, x, root, true);
}

PhaseState Mixture::bulkPhase(double T, double P, const double* x, Root root) const {
  return phaseState(T, P, x, root, false);
}

PhaseState Mixture::phaseState(double T, double P, const double* x, Root root, bool withFugacities) const {
  ScratchBuffer ws(MixtureModel::workspaceSize(*this));
  MixingState st;
  mixChecked(T, P, x, ws.data(), st);
  const double Z0 = MixtureModel::chooseRoot(*this, st, root);
  // Second order is needed because Cp is dH/dT and dCp/dT is therefore the second derivative of H,
  // which takes a''' from the mixing sums.
  const BulkJets<2> j = MixtureModel::bulk<2>(*this, st, Z0);
  const Jet<1> cp = derivativeOf(j.H);
  const Jet<1> T1 = Jet<1>::variable(T);
  const Jet<1> dPdT = truncated<1>(j.dPdT), dPdV = truncated<1>(j.dPdV), V = truncated<1>(j.V);
  // Cv = Cp + T (dP/dT)^2 / (dP/dV), where dP/dV is negative on a mechanically stable root, so Cv
  // is below Cp. For an ideal gas, dP/dT = R/V and dP/dV = -RT/V^2 make the added term -R.
  const Jet<1> cv = cp + T1 * dPdT * dPdT / dPdV;
  // w^2 = -V^2 (dP/dV) (Cp/Cv) / M, with 1e-3 turning g/mol into kg/mol so the result is in m/s.
  // The ideal gas limit is Cp/Cv * RT / M.
  const Jet<1> w = sqrt(-(V * V) * dPdV * cp / cv / (j.mw * 1e-3));
  const Jet<2> G = j.H - Jet<2>::variable(T) * j.S;
  PhaseState out;
  out.Z = j.Z.value();
  out.V = j.V.value();
  out.H = j.H.value();
  out.S = j.S.value();
  out.G = G.value();
  out.Cp = cp.value();
  out.Cv = cv.value();
  out.speedOfSound = w.value();
  out.dZdT = j.Z.derivative();
  out.dVdT = j.V.derivative();
  out.dHdT = j.H.derivative();
  out.dSdT = j.S.derivative();
  out.dGdT = G.derivative();
  out.dCpdT = cp.derivative();
  out.dSpeedOfSounddT = w.derivative();
  out.twoRoots = st.roots.distinct;
  if (!withFugacities) return out;
  out.lnPhi.resize(size());
  out.dLnPhidT.resize(size());
  // First-order jets are rebuilt from the same Z0, since ln phi is wanted with just its first T
  // derivative.
  const RootJets<1> r = MixtureModel::rootJets<1>(*this, st, Z0);
  MixtureModel::lnPhi<1>(*this, st, r, out.lnPhi.data(), out.dLnPhidT.data());
  return out;
}

namespace {

// Vapour where Z is the largest root within rounding, Liquid otherwise.
Root rootOf(const MixingState& st, double Z) {
  const double zv = st.roots.vapour;
  // With a single root this answers Vapour even for a dense liquid or a call pinned to Liquid.
  // With roots 0.9 and 0.1, Z = 0.1 differs by 0.8, far above 9e-13, and is Liquid.
  return std::fabs(zv - Z) <= 1e-12 * zv ? Root::Vapour : Root::Liquid;
}

// The covolume sums the normalised fractions: one that is not finite and positive shows a
// composition the full check refuses, with its message.
void refuseUnusable(const Mixture& m, const double* x, const MixingState& st) {
  // Written so that NaN fails the test. Fractions summing to zero, or one NaN among them, turn all
  // the normalised fractions and so b into NaN. If the full check still accepts the input, the
  // message below reports the covolume itself.
  if (st.b > 0 && std::isfinite(st.b)) return;
  checkComposition(m, x);
  invalidInput("mole fractions give a covolume of " + formatNumber(st.b) +
               " m3/mol; they must be finite, not negative and sum above zero");
}

}  // namespace

Root Mixture::stableRoot(double T, double P, const double* x, double* Z, double* Zvapour) const {
  checkState(T, P);
  ScratchBuffer ws(MixtureModel::workspaceSize(*this));
  MixingState st;
  // No T derivatives: choosing the root reads A, B and the roots alone. The refusal that follows
  // comes before Z and Zvapour are written, so they stay untouched when it throws.
  MixtureModel::mix(*this, T, P, x, false, ws.data(), st);
  refuseUnusable(*this, x, st);
  const double Zs = MixtureModel::chooseRoot(*this, st, Root::Stable);
  if (Z) *Z = Zs;
  if (Zvapour) *Zvapour = st.roots.vapour;
  return rootOf(st, Zs);
}

double Mixture::lnPhi(double T, double P, const double* x, Root root, double* lnPhi, double* dLnPhidT, double* dLnPhidn,
                      Root* rootTaken) const {
  checkState(T, P);
  // The full composition check is what separates this from lnPhiIterate; from here on both run the
  // same code.
  checkComposition(*this, x);
  return lnPhiOfMixing(T, P, x, root, lnPhi, dLnPhidT, dLnPhidn, rootTaken);
}

double Mixture::lnPhiIterate(double T, double P, const double* x, Root root, double* lnPhi, double* dLnPhidT,
                             double* dLnPhidn, Root* rootTaken, StableRoot* stable) const {
  checkState(T, P);
  return lnPhiOfMixing(T, P, x, root, lnPhi, dLnPhidT, dLnPhidn, rootTaken, stable);
}

namespace {

// The stable root at (T, P, x) from its mixing sums, beside Z on `root`.
void noteStableRoot(const Mixture& m, const MixingState& st, Root root, double Z, StableRoot& stable) {
  // A call that asked for the stable root already has its Z, so the two Gibbs departures are not
  // worked out twice.
  stable.Z = root == Root::Stable ? Z : MixtureModel::chooseRoot(m, st, Root::Stable);
  stable.root = rootOf(st, stable.Z);
  stable.zLiquid = st.roots.liquid;
}

}  // namespace

double Mixture::lnPhiOfMixing(double T, double P, const double* x, Root root, double* lnPhi, double* dLnPhidT,
                              double* dLnPhidn, Root* rootTaken, StableRoot* stable) const {
  ScratchBuffer ws(MixtureModel::workspaceSize(*this));
  MixingState st;
  // The derivative flag must agree with the template order chosen below. Without it a' and pc stay
  // zero, and lnPhi<1> would return wrong temperature derivatives with no error.
  MixtureModel::mix(*this, T, P, x, dLnPhidT != nullptr, ws.data(), st);
  refuseUnusable(*this, x, st);
  const double Z = MixtureModel::chooseRoot(*this, st, root);
  if (dLnPhidT) {
    MixtureModel::lnPhi<1>(*this, st, MixtureModel::rootJets<1>(*this, st, Z), lnPhi, dLnPhidT);
  } else {
    MixtureModel::lnPhi<0>(*this, st, MixtureModel::rootJets<0>(*this, st, Z), lnPhi, nullptr);
  }
  if (dLnPhidn) MixtureModel::lnPhiCompositionJacobian(*this, st, Z, dLnPhidn);
  if (rootTaken) *rootTaken = rootOf(st, Z);
  if (stable) noteStableRoot(*this, st, root, Z, *stable);
  return Z;
}

double Mixture::lnPhiKeeping(double T, double P, const double* x, Root root, double* lnPhi, KeptMixing& kept,
                             StableRoot* stable) const {
  checkState(T, P);
  MixingState st;
  // Mixes straight into the caller's storage, which must be non-null and keep its contents until
  // compositionJacobian has run; another call on the same storage overwrites them.
  MixtureModel::mix(*this, T, P, x, false, kept.work, st);
  refuseUnusable(*this, x, st);
  const double Z = MixtureModel::chooseRoot(*this, st, root);
  MixtureModel::lnPhi<0>(*this, st, MixtureModel::rootJets<0>(*this, st, Z), lnPhi, nullptr);
  if (stable) noteStableRoot(*this, st, root, Z, *stable);
  // Written last, so kept describes one consistent state only once the call has returned normally.
  kept.T = T;
  kept.P = P;
  kept.b = st.b;
  kept.a = st.a[0];
  kept.Z = Z;
  return Z;
}

void Mixture::compositionJacobian(const KeptMixing& kept, double* dLnPhidn) const {
  // What the Jacobian reads of the mixing sums; mix lays out x, s, psi and pc in its work.
  const std::size_t n = size();
  // Rebuilds just the fields lnPhiCompositionJacobian reads. If that function comes to use another
  // one, such as A or pc, it must be set here or it will be read as zero or null. The offsets n
  // and 2n follow the order x, s, psi, pc set in mix.
  MixingState st;
  st.n = n;
  st.T = kept.T;
  st.P = kept.P;
  st.s = kept.work + n;
  st.psi = kept.work + 2 * n;
  st.b = kept.b;
  st.a[0] = kept.a;
  MixtureModel::lnPhiCompositionJacobian(*this, st, kept.Z, dLnPhidn);
}

void Mixture::enthalpyEntropy(double T, double P, const double* x, Root root, ValueWithDerivative* H,
                              ValueWithDerivative* S) const {
  ScratchBuffer ws(MixtureModel::workspaceSize(*this));
  MixingState st;
  mixChecked(T, P, x, ws.data(), st);
  // First-order jets are enough for H and S with one derivative; either pointer may be null.
  const BulkJets<1> j = MixtureModel::bulk<1>(*this, st, MixtureModel::chooseRoot(*this, st, root));
  if (H) *H = {j.H.value(), j.H.derivative()};
  if (S) *S = {j.S.value(), j.S.derivative()};
}

double Mixture::enthalpyEntropy(double T, double P, const double* x, Root root, ValueWithDerivative* H,
                                ValueWithDerivative* S, double* lnPhi, double* dLnPhidT) const {
  ScratchBuffer ws(MixtureModel::workspaceSize(*this));
  MixingState st;
  mixChecked(T, P, x, ws.data(), st);
  const double Z = MixtureModel::chooseRoot(*this, st, root);
  const BulkJets<1> j = MixtureModel::bulk<1>(*this, st, Z);
  if (H) *H = {j.H.value(), j.H.derivative()};
  if (S) *S = {j.S.value(), j.S.derivative()};
  MixtureModel::lnPhi<1>(*this, st, MixtureModel::rootJets<1>(*this, st, Z), lnPhi, dLnPhidT);
  return Z;
}

double Mixture::lnPhiWithEnergies(double T, double P, const double* x, Root root, double* lnPhi, double* dLnPhidT,
                                  double* dLnPhidn, StableRoot& stable, ValueWithDerivative* H,
                                  ValueWithDerivative* S) const {
  checkState(T, P);
  ScratchBuffer ws(MixtureModel::workspaceSize(*this));
  MixingState st;
  MixtureModel::mix(*this, T, P, x, true, ws.data(), st);
  refuseUnusable(*this, x, st);
  const double Z = MixtureModel::chooseRoot(*this, st, root);
  // The bulk jets cost ideal-gas integrals and logarithms, so they are skipped when neither energy
  // is wanted.
  if (H || S) {
    const BulkJets<1> j = MixtureModel::bulk<1>(*this, st, Z);
    if (H) *H = {j.H.value(), j.H.derivative()};
    if (S) *S = {j.S.value(), j.S.derivative()};
  }
  MixtureModel::lnPhi<1>(*this, st, MixtureModel::rootJets<1>(*this, st, Z), lnPhi, dLnPhidT);
  if (dLnPhidn) MixtureModel::lnPhiCompositionJacobian(*this, st, Z, dLnPhidn);
  // stable is filled after the other results, from the same mixing sums, and costs no further
  // solution of the cubic.
  noteStableRoot(*this, st, root, Z, stable);
  return Z;
}

void MixtureModel::lnPhiCompositionJacobian(const Mixture& m, const MixingState& st, double Z, double* jac) {
  // Michelsen and Mollerup's reduced residual Helmholtz energy
  // F = -n g(V, B) - D(T) f(V, B) / T with B = sum n_i b_i and D = sum n_i n_j a_ij,
  // evaluated for one mole in all.
  const CubicForm& cf = *m.form_;
  const double R = kGasConstant, T = st.T, RT = R * T;
  const double b = st.b, a = st.a[0];
  // The volume comes from Z and not from a new solution, so Z must be the root belonging to this
  // T, P, a and b.
  const double V = Z * RT / st.P;
  const double vb = V - b;
  const double den = V * V + b * (cf.u * V + cf.w * b);
  const double f = std::log((2.0 * V + b * (cf.u + cf.s)) / (2.0 * V + b * (cf.u - cf.s))) / (R * b * cf.s);
  const double fV = -1.0 / (R * den);
  // f(V, B) is homogeneous of degree -1, so V fV + B fB = -f gives fB without differentiating the
  // logarithm. Its first derivatives are of degree -2, which gives fBV and fBB below in the same
  // way.
  const double fB = -(f + V * fV) / b;
  const double fVV = (2.0 * V + cf.u * b) / (R * den * den);
  const double fBV = -(2.0 * fV + V * fVV) / b;
  const double fBB = -(2.0 * fB + V * fBV) / b;
  const double gV = b / (V * vb), gB = -1.0 / vb;
  const double gVV = -1.0 / (vb * vb) + 1.0 / (V * V), gBV = 1.0 / (vb * vb), gBB = -1.0 / (vb * vb);
  // Second derivatives of F, with n = 1, B = b and D = a put in after differentiating. F is linear
  // in D, so there is no FDD term.
  const double FnB = -gB, FBD = -fB / T, FBB = -gBB - a * fBB / T, FD = -f / T;
  const double FnV = -gV, FBV = -gBV - a * fBV / T, FDV = -fV / T, FVV = -gVV - a * fVV / T;
  const double dPdV = -RT * FVV - RT / (V * V);
  const std::size_t n = st.n;
  // Per component, once: D_i = dD/dn_i and dP/dn_i (constant T, V). Each entry is then
  // F_ij + 1 + dP_i dP_j / (RT dP/dV), summed in the order of its formula.
  ScratchBuffer scratch(2 * n);
  double* D = scratch.data();
  double* dP = D + n;
  for (std::size_t i = 0; i < n; ++i) {
    D[i] = 2.0 * st.s[i] * st.psi[i];
    dP[i] = RT * (1.0 / V - (FnV + FBV * m.b_[i] + FDV * D[i]));
  }
  // dP/dV tends to zero where two roots merge, and the Jacobian entries then grow without bound.
  const double scale = 1.0 / (RT * dPdV);
  const double* bv = m.b_.data();
  const double* s = st.s;
  for (std::size_t i = 0; i < n; ++i) {
    const double bi = bv[i], Di = D[i], dPi = dP[i], si = s[i];
    const double* row = &m.oneMinusKij_[i * n];
    for (std::size_t j = i; j < n; ++j) {
      const double bj = bv[j], Dj = D[j];
      const double Fij = FnB * (bi + bj) + FBD * (bi * Dj + bj * Di) + FBB * bi * bj + FD * 2.0 * row[j] * si * s[j];
      // The matrix is symmetric, so the upper triangle is computed and mirrored. In the ideal gas
      // limit F_ij = 0, dP_i = RT/V and dP/dV = -RT/V^2, so an entry is 1 - 1 = 0, as it must be
      // when ln phi does not depend on composition.
      jac[i * n + j] = jac[j * n + i] = Fij + 1.0 + dPi * dP[j] * scale;
    }
  }
}

}  // namespace zivare::thermo
