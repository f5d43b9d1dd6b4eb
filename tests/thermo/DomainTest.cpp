// The model's domain: states it cannot answer meaningfully are refused as bad input with a
// text naming the value and the domain; inside it every answer is finite.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/thermo/equilibrium/Flash.h"
#include "engine/thermo/model/Domain.h"
#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo {
namespace {

// Keeps the order of the CAS list, which feed vectors must follow. An unknown number would put a
// null into the list, since find() reports a miss that way.
Mixture mixtureOf(std::initializer_list<long> cas) {
  std::vector<const Component*> components;
  for (long c : cas) components.push_back(ComponentDatabase::instance().find(c));
  return Mixture(*PropertyPackage::find("PR"), components);
}

// Built on first use and kept, so the tests can hold references and pointers to it.
const Mixture& methaneEthane() {
  static const Mixture m = mixtureOf({74828, 74840});
  return m;
}

// The natural-gas example (examples/natural-gas.json).
const Mixture& naturalGas() {
  static const Mixture m = mixtureOf({7727379, 124389, 74828, 74840, 74986, 75285, 106978, 78784, 109660, 110543});
  return m;
}
// Matched by position to the CAS list in naturalGas(): 0.85 belongs to 74828, methane. The ten
// fractions sum to 1.
const std::vector<double> kNaturalGasZ{0.01, 0.015, 0.85, 0.06, 0.03, 0.008, 0.01, 0.005, 0.004, 0.008};
const std::vector<double> kHalfHalf{0.5, 0.5};

// The calls capture locals of the test by reference, so they must run before that test function
// returns.
struct Refused {
  const char* what;
  std::function<void()> call;
  const char* message;
};

// Short makers for flash specifications, so that a case reads like its name: T(300), H(1e9) is a
// T-H flash.
FlashSpec T(double v) { return {SpecType::Temperature, v}; }
FlashSpec P(double v) { return {SpecType::Pressure, v}; }
FlashSpec H(double v) { return {SpecType::Enthalpy, v}; }
FlashSpec S(double v) { return {SpecType::Entropy, v}; }

// Covers both ways out of the domain: a temperature or pressure given directly, and an enthalpy or
// entropy that no state inside the domain reaches.
TEST(Domain, MeaninglessStatesAreRefusedNamingTheValueAndTheDomain) {
  const Mixture& m = methaneEthane();
  const double* x = kHalfHalf.data();
  // The expected limits lie beyond the fitted heat-capacity range, at 0.75 of its lower end and
  // 1.5 times its upper end: ethane's 50 to 1000 K gives 37.5 to 1500 K. A change to the fit
  // ranges or to these margins changes the texts below.
  const Refused cases[] = {
      {"P 1e308", [&] { m.mixtureProperty(3, 0, 300, 1e308, x); },
       "pressure 1e+308 Pa is outside the model's domain, 1 to 1000000000 Pa"},
      {"T 1e100", [&] { m.mixtureProperty(3, 0, 1e100, 1e5, x); },
       "temperature 1e+100 K is outside the model's domain for these components, 37.5 to 1500 K"},
      {"T 1e-100", [&] { m.mixtureProperty(5, 1, 1e-100, 1e5, x); }, "temperature 1e-100 K is outside"},
      {"T 1e10", [&] { m.mixtureProperty(3, 0, 1e10, 1e5, x); }, "upper end is set by"},
      {"pure vapour pressure at 1 K", [&] { m.pureProperty(2, 0, 1, 1e5, 1); },
       "lower end is set by ethane, whose ideal-gas heat capacity is fitted over 50 to 1000 K"},
      {"ideal gas at 1e4 K", [&] { m.pureProperty(37, 0, 1e4, 1e5, 0); }, "temperature 10000 K is outside"},
      {"ln phi below 1 Pa",
       [&] {
         // 0.9 Pa sits just under the lower pressure limit of 1 Pa, so the limit itself is tested
         // and not merely some far-off value.
         double v[2];
         m.componentProperty(9, 0, 300, 0.9, x, v, nullptr);
       },
       "pressure 0.9 Pa is outside"},
      {"tangent plane at 2 GPa", [&] { m.interPhaseProperty(10, 0, 300, 2e9, x, x); }, "pressure 2000000000 Pa"},
      {"flash at 1 K", [&] { flash(m, kHalfHalf, T(1), P(1e5)); }, "temperature 1 K is outside"},
      {"flash at 1e12 Pa", [&] { flash(m, kHalfHalf, P(1e12), H(0)); }, "pressure 1e+12 Pa"},
      {"P-H far above", [&] { flash(m, kHalfHalf, P(1e5), H(1e12)); },
       "P-H flash at P=100000 Pa: H=1e+12 J/mol lies above what the model's domain reaches, H="},
      {"P-H far below", [&] { flash(m, kHalfHalf, P(1e5), H(-1e9)); }, "at its lowest temperature, 37.5 K"},
      {"P-S far above", [&] { flash(m, kHalfHalf, P(1e5), S(1e6)); }, "at its highest temperature, 1500 K"},
      {"T-H far above", [&] { flash(m, kHalfHalf, T(300), H(1e9)); }, "at its lowest pressure, 1 Pa"},
      // n-hexane's fit starts at 200 K: the natural gas is answered down to 150 K.
      {"natural gas at 140 K", [&] { flash(naturalGas(), kNaturalGasZ, T(140), P(1e6)); },
       "150 to 1171.5 K: its lower end is set by n-butane"},
  };
  for (const Refused& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << c.what << ": answered";
    } catch (const ThermoError& e) {
      // A solver that ran and gave up would report NotConverged. That is not accepted here: the
      // state has to be turned down for what it is.
      EXPECT_NE(e.kind(), ThermoError::Kind::NotConverged) << c.what << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

// Whatever the domain allows, each component's polynomial is physically sensible there.
TEST(Domain, EveryHeatCapacityPolynomialIsSensibleOverItsDomain) {
  // The domain must contain the whole fitted range, so the samples below also cover the stretches
  // where the polynomial is extrapolated.
  for (const Component& c : ComponentDatabase::instance().components()) {
    EXPECT_LE(c.domainTmin, c.cpTmin) << c.name;
    EXPECT_GE(c.domainTmax, c.cpTmax) << c.name;
    // 401 evenly spaced points, both ends included. For a domain of 37.5 to 1500 K the step is
    // 1462.5 / 400, about 3.66 K.
    for (int k = 0; k <= 400; ++k) {
      // This local T hides the specification maker T() above. The product is formed in double
      // before the division, so k / 400 is not an integer division.
      const double T = c.domainTmin + (c.domainTmax - c.domainTmin) * k / 400;
      // Horner's form of the fourth-degree polynomial, with cp[0] as the constant term.
      const double cp = c.cp[0] + T * (c.cp[1] + T * (c.cp[2] + T * (c.cp[3] + T * c.cp[4])));
      EXPECT_GE(cp, 2.5) << c.name << " at " << T << " K";
    }
  }
}

// Everyday states stay inside: hot methane, and the natural gas's bubble point at 3 MPa.
TEST(Domain, EverydayStatesStayInside) {
  // 1300 K is hot but inside the domain, so the limits may not be tightened to the point of
  // refusing it.
  const Mixture methane = mixtureOf({74828});
  const FlashResult hot = flash(methane, {1.0}, T(1300), P(1e5));
  EXPECT_TRUE(std::isfinite(hot.H));
  // A vapour fraction of 0 at fixed pressure asks for the bubble point, so temperature is the
  // unknown; results from 180.7 to 180.9 K pass.
  const FlashResult bubble = flash(naturalGas(), kNaturalGasZ, P(3e6), {SpecType::VapourFraction, 0});
  EXPECT_NEAR(bubble.T, 180.8, 0.1);
}

// Looks into the phases as well as the totals, since a single bad mole fraction can hide behind
// finite T, P, H and S.
bool finiteResult(const FlashResult& r) {
  if (!std::isfinite(r.T) || !std::isfinite(r.P) || !std::isfinite(r.H) || !std::isfinite(r.S)) return false;
  for (const FlashPhase& p : r.phases) {
    if (!std::isfinite(p.amount)) return false;
    for (double v : p.x)
      if (!std::isfinite(v)) return false;
  }
  return true;
}

// A sweep over T and P from far below to far beyond the domain: every property code and
// every flash either refuses or answers with finite numbers.
TEST(Domain, NoAnswerIsEverANumberThatIsNotFinite) {
  // Holds a pointer, so the mixtures must outlive the sweep; those used are function-local
  // statics.
  struct Feed {
    const Mixture* m;
    std::vector<double> z;
  };
  static const Mixture polar = mixtureOf({67561, 64175, 7732185, 67641});
  const Feed feeds[] = {{&methaneEthane(), kHalfHalf}, {&naturalGas(), kNaturalGasZ}, {&polar, {0.25, 0.25, 0.4, 0.1}}};
  // answered counts the results that came back, finite or not, while refusals leave both counters
  // alone.
  int answered = 0, nonFinite = 0;
  auto check = [&](bool finite, const std::string& where) {
    ++answered;
    if (!finite) {
      ++nonFinite;
      ADD_FAILURE() << where;
    }
  };
  for (const Feed& f : feeds) {
    const std::size_t n = f.m->size();
    std::vector<double> v(n), d(n);
    // 33 temperatures, a quarter of a decade apart, with 19 pressures a decade apart make 627
    // states per feed and 1881 for the three feeds.
    for (int i = 0; i <= 32; ++i) {
      const double t = std::pow(10.0, -2 + 0.25 * i);  // 1e-2 .. 1e6 K
      for (int j = 0; j <= 18; ++j) {
        const double p = std::pow(10.0, -6 + j);  // 1e-6 .. 1e12 Pa
        const std::string at = f.m->component(0).name + " feed at T=" + std::to_string(t) + ", P=" + std::to_string(p);
        // The try block is the body of the innermost loop, so a refusal drops one code and phase
        // and the sweep goes on. An exception other than ThermoError is not caught and fails the
        // test.
        for (int code : {3, 4, 5, 6, 7, 8, 11})
          for (int phase : {0, 1}) try {
              const ValueWithDerivative r = f.m->mixtureProperty(code, phase, t, p, f.z.data());
              check(std::isfinite(r.value) && std::isfinite(r.dT), at + " code " + std::to_string(code));
            } catch (const ThermoError&) {
            }
        // v and d are reused from state to state, so they are read only after a call that
        // returned; after a refusal they may still hold older numbers.
        for (int code : {1, 9, 22}) try {
            f.m->componentProperty(code, 1, t, p, f.z.data(), v.data(), d.data());
            bool ok = true;
            for (std::size_t k = 0; k < n; ++k) ok = ok && std::isfinite(v[k]) && std::isfinite(d[k]);
            check(ok, at + " code " + std::to_string(code));
          } catch (const ThermoError&) {
          }
        for (int code : {2, 37, 38, 39}) try {
            const ValueWithDerivative r = f.m->pureProperty(code, 0, t, p, 0);
            check(std::isfinite(r.value) && std::isfinite(r.dT), at + " pure code " + std::to_string(code));
          } catch (const ThermoError&) {
          }
        // The enthalpy flashes start from this result, so a refused T-P flash skips them too.
        try {
          const FlashResult r = flash(*f.m, f.z, T(t), P(p));
          check(finiteResult(r), at + " T-P flash");
          // P-H and T-H back to that state, and far beyond it.
          for (double h : {r.H, r.H + 1e7, r.H - 1e7}) {
            // A try of its own lets a refusal at r.H + 1e7 pass without losing the r.H - 1e7 case
            // after it.
            try {
              check(finiteResult(flash(*f.m, f.z, P(p), H(h))), at + " P-H flash");
            } catch (const ThermoError&) {
            }
          }
        } catch (const ThermoError&) {
        }
      }
    }
  }
  // Without this floor the test would pass if the model refused everything, since refusals are not
  // counted.
  EXPECT_GT(answered, 1000);
  EXPECT_EQ(nonFinite, 0);
}

}  // namespace
}  // namespace zivare::thermo
