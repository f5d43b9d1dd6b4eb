// The flash's building blocks and its refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "engine/thermo/equilibrium/FlashScratch.h"
#include "engine/thermo/equilibrium/FlashTP.h"
#include "engine/thermo/equilibrium/MonotoneRoot.h"
#include "engine/thermo/equilibrium/RachfordRice.h"
#include "engine/thermo/equilibrium/Stability.h"
#include "tests/engine_flash/FlashChecks.h"
#include "tests/engine_flash/ReferenceTable.h"

namespace {

using namespace zivare::thermo;
using namespace zivare::thermo::equilibrium;

double rrSum(const std::vector<double>& z, const std::vector<double>& K, double beta) {
  double s = 0;
  for (std::size_t i = 0; i < z.size(); ++i) s += z[i] * (K[i] - 1) / (1 + beta * (K[i] - 1));
  return s;
}

struct RRCase {
  const char* name;
  std::vector<double> z, K;
};

TEST(RachfordRice, TwoPhaseRootInsideTheWindow) {
  const RRCase cases[] = {
      {"ordinary", {0.5, 0.3, 0.2}, {3.0, 0.8, 0.1}},
      {"nearly all vapour", {0.98, 0.01, 0.01}, {50.0, 0.5, 0.02}},
      // K values within 1e-6 of 1 except one: a narrow window the bare Newton step leaves.
      {"near critical", {0.4, 0.6}, {1.000002, 0.999999}},
      {"huge spread", {0.3, 0.3, 0.4}, {1e8, 1e-3, 1e-12}},
      {"negative flash", {0.5, 0.5}, {1.2, 0.1}},
  };
  for (const RRCase& c : cases) {
    double beta = 0.5;
    ASSERT_TRUE(rachfordRice2(c.z.data(), c.K.data(), c.z.size(), beta)) << c.name;
    for (std::size_t i = 0; i < c.z.size(); ++i) EXPECT_GT(1 + beta * (c.K[i] - 1), 0) << c.name;
    EXPECT_NEAR(rrSum(c.z, c.K, beta), 0, 1e-12) << c.name;
  }
}

TEST(RachfordRice, NoRootWhenEveryKIsOnOneSide) {
  const std::vector<double> z{0.5, 0.5}, K{1.5, 2.0};
  double beta = 0.5;
  EXPECT_FALSE(rachfordRice2(z.data(), K.data(), 2, beta));
}

TEST(RachfordRice, ThreePhasesMeetTheMaterialBalance) {
  // K against phase 0 for phases 1 and 2, chosen so that all three phases exist.
  const std::vector<double> z{0.4, 0.3, 0.3};
  const std::vector<double> K{5.0, 0.2, 0.01, 0.02, 0.05, 30.0};
  double beta[3] = {1.0 / 3, 1.0 / 3, 1.0 / 3};
  ASSERT_TRUE(rachfordRiceMulti(z.data(), K.data(), 3, 3, beta));
  double sumBeta = beta[0] + beta[1] + beta[2];
  EXPECT_NEAR(sumBeta, 1, 1e-12);
  for (int k = 1; k < 3; ++k) {
    double sx = 0;
    for (int i = 0; i < 3; ++i) {
      const double e = beta[0] + beta[1] * K[i] + beta[2] * K[3 + i];
      sx += z[i] * K[(k - 1) * 3 + i] / e;
    }
    EXPECT_NEAR(sx, 1, 1e-12) << "phase " << k;
  }
  for (double b : beta) EXPECT_GT(b, 0);
}

TEST(RachfordRice, ThreePhasesDropAPhaseThatCannotExist) {
  // Phase 2 has every K below 1 against phase 0: at the two-phase answer its fractions
  // would sum below 1, so its amount must go to zero and leave the two-phase answer.
  const std::vector<double> z{0.4, 0.3, 0.3};
  const std::vector<double> K{4.0, 0.5, 0.1, 0.8, 0.9, 0.7};
  double beta[3] = {0.3, 0.3, 0.4};
  ASSERT_TRUE(rachfordRiceMulti(z.data(), K.data(), 3, 3, beta));
  double two = 0.5;
  ASSERT_TRUE(rachfordRice2(z.data(), K.data(), 3, two));
  EXPECT_NEAR(beta[1], two, 1e-10);
  EXPECT_NEAR(beta[0], 1 - two, 1e-10);
  EXPECT_EQ(beta[2], 0);
}

// Michelsen's conditions at the answer: dQ/dbeta_k = 1 - sum_i z_i K_ik / E_i is zero for
// every phase present and not negative for every phase at zero (it would lower Q).
void expectRachfordRiceOptimum(const std::vector<double>& z, const std::vector<double>& K, const double* beta,
                               const char* name) {
  const std::size_t n = z.size();
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    EXPECT_GE(beta[k], 0) << name;
    sum += beta[k];
  }
  EXPECT_NEAR(sum, 1, 1e-12) << name;
  for (int k = 0; k < 3; ++k) {
    double g = 1;
    for (std::size_t i = 0; i < n; ++i) {
      const double e = beta[0] + beta[1] * K[i] + beta[2] * K[n + i];
      g -= z[i] * (k == 0 ? 1.0 : K[(k - 1) * n + i]) / e;
    }
    if (beta[k] > 0)
      EXPECT_NEAR(g, 0, 1e-12) << name << " phase " << k;
    else
      EXPECT_GE(g, -1e-12) << name << " phase " << k;
  }
}

