// Thermodynamic identities over a table of states, and the exact derivatives against
// Richardson-extrapolated central differences (which catch a wrong analytic term that
// the reference tables do not reach: the codes' derivatives, the composition Jacobian,
// the tangent-plane distance).
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tests/thermo/ReferenceData.h"

namespace zivare::thermo::test {
namespace {

// One row of the parameter table below; T and P are in kelvin and pascal. The names are looked up
// only when the fixture is built, so a misspelt one shows up when the tests run, not when they
// compile.
struct State {
  const char* package;
  const char* mixture;  // a reference mixture
  double T, P;
  // Goes unchanged to the property codes and through rootOfPhase to the methods that take a Root.
  // Comparing the two kinds of call only makes sense while both lead to the same root.
  int phase;
};

// Gas, dense gas, liquids and a two-liquid-forming feed, on both equations of state.
const State kStates[] = {
    {"PR", "ng10", 320.0, 5e6, 0},        {"SRK", "ng10", 320.0, 5e6, 0},    {"PR", "ng10", 200.0, 8e6, 1},
    {"PR", "sour7", 250.0, 3e6, 0},       {"SRK", "sour7", 250.0, 3e6, 1},   {"PR", "water-hc", 350.0, 1e6, 1},
    {"SRK", "water-hc", 450.0, 2e5, 0},   {"PR", "alcohols", 330.0, 1e5, 1}, {"PR", "condensate12", 300.0, 2e7, 0},
    {"SRK", "aromatics5", 380.0, 1e5, 1},
};

std::string labelOf(const State& s) {
  return std::string(s.package) + " " + s.mixture + " T=" + std::to_string(s.T) + " P=" + std::to_string(s.P) +
         " phase " + std::to_string(s.phase);
}

// d f / dT by central differences with one Richardson step: error of order h^4.
double numericalDerivative(const std::function<double(double)>& f, double T) {
  // The step follows T: at 300 K, h is 0.3 K and f is evaluated at 299.7, 299.85, 300.15 and 300.3
  // K. T must not be zero, or the quotients divide by zero.
  const double h = 1e-3 * T;
  const double d1 = (f(T + h) - f(T - h)) / (2 * h);
  // Half the step on each side, so the divisor 2 * (h / 2) is just h.
  const double d2 = (f(T + h / 2) - f(T - h / 2)) / h;
  // The leading error of a central difference is c*h^2, so d1 carries c*h^2 and d2 a quarter of
  // it. In 4 * d2 - d1 these cancel and three times the derivative remains.
  return (4 * d2 - d1) / 3;
}

// gtest builds a new fixture for each test and row, so no mixture is carried over from one test to
// another.
class Identities : public ::testing::TestWithParam<State> {
 protected:
  // The order of these members matters: they are initialised as declared, ref reads s, and m reads
  // both.
  const State& s = GetParam();
  const ReferenceComponents& ref = referenceComponents(s.mixture);
  Mixture m{*PropertyPackage::find(s.package), ref.components};
  // T is an argument of its own so that a difference can shift it while pressure, phase and feed
  // stay those of the row. The derivatives compared are therefore at constant P and composition.
  ValueWithDerivative code(int c, double T) const { return m.mixtureProperty(c, s.phase, T, s.P, ref.z.data()); }
};

TEST_P(Identities, EnthalpyEntropyAndGibbsEnergyAgree) {
  const ValueWithDerivative H = code(3, s.T), G = code(4, s.T), S = code(5, s.T), Cp = code(11, s.T);
  EXPECT_NEAR(Cp.value, H.dT, 1e-12 * std::fabs(Cp.value)) << "Cp = dH/dT";
  // G may be a small remainder of two large terms, so the tolerance is scaled by |H| + T|S|; one
  // relative to G would demand more than rounding allows.
  EXPECT_NEAR(G.value, H.value - s.T * S.value, 1e-12 * (std::fabs(H.value) + s.T * std::fabs(S.value)))
      << "g = h - Ts";
  // The tolerance is not wrapped in fabs: a negative Cp makes it negative and fails the check.
  EXPECT_NEAR(S.dT, Cp.value / s.T, 1e-12 * Cp.value / s.T) << "dS/dT = Cp/T";
  // At constant pressure dH = Cp dT and T dS = Cp dT cancel in dG = dH - T dS - S dT, which leaves
  // -S dT.
  EXPECT_NEAR(G.dT, -S.value, 1e-12 * std::fabs(S.value)) << "dG/dT = -S";
  ValueWithDerivative h, sv;
  m.enthalpyEntropy(s.T, s.P, ref.z.data(), rootOfPhase(s.phase), &h, &sv);
  EXPECT_DOUBLE_EQ(h.value, H.value);
  EXPECT_DOUBLE_EQ(h.dT, H.dT);
  EXPECT_DOUBLE_EQ(sv.value, S.value);
  EXPECT_DOUBLE_EQ(sv.dT, S.dT);
}

// What a flash takes from one evaluation (the stable root and the liquid root's Z beside ln
// phi on a pinned root; the composition Jacobian from the mixing sums that evaluation kept;
// H and S beside the phase identification) is what the calls that ask for it alone answer.
TEST_P(Identities, WhatOneEvaluationAlsoReportsIsWhatItsOwnCallAnswers) {
  const double* z = ref.z.data();
  const std::size_t n = m.size();
  const Root root = rootOfPhase(s.phase);
  // These separate calls give the expected answers once. The stable root and the liquid Z belong
  // to the state, so they must come out the same whichever root is pinned in the loop.
  double Zs = 0;
  const Root stableRoot = m.stableRoot(s.T, s.P, z, &Zs);
  std::vector<double> onLiquid(n);
  const double zLiquid = m.lnPhiIterate(s.T, s.P, z, Root::Liquid, onLiquid.data());
  for (Root pinned : {Root::Vapour, Root::Liquid, Root::Stable}) {
    std::vector<double> lnPhi(n), jac(n * n);
    StableRoot stable;
    const double Z = m.lnPhiIterate(s.T, s.P, z, pinned, lnPhi.data(), nullptr, jac.data(), nullptr, &stable);
    // Equality is exact here and below: a shared evaluation has to repeat the arithmetic of the
    // separate call, and a difference in the last bit fails.
    EXPECT_EQ(stable.Z, Zs) << static_cast<int>(pinned);
    EXPECT_EQ(stable.root, stableRoot) << static_cast<int>(pinned);
    EXPECT_EQ(stable.zLiquid, zLiquid) << static_cast<int>(pinned);
    // Kept, then the Jacobian after another composition was evaluated in between.
    std::vector<double> work(Mixture::mixingDoubles(n)), keptLnPhi(n), keptJac(n * n), other(n, 1.0);
    KeptMixing kept;
    // The kept sums live in the caller's storage, sized by mixingDoubles, so work must stay alive
    // and unchanged until compositionJacobian has read it.
    kept.work = work.data();
    StableRoot keptStable;
    EXPECT_EQ(m.lnPhiKeeping(s.T, s.P, z, pinned, keptLnPhi.data(), kept, &keptStable), Z);
    // Leaves the Jacobian of an equal-amounts mixture in keptJac. The next call must overwrite
    // every entry from the kept sums; if it used the latest evaluation instead, the comparison
    // with jac would fail.
    m.lnPhiIterate(s.T, s.P, other.data(), pinned, onLiquid.data(), nullptr, keptJac.data());
    m.compositionJacobian(kept, keptJac.data());
    EXPECT_EQ(keptLnPhi, lnPhi) << static_cast<int>(pinned);
    EXPECT_EQ(keptJac, jac) << static_cast<int>(pinned);
    EXPECT_EQ(keptStable.Z, stable.Z);
    EXPECT_EQ(keptStable.root, stable.root);
    // ln phi with its T derivative, the Jacobian, the stable root and H and S at once.
    std::vector<double> withT(n), dT(n), bothDT(n), bothJac(n * n);
    m.lnPhiIterate(s.T, s.P, z, pinned, withT.data(), dT.data());
    StableRoot bothStable;
    ValueWithDerivative bothH, bothS, aloneH, aloneS;
    m.enthalpyEntropy(s.T, s.P, z, pinned, &aloneH, &aloneS);
    // keptLnPhi is reused as output, so its comparison with lnPhi has to come before this call.
    EXPECT_EQ(m.lnPhiWithEnergies(s.T, s.P, z, pinned, keptLnPhi.data(), bothDT.data(), bothJac.data(), bothStable,
                                  &bothH, &bothS),
              Z);
    EXPECT_EQ(keptLnPhi, withT) << static_cast<int>(pinned);
    EXPECT_EQ(bothDT, dT) << static_cast<int>(pinned);
    EXPECT_EQ(bothJac, jac) << static_cast<int>(pinned);
    EXPECT_EQ(bothStable.Z, stable.Z);
    EXPECT_EQ(bothStable.root, stable.root);
    EXPECT_EQ(bothStable.zLiquid, stable.zLiquid);
    EXPECT_EQ(bothH.value, aloneH.value);
    EXPECT_EQ(bothH.dT, aloneH.dT);
    EXPECT_EQ(bothS.value, aloneS.value);
    EXPECT_EQ(bothS.dT, aloneS.dT);
  }
  ValueWithDerivative H, S, h, sv;
  const PhaseIdentity both = m.phaseIdentity(s.T, s.P, z, root, &H, &S);
  const PhaseIdentity alone = m.phaseIdentity(s.T, s.P, z, root);
  m.enthalpyEntropy(s.T, s.P, z, root, &h, &sv);
  EXPECT_EQ(both.pip, alone.pip);
  EXPECT_EQ(both.V, alone.V);
  EXPECT_EQ(H.value, h.value);
  EXPECT_EQ(H.dT, h.dT);
  EXPECT_EQ(S.value, sv.value);
  EXPECT_EQ(S.dT, sv.dT);
}

TEST_P(Identities, EveryMixtureDerivativeMatchesDifferences) {
  for (int c : {3, 4, 5, 6, 7, 8, 11}) {
    const double exact = code(c, s.T).dT;
    const double numerical = numericalDerivative([&](double T) { return code(c, T).value; }, s.T);
    // The floor of 1e-3 keeps the tolerance above zero where a derivative vanishes: with exact = 0
    // it is 1e-10.
    EXPECT_NEAR(exact, numerical, 1e-7 * std::fmax(std::fabs(exact), 1e-3)) << labelOf(s) << " code " << c;
  }
}

TEST_P(Identities, ComponentDerivativesMatchDifferences) {
  const std::size_t n = m.size();
  for (int c : {1, 9, 22}) {
    std::vector<double> v(n), d(n), w(n);
    m.componentProperty(c, s.phase, s.T, s.P, ref.z.data(), v.data(), d.data());
    for (std::size_t i = 0; i < n; ++i) {
      const double numerical = numericalDerivative(
          [&](double T) {
            // Each call refills all of w, of which one entry is read, so every component costs
            // four evaluations of the whole vector.
            m.componentProperty(c, s.phase, T, s.P, ref.z.data(), w.data(), nullptr);
            return w[i];
          },
          s.T);
      // A derivative near zero is judged against its value instead: for d = 0 and v = 2 the
      // tolerance is 2e-13.
      EXPECT_NEAR(d[i], numerical, 1e-7 * std::fmax(std::fabs(d[i]), 1e-6 * std::fabs(v[i])))
          << labelOf(s) << " code " << c << " component " << i;
    }
  }
}

TEST_P(Identities, CompositionJacobianIsSymmetricObeysGibbsDuhemAndMatchesDifferences) {
  const std::size_t n = m.size();
  std::vector<double> lnPhi(n), jac(n * n), up(n), down(n);
  m.lnPhi(s.T, s.P, ref.z.data(), rootOfPhase(s.phase), lnPhi.data(), nullptr, jac.data());
  for (std::size_t j = 0; j < n; ++j) {
    double gibbsDuhem = 0, scale = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // Row i is ln phi_i and column j the amount of j. Both entries are the same mixed second
      // derivative of the residual Gibbs energy, hence the symmetry.
      EXPECT_NEAR(jac[i * n + j], jac[j * n + i], 1e-10 * std::fabs(jac[i * n + j]) + 1e-12);
      // Gibbs-Duhem at constant T and P: the changes of ln phi weighted by the mole fractions sum
      // to zero. As the terms cancel, the sum of their magnitudes sets the tolerance.
      gibbsDuhem += ref.z[i] * jac[i * n + j];
      scale += std::fabs(ref.z[i] * jac[i * n + j]);
    }
    EXPECT_NEAR(gibbsDuhem, 0.0, 1e-12 * scale + 1e-14) << labelOf(s) << " column " << j;
    // One mole in all: perturb the amount of j (the engine normalises internally).
    const double h = 1e-6;
    std::vector<double> n1 = ref.z, n2 = ref.z;
    n1[j] += h;
    // The downward step stops at zero, so no amount turns negative. For z_j = 4e-7 it is 4e-7 and
    // dn becomes 1.4e-6; for z_j = 0 the difference is one-sided.
    n2[j] -= std::fmin(h, ref.z[j]);
    const double dn = n1[j] - n2[j];
    m.lnPhi(s.T, s.P, n1.data(), rootOfPhase(s.phase), up.data());
    m.lnPhi(s.T, s.P, n2.data(), rootOfPhase(s.phase), down.data());
    for (std::size_t i = 0; i < n; ++i)
      EXPECT_NEAR(jac[i * n + j], (up[i] - down[i]) / dn, 1e-5 * std::fmax(1.0, std::fabs(jac[i * n + j])))
          << labelOf(s) << " d ln phi_" << i << " / d n_" << j;
  }
}

TEST_P(Identities, TangentPlaneDistanceIsZeroAtTheFeedAndDifferentiatesExactly) {
  // With the feed as its own trial the distance is zero at every temperature, so its slope must
  // vanish too.
  const ValueWithDerivative self = m.interPhaseProperty(10, s.phase, s.T, s.P, ref.z.data(), ref.z.data());
  EXPECT_NEAR(self.value, 0.0, 1e-14);
  EXPECT_NEAR(self.dT, 0.0, 1e-14);
  // A trial rich in the first component.
  std::vector<double> trial(m.size(), 0.01);
  // The trial is not normalised: with ten components it sums to 1.09, and the first makes up about
  // 0.917 of it.
  trial[0] = 1.0;
  const ValueWithDerivative tpd = m.interPhaseProperty(10, s.phase, s.T, s.P, ref.z.data(), trial.data());
  const double numerical = numericalDerivative(
      [&](double T) { return m.interPhaseProperty(10, s.phase, T, s.P, ref.z.data(), trial.data()).value; }, s.T);
  EXPECT_NEAR(tpd.dT, numerical, 1e-7 * std::fmax(std::fabs(tpd.dT), 1e-6)) << labelOf(s);
}

TEST_P(Identities, OnlyTheRatiosOfTheCompositionMatter) {
  std::vector<double> scaled = ref.z;
  // Multiplying by 3.5 rounds, so the normalised fractions can differ in their last bits; the
  // checks below therefore allow a tolerance.
  for (double& v : scaled) v *= 3.5;
  for (int c : {3, 5, 6, 8, 11}) {
    const ValueWithDerivative a = code(c, s.T), b = m.mixtureProperty(c, s.phase, s.T, s.P, scaled.data());
    EXPECT_NEAR(a.value, b.value, 1e-12 * std::fabs(a.value) + 1e-12) << "code " << c;
    EXPECT_NEAR(a.dT, b.dT, 1e-11 * std::fabs(a.dT) + 1e-12) << "code " << c;
  }
}

// Rows are numbered from 0 in the test names, so a name ending in /3 is the first sour7 row;
// labelOf spells the state out in failure messages.
INSTANTIATE_TEST_SUITE_P(States, Identities, ::testing::ValuesIn(kStates));

// Pure components: G - G_ig = RT ln phi ties the residual and ideal-gas codes together,
// and the vapour pressure's Clapeyron slope matches its differences.
struct PureState {
  const char* package;
  // The CAS number without its hyphens: 74828 is 74-82-8.
  long cas;
  double T, P;
  int phase;
};
const PureState kPureStates[] = {
    {"PR", 74828, 150.0, 5e5, 0},    {"PR", 74828, 150.0, 5e6, 1},   {"SRK", 74986, 300.0, 5e5, 0},
    {"SRK", 74986, 300.0, 5e6, 1},   {"PR", 7732185, 400.0, 1e5, 0}, {"PR", 7732185, 400.0, 1e6, 1},
    {"SRK", 1333740, 300.0, 1e7, 0}, {"PR", 124185, 500.0, 2e6, 1},
};

TEST(PureIdentities, ResidualGibbsEnergyIsRTLnPhi) {
  for (const PureState& p : kPureStates) {
    // "PR" in the table stands for PR78 here. The std::string makes == compare the text; two const
    // char pointers would compare addresses.
    const Mixture m = pureMixture(p.package == std::string("PR") ? "PR78" : p.package, p.cas);
    const double G = m.pureProperty(4, p.phase, p.T, p.P, 0).value;
    // Code 38 answers in a unit a thousand times smaller than code 4, so it is scaled before the
    // subtraction.
    const double Gig = m.pureProperty(38, p.phase, p.T, p.P, 0).value / 1000;
    const double lnPhi = m.pureProperty(9, p.phase, p.T, p.P, 0).value;
    EXPECT_NEAR(G - Gig, kGasConstant * p.T * lnPhi, 1e-9 * (std::fabs(G) + std::fabs(Gig)) + 1e-9)
        << p.package << " " << p.cas << " T=" << p.T << " P=" << p.P;
  }
}

TEST(PureIdentities, StableRootIsTheOneOfLowerGibbsEnergy) {
  const Mixture propane = pureMixture("PR78", 74986);  // Psat(300 K) is near 1 MPa
  const double one = 1.0;
  // One pressure on each side of the vapour pressure, so that each root is the stable one once.
  for (double P : {8e5, 1.2e6}) {
    const PhaseState v = propane.phase(300.0, P, &one, Root::Vapour);
    const PhaseState l = propane.phase(300.0, P, &one, Root::Liquid);
    const PhaseState st = propane.phase(300.0, P, &one, Root::Stable);
    // With a single root, vapour and liquid would coincide and the choice below would prove
    // nothing.
    ASSERT_TRUE(v.twoRoots) << P;
    EXPECT_EQ(st.Z, v.G < l.G ? v.Z : l.Z) << P;
  }
}

// Where the reference's numerical d(speed of sound)/dT differs from ours by 4e-8.
TEST(PureIdentities, SpeedOfSoundSlopeIsExactNearTheCriticalPoint) {
  for (const char* eos : {"PR78", "SRK"}) {
    const Mixture methane = pureMixture(eos, 74828);
    const double T = 0.97 * methane.component(0).tc, P = 0.95 * methane.component(0).pc, one = 1.0;
    const double exact = methane.phase(T, P, &one, Root::Vapour).dSpeedOfSounddT;
    const auto w = [&](double t) { return methane.phase(t, P, &one, Root::Vapour).speedOfSound; };
    // A fixed 0.01 K, far below the 1e-3 * T of numericalDerivative, because the speed of sound
    // bends sharply this close to the critical point.
    const double h = 1e-2;  // two Richardson steps: error of order h^6
    const auto d = [&](double step) { return (w(T + step) - w(T - step)) / (2 * step); };
    const double r1 = (4 * d(h / 2) - d(h)) / 3, r2 = (4 * d(h / 4) - d(h / 2)) / 3;
    // Halving the step divides the h^4 error by 16, so 16 * r2 - r1 cancels it and leaves fifteen
    // times the slope.
    EXPECT_NEAR(exact, (16 * r2 - r1) / 15, 2e-10 * std::fabs(exact)) << eos;
  }
}

TEST(PureIdentities, VapourPressureSlopeMatchesDifferencesAndEqualisesFugacities) {
  for (const char* eos : {"PR78", "SRK"}) {
    for (long cas : {74828L, 7732185L, 124185L}) {
      const Mixture m = pureMixture(eos, cas);
      // Below the critical temperature, where a vapour pressure exists.
      const double T = 0.8 * m.component(0).tc;
      const ValueWithDerivative p = m.pureProperty(2, 0, T, 1e5, 0);
      const double numerical = numericalDerivative([&](double t) { return m.pureProperty(2, 0, t, 1e5, 0).value; }, T);
      // The tolerance takes the sign of the slope, so a vapour pressure falling with temperature
      // fails as well.
      EXPECT_NEAR(p.dT, numerical, 1e-7 * p.dT) << eos << " " << cas;
      double lnV = 0, lnL = 0;
      const double one = 1.0;
      m.lnPhi(T, p.value, &one, Root::Vapour, &lnV);
      m.lnPhi(T, p.value, &one, Root::Liquid, &lnL);
      // Both roots are at the same pressure and the substance is pure, so equal ln phi means equal
      // fugacity, the condition that defines the vapour pressure.
      EXPECT_NEAR(lnV, lnL, 1e-12) << eos << " " << cas;
    }
  }
}

}  // namespace
}  // namespace zivare::thermo::test