TEST(RachfordRice, ThreePhasesReachTheMinimumFromTheSplitsOfAWaterHydrocarbonFlash) {
  // K values and starts met by the three-phase T-P flash of water + hydrocarbons at 2 MPa
  // (phase 0 the reference). In the first the Newton step keeps pushing an amount that
  // is at zero below zero, so the bare active set stalled; in the second Q is flat to
  // rounding near the minimum.
  const std::vector<double> z{0.5, 0.15, 0.05, 0.1, 0.1, 0.1};
  struct Case {
    const char* name;
    std::vector<double> K;
    std::array<double, 3> start;
  } const cases[] = {
      {"amount leaves at the bound",
       {0.89356732619554013, 1.3868157608975447, 0.88489515384782835, 0.47110408364854567, 0.20034736228351629,
        0.42814925041931839, 6.1584825157658143, 0.104120719392683, 1.1279687624314472, 14.16337203001993,
        267.57874922905228, 49.36608091403933},
       {0.4764299321598871, 0.13617815506071532, 0.38739191277939755}},
      {"flat near the minimum",
       {0.036400749644867815, 29.853938899669782, 1.4511504945053315, 0.082601598004479707, 0.0051126385691809767,
        0.0072647718737884814, 0.32088742236845685, 2.265687434625542, 2.0123089743869249, 2.9701209071563444,
        8.8925733766361486, 1.0994093523746153},
       {0.74778454300288899, 0.12235792979427788, 0.1298575272028332}},
  };
  for (const Case& c : cases) {
    double beta[3] = {c.start[0], c.start[1], c.start[2]};
    int iterations = 0;
    ASSERT_TRUE(rachfordRiceMulti(z.data(), c.K.data(), z.size(), 3, beta, &iterations)) << c.name;
    EXPECT_LE(iterations, 100) << c.name;
    expectRachfordRiceOptimum(z, c.K, beta, c.name);
  }
}

TEST(RachfordRice, ThreePhasesRefuseKValuesThatAreNotPositiveAndFinite) {
  const std::vector<double> z{0.4, 0.3, 0.3};
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (double bad : {nan, inf, 0.0, -1.0}) {
    const std::vector<double> K{5.0, 0.2, bad, 0.02, 0.05, 30.0};
    double beta[3] = {1.0 / 3, 1.0 / 3, 1.0 / 3};
    EXPECT_FALSE(rachfordRiceMulti(z.data(), K.data(), 3, 3, beta)) << bad;
  }
}

// The outer loop's solve: an inner flash that fails where a long step landed is retried
// nearer the last point that worked instead of failing the whole flash.
TEST(FlashOuterLoop, RetriesNearerTheLastGoodPointWhenTheInnerFlashFails) {
  int failures = 0;
  auto eval = [&](double x, double& F, double& dF) {
    if (x > 50) {
      ++failures;
      return false;
    }
    F = x - 10;
    dF = 1;
    return true;
  };
  const ScalarOutcome r = solveMonotone(eval, 1.0, true, 1e-12, 100.0, 80, 1e-3, 1e6);
  EXPECT_GE(failures, 1);
  EXPECT_TRUE(r.converged);
  EXPECT_FALSE(r.innerFailed);
  EXPECT_NEAR(r.x, 10, 1e-10);
}

TEST(FlashOuterLoop, StopsAtTheEdgeOfItsRange) {
  auto eval = [](double x, double& F, double& dF) {
    F = x + 1;  // no root for x > 0
    dF = 1;
    return true;
  };
  const ScalarOutcome r = solveMonotone(eval, 300.0, true, 1e-12, 1.3, 80, 1.0, 1e5);
  EXPECT_FALSE(r.converged);
  EXPECT_GE(r.x, 1.0);
}

// A stability test of a feed with a component absent gives the same answer on a fresh
// workspace as on one a flash of the full feed has just used (whose scratch holds that
// flash's steps for the component).
TEST(Stability, AbsentComponentsMakeTheTestIndependentOfEarlierWork) {
  const auto& rm = flashtest::referenceFeed("ng10", "PR78");
  const double T = 265, P = 11.2e6;  // near the critical point: a slow, accelerated search
  std::vector<double> z = rm.z;
  z.back() = 0;  // no n-hexane
  const std::size_t n = z.size();
  struct Outcome {
    bool found;
    double tm;
    std::vector<double> trial;
    int iterations;
  };
  auto test = [&](equilibrium::FlashWorkspace& ws) {
    Outcome o{false, 0, std::vector<double>(n), 0};
    const int before = ws.iterations;
    o.found = findInstability(*rm.mixture, T, P, z.data(), Root::Stable, ws, o.trial.data(), &o.tm, true);
    o.iterations = ws.iterations - before;
    return o;
  };
  equilibrium::FlashWorkspace fresh(n), used(n);
  ASSERT_TRUE(flashTP(*rm.mixture, rm.z.data(), T, P, used, nullptr));
  const Outcome a = test(fresh), b = test(used);
  EXPECT_EQ(a.found, b.found);
  EXPECT_EQ(a.tm, b.tm);
  EXPECT_EQ(a.iterations, b.iterations);
  EXPECT_EQ(a.trial, b.trial);
}

// The closing test of a converged split, beside its other phase: the same verdict as the
// full test for each phase, in no more iterations; and the feed of that split, tested beside
// the split's vapour, still unstable (a trial on its way to that phase is not cut short).
TEST(Stability, TestBesideTheOtherPhaseOfASplitKeepsTheVerdict) {
  struct State {
    const char* mixture;
    const char* eos;
    double T, P;
  };
  for (const State& s : {State{"ng10", "PR78", 220, 5e6}, State{"ng10", "SRK", 250, 4e6},
                         State{"sour7", "PR78", 240, 3e6}, State{"condensate12", "PR78", 300, 5e6}}) {
    SCOPED_TRACE(std::string(s.mixture) + " " + s.eos + " T=" + std::to_string(s.T) + " P=" + std::to_string(s.P));
    const auto& rm = flashtest::referenceFeed(s.mixture, s.eos);
    const std::size_t n = rm.z.size();
    equilibrium::FlashWorkspace split(n), ws(n);
    ASSERT_TRUE(flashTP(*rm.mixture, rm.z.data(), s.T, s.P, split, nullptr));
    ASSERT_EQ(split.nPhases, 2);
    std::vector<double> trial(n);
    double tm;
    for (int k = 0; k < 2; ++k) {
      const PhaseWork& tested = split.phase[k];
      const std::vector<double> x(tested.x.begin(), tested.x.end()),
          other(split.phase[1 - k].x.begin(), split.phase[1 - k].x.end());
      ws.iterations = 0;
      EXPECT_FALSE(findInstability(*rm.mixture, s.T, s.P, x.data(), tested.root, ws, trial.data(), &tm));
      const int full = ws.iterations;
      ws.iterations = 0;
      EXPECT_FALSE(
          findInstabilityBeside(*rm.mixture, s.T, s.P, x.data(), tested.root, other.data(), ws, trial.data(), &tm));
      EXPECT_LE(ws.iterations, full);
      // 10 K off the split's temperature the other phase is no stationary point, and on one
      // side the phase is unstable: the verdict and tm are the full test's.
      for (double dT : {-10.0, 10.0}) {
        double tmBeside;
        const bool unstable = findInstability(*rm.mixture, s.T + dT, s.P, x.data(), tested.root, ws, trial.data(), &tm);
        EXPECT_EQ(findInstabilityBeside(*rm.mixture, s.T + dT, s.P, x.data(), tested.root, other.data(), ws,
                                        trial.data(), &tmBeside),
                  unstable)
            << "dT=" << dT;
        EXPECT_EQ(tmBeside, tm) << "dT=" << dT;
      }
    }
    const int vapour = split.phase[0].Z > split.phase[1].Z ? 0 : 1;
    const std::vector<double> y(split.phase[vapour].x.begin(), split.phase[vapour].x.end());
    EXPECT_TRUE(
        findInstabilityBeside(*rm.mixture, s.T, s.P, rm.z.data(), Root::Stable, y.data(), ws, trial.data(), &tm));
    EXPECT_LT(tm, 0);
  }
}

class FlashRefusals : public ::testing::Test {
 protected:
  const flashtest::ReferenceFeed& rm = flashtest::referenceFeed("ng10", "PR78");
  void expectInvalid(FlashSpec a, FlashSpec b, const std::string& fragment, std::vector<double> z = {}) {
    if (z.empty()) z = rm.z;
    try {
      flash(*rm.mixture, z, a, b);
      ADD_FAILURE() << "accepted: " << fragment;
    } catch (const ThermoError& e) {
      EXPECT_EQ(e.kind(), ThermoError::Kind::InvalidInput) << e.what();
      EXPECT_NE(std::string(e.what()).find(fragment), std::string::npos) << e.what();
    }
  }
};

TEST_F(FlashRefusals, PairsAndValuesOutOfRange) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const FlashSpec T{SpecType::Temperature, 300}, P{SpecType::Pressure, 1e6};
  expectInvalid(T, {SpecType::Entropy, 10}, "T-S is not supported");
  expectInvalid({SpecType::Enthalpy, 1}, {SpecType::Entropy, 1}, "H-S is not supported");
  expectInvalid(T, T, "T-T is not supported");
  expectInvalid({SpecType::Temperature, 0}, P, "temperature must be above zero, got 0 K");
  expectInvalid(T, {SpecType::Pressure, -5}, "pressure must be above zero, got -5 Pa");
  expectInvalid(P, {SpecType::VapourFraction, 1.5}, "vapour fraction must lie between 0 and 1, got 1.5");
  expectInvalid(P, {SpecType::Enthalpy, nan}, "H is not a finite number");
  expectInvalid(T, {static_cast<SpecType>(7), 1}, "type 7 is not known");
}

TEST_F(FlashRefusals, BadFeeds) {
  const FlashSpec T{SpecType::Temperature, 300}, P{SpecType::Pressure, 1e6};
  expectInvalid(T, P, "feed has 2 mole fractions but the mixture has 10", {0.5, 0.5});
  std::vector<double> z = rm.z;
  z[3] = -0.1;
  expectInvalid(T, P, "feed mole fraction 4 must be finite and not negative, got -0.1", z);
  expectInvalid(T, P, "sum to zero", std::vector<double>(10, 0.0));
}

// Specifications no state of the model's domain meets, and a state far below it: each is
// refused as a bad input naming the bound and the value there, after bounded work. The
// P-H and P-S flashes used to walk T down until a composition went NaN and then failed as
// a bad input about a mole fraction; T = 5 K, below every heat-capacity fit, used to be
// tried and fail as not converged.
TEST(FlashFailures, UnreachableSpecificationsAreRefusedNamingTheBound) {
  const auto& rm = flashtest::referenceFeed("water-hc", "PR78");
  struct Case {
    FlashSpec a, b;
    const char* message;
  } const cases[] = {
      {{SpecType::Pressure, 1e6},
       {SpecType::Enthalpy, -1e12},
       "P-H flash at P=1000000 Pa: H=-1e+12 J/mol lies below what the model's domain reaches, H="},
      {{SpecType::Pressure, 1e6},
       {SpecType::Entropy, -1e9},
       "S=-1000000000 J/(mol K) lies below what the model's domain reaches, S="},
      {{SpecType::Temperature, 300}, {SpecType::Enthalpy, 1e12}, "at its lowest pressure, 1 Pa"},
      {{SpecType::Temperature, 5},
       {SpecType::Pressure, 1e6},
       "temperature 5 K is outside the model's domain for these components, 150 to"},
  };
  for (const Case& c : cases) {
    try {
      const FlashResult r = flash(*rm.mixture, rm.z, c.a, c.b);
      ADD_FAILURE() << c.message << ": answered T=" << r.T << " K, P=" << r.P << " Pa";
    } catch (const ThermoError& e) {
      EXPECT_NE(e.kind(), ThermoError::Kind::NotConverged) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// A fuzz finding: a three-phase feed whose fractions sum to about 6 (a host's flows
// against a total that is not their sum). The flash answers for the normalised feed.
TEST(FlashFeed, FractionsThatDoNotSumToOneGiveTheAnswerOfTheNormalisedFeed) {
  const PropertyPackage* srk = PropertyPackage::find("SRK");
  ASSERT_NE(srk, nullptr);
  std::vector<const Component*> components;
  for (long cas : {74828L, 74986L, 110543L, 7732185L}) components.push_back(ComponentDatabase::instance().find(cas));
  for (const Component* c : components) ASSERT_NE(c, nullptr);
  const Mixture mixture(*srk, components);
  const std::vector<double> flows{4824052.4438126991, 9981160.0027820468, 9999999.9999999888, 4824047.0588235296};
  const double total = 4824047.0588235296;
  std::vector<double> scaled, normalised;
  double sum = 0;
  for (double f : flows) sum += f;
  for (double f : flows) {
    scaled.push_back(f / total);
    normalised.push_back(f / sum);
  }
  const FlashSpec T{SpecType::Temperature, 326.10294117647061}, P{SpecType::Pressure, 4811078.3851174749};
  const FlashResult a = flash(mixture, scaled, T, P), b = flash(mixture, normalised, T, P);
  EXPECT_NEAR(a.H, b.H, 1e-9 * std::fabs(b.H));
  for (std::size_t k = 0; k < 3; ++k) {
    ASSERT_EQ(a.phases[k].present, b.phases[k].present) << k;
    EXPECT_NEAR(a.phases[k].amount, b.phases[k].amount, 1e-10) << k;
    for (std::size_t i = 0; i < a.phases[k].x.size(); ++i) EXPECT_NEAR(a.phases[k].x[i], b.phases[k].x[i], 1e-10);
  }
  flashtest::expectConsistent(mixture, normalised, a, T, P, "scaled feed");
}

TEST(FlashOrder, EitherOrderGivesTheSameState) {
  const auto& rm = flashtest::referenceFeed("ng10", "SRK");
  const FlashSpec P{SpecType::Pressure, 4e6}, H{SpecType::Enthalpy, -4000};
  const FlashResult a = flash(*rm.mixture, rm.z, P, H), b = flash(*rm.mixture, rm.z, H, P);
  EXPECT_EQ(a.T, b.T);
  EXPECT_EQ(a.phases[0].amount, b.phases[0].amount);
}

TEST(FlashBoundary, BubblePointGivesTheIncipientVapour) {
  const auto& rm = flashtest::referenceFeed("aromatics5", "PR78");
  const FlashResult r = flash(*rm.mixture, rm.z, {SpecType::Pressure, 101325}, {SpecType::VapourFraction, 0});
  ASSERT_TRUE(r.phases[0].present);
  EXPECT_EQ(r.phases[0].amount, 0);
  EXPECT_EQ(r.phases[1].amount, 1);
  EXPECT_FALSE(r.phases[2].present);
  // The vapour is richer in benzene (the lightest) than the feed.
  EXPECT_GT(r.phases[0].x[0], rm.z[0]);
}

// A flash begun while its thread's scratch is in use (as a flash made from inside another
// would be) works in scratch of its own: what the other flash wrote stays, and the answer is
// the one a flash on the thread's own scratch gives.
TEST(FlashScratch, AFlashInsideAnotherLeavesItsScratchAlone) {
  const auto& rm = flashtest::referenceFeed("ng10", "PR78");
  const FlashSpec T{SpecType::Temperature, 220}, P{SpecType::Pressure, 5e6};
  const FlashResult alone = flash(*rm.mixture, rm.z, T, P);
  ASSERT_TRUE(alone.phases[0].present && alone.phases[1].present);

  FlashScratch outer(rm.z.size());
  FlashWorkspace& ws = outer.workspace();
  constexpr double kMark = -1234.5;
  std::vector<Doubles*> written = {&ws.K, &ws.hess, &ws.backup.x[0], &ws.predicted.x[2]};
  for (PhaseWork& p : ws.phase) written.insert(written.end(), {&p.x, &p.lnPhi, &p.jac});
  for (Doubles* d : written) std::fill(d->begin(), d->end(), kMark);
  std::fill(ws.pivots.begin(), ws.pivots.end(), -7);
  outer.feed().assign(rm.z.size(), kMark);

  const FlashResult inner = flash(*rm.mixture, rm.z, T, P);
  for (std::size_t k = 0; k < inner.phases.size(); ++k) {
    EXPECT_EQ(inner.phases[k].present, alone.phases[k].present) << "phase " << k;
    EXPECT_EQ(inner.phases[k].amount, alone.phases[k].amount) << "phase " << k;
    EXPECT_EQ(inner.phases[k].x, alone.phases[k].x) << "phase " << k;
  }
  EXPECT_EQ(inner.H, alone.H);
  EXPECT_EQ(inner.S, alone.S);
  for (const Doubles* d : written) EXPECT_TRUE(std::all_of(d->begin(), d->end(), [](double v) { return v == kMark; }));
  EXPECT_TRUE(std::all_of(ws.pivots.begin(), ws.pivots.end(), [](int v) { return v == -7; }));
  EXPECT_EQ(outer.feed(), std::vector<double>(rm.z.size(), kMark));
}

}  // namespace
