// Flashes of one component at saturation: T-VF on the equation of state's vapour pressure,
// P-VF on its inverse, P-H, P-S and T-H inside the dome by the lever rule, for every
// component of the database on both packages; near-pure feeds; the refusals above the
// critical point; and one phase just outside the dome.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/thermo/equilibrium/Flash.h"
#include "engine/thermo/model/InputChecks.h"
#include "tests/engine_flash/FlashChecks.h"
#include "tests/engine_flash/ReferenceTable.h"

const char* ref_pure_vapour_pressure_csv();

namespace {

using namespace zivare::thermo;

// Below this the heat-capacity fits of most components end, and a domain check may refuse
// the state: the sweeps leave such temperatures out and say so.
constexpr double kLowestT = 50.0;

const char* const kPackages[] = {"PR", "SRK"};

const Mixture& mixtureOf(const std::vector<long>& cas, const std::string& package) {
  static std::map<std::string, std::unique_ptr<Mixture>> cache;
  std::string key = package;
  for (long c : cas) key += "/" + std::to_string(c);
  auto it = cache.find(key);
  if (it != cache.end()) return *it->second;
  std::vector<const Component*> components;
  for (long c : cas) components.push_back(ComponentDatabase::instance().find(c));
  auto m = std::make_unique<Mixture>(*PropertyPackage::find(package), components);
  return *cache.emplace(key, std::move(m)).first->second;
}

double vapourPressure(const Mixture& m, double T) { return m.pureProperty(2, 0, T, 101325.0, 0).value; }

// The saturated liquid and vapour of the feed at (T, P).
struct Saturated {
  double hL, hV, sL, sV;
};
Saturated saturated(const Mixture& m, const std::vector<double>& z, double T, double P) {
  ValueWithDerivative hL, sL, hV, sV;
  m.enthalpyEntropy(T, P, z.data(), Root::Liquid, &hL, &sL);
  m.enthalpyEntropy(T, P, z.data(), Root::Vapour, &hV, &sV);
  return {hL.value, hV.value, sL.value, sV.value};
}

// Failed checks so far in the running test: a sweep counts the states that added any.
int failuresSoFar() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

bool relativelyClose(double a, double b, double tolerance) { return std::fabs(a - b) <= tolerance * std::fabs(b); }

// What every answer on the saturation line holds: vapour in slot 0 and liquid in slot 1,
// both with the feed's composition (the incipient one present with amount 0), no second
// liquid, amounts vf and 1 - vf, H and S the amounts' weighted sum of the saturated phases,
// and nothing that is not finite.
void expectOnSaturationLine(const Mixture& m, const std::vector<double>& z, const FlashResult& r, double vf,
                            double vfTolerance, const std::string& where) {
  ASSERT_TRUE(std::isfinite(r.T) && std::isfinite(r.P) && std::isfinite(r.H) && std::isfinite(r.S)) << where;
  const FlashPhase &v = r.phases[0], &l = r.phases[1];
  EXPECT_TRUE(v.present && l.present) << where;
  EXPECT_FALSE(r.phases[2].present) << where;
  EXPECT_EQ(v.root, Root::Vapour) << where;
  EXPECT_EQ(l.root, Root::Liquid) << where;
  EXPECT_EQ(v.x, z) << where;
  EXPECT_EQ(l.x, z) << where;
  EXPECT_NEAR(v.amount, vf, vfTolerance) << where;
  EXPECT_DOUBLE_EQ(v.amount + l.amount, 1.0) << where;
  const Saturated s = saturated(m, z, r.T, r.P);
  EXPECT_NEAR(r.H, v.amount * s.hV + l.amount * s.hL, 1e-9 * (std::fabs(s.hV) + std::fabs(s.hL) + 1e3)) << where;
  EXPECT_NEAR(r.S, v.amount * s.sV + l.amount * s.sL, 1e-9 * (std::fabs(s.sV) + std::fabs(s.sL) + 10)) << where;
}

// One state of a sweep: a component on a package at a reduced temperature.
struct SweepState {
  const Component* component;
  std::string package;
  double tr;
  std::string label() const { return package + " " + component->name + " Tr=" + std::to_string(tr); }
};

std::vector<SweepState> sweepStates(std::vector<std::string>* skipped) {
  std::vector<SweepState> out;
  for (const Component& c : ComponentDatabase::instance().components())
    for (const char* package : kPackages)
      for (double tr : {0.5, 0.6, 0.7, 0.8, 0.9, 0.95}) {
        const SweepState s{&c, package, tr};
        if (tr * c.tc < kLowestT) {
          if (skipped && package == std::string("PR")) skipped->push_back(c.name + " Tr=" + std::to_string(tr));
          continue;
        }
        out.push_back(s);
      }
  return out;
}

// Every component on both packages at Tr 0.5..0.95: T-VF and P-VF at VF 0, 0.5 and 1 and
// P-H, P-S and T-H at the middle of the dome all land on the engine's vapour pressure.
TEST(OneComponentFlash, EveryComponentOnItsSaturationLine) {
  std::vector<std::string> skipped;
  int states = 0, wrong = 0;
  for (const SweepState& st : sweepStates(&skipped)) {
    const Mixture& m = mixtureOf({st.component->casInt}, st.package);
    const std::vector<double> z{1.0};
    const double T0 = st.tr * st.component->tc, P0 = vapourPressure(m, T0);
    const FlashSpec t{SpecType::Temperature, T0}, p{SpecType::Pressure, P0};
    const int failuresBefore = failuresSoFar();
    ++states;
    try {
      for (double vf : {0.0, 0.5, 1.0}) {
        const std::string where = st.label() + " VF=" + std::to_string(vf);
        const FlashSpec f{SpecType::VapourFraction, vf};
        const FlashResult tvf = flash(m, z, t, f);
        EXPECT_TRUE(relativelyClose(tvf.P, P0, 1e-9)) << where << " T-VF: P " << tvf.P << " vs Psat " << P0;
        expectOnSaturationLine(m, z, tvf, vf, 0, where + " T-VF");
        flashtest::expectConsistent(m, z, tvf, t, f, where + " T-VF");
        const FlashResult pvf = flash(m, z, p, f);
        EXPECT_TRUE(relativelyClose(pvf.T, T0, 1e-9)) << where << " P-VF: T " << pvf.T << " vs " << T0;
        EXPECT_TRUE(relativelyClose(vapourPressure(m, pvf.T), P0, 1e-9)) << where << " P-VF: Psat(T) off P";
        expectOnSaturationLine(m, z, pvf, vf, 0, where + " P-VF");
        flashtest::expectConsistent(m, z, pvf, p, f, where + " P-VF");
      }
      const Saturated s = saturated(m, z, T0, P0);
      const FlashSpec h{SpecType::Enthalpy, 0.5 * (s.hL + s.hV)}, e{SpecType::Entropy, 0.5 * (s.sL + s.sV)};
      for (const auto& [first, second, name] :
           {std::make_tuple(p, h, "P-H"), std::make_tuple(p, e, "P-S"), std::make_tuple(t, h, "T-H")}) {
        const std::string where = st.label() + " " + name + " mid-dome";
        const FlashResult r = flash(m, z, first, second);
        EXPECT_TRUE(relativelyClose(r.T, T0, 1e-9)) << where << ": T " << r.T << " vs " << T0;
        EXPECT_TRUE(relativelyClose(r.P, P0, 1e-9)) << where << ": P " << r.P << " vs " << P0;
        expectOnSaturationLine(m, z, r, 0.5, 1e-6, where);
        flashtest::expectConsistent(m, z, r, first, second, where);
      }
    } catch (const ThermoError& err) {
      ADD_FAILURE() << st.label() << ": " << err.what();
    }
    if (failuresSoFar() > failuresBefore) ++wrong;
  }
  std::string skippedText;
  for (const std::string& s : skipped) skippedText += " " + s + ";";
  std::printf("one-component sweep: %d states (x 9 flashes), %d wrong; left out below %g K:%s\n", states, wrong,
              kLowestT, skippedText.c_str());
}

// P-VF across the pressure range up to a hair below the critical pressure, where ln Psat
// carries rounding noise: the temperature found boils at P to 1e-9 and lies below Tc.
TEST(OneComponentFlash, SaturationTemperatureUpToTheCriticalPressure) {
  int states = 0, wrong = 0;
  for (const Component& c : ComponentDatabase::instance().components())
    for (const char* package : kPackages) {
      if (0.95 * c.tc < kLowestT) continue;
      const Mixture& m = mixtureOf({c.casInt}, package);
      for (double pr : {0.01, 0.5, 0.999, 1 - 1e-5, 1 - 1e-7}) {
        const std::string where = std::string(package) + " " + c.name + " P/Pc=" + formatNumber(pr);
        const int failuresBefore = failuresSoFar();
        ++states;
        try {
          const FlashResult r = flash(m, {1.0}, {SpecType::Pressure, pr * c.pc}, {SpecType::VapourFraction, 0.5});
          EXPECT_LT(r.T, c.tc) << where;
          EXPECT_TRUE(relativelyClose(vapourPressure(m, r.T), pr * c.pc, 1e-9)) << where << ": T " << r.T;
          expectOnSaturationLine(m, {1.0}, r, 0.5, 0, where);
        } catch (const ThermoError& e) {
          ADD_FAILURE() << where << ": " << e.what();
        }
        if (failuresSoFar() > failuresBefore) ++wrong;
      }
    }
  std::printf("saturation temperatures up to the critical pressure: %d states, %d wrong\n", states, wrong);
}

// The reference vapour pressures of every component on both packages (Tr up to 0.99 and the
// extra temperatures of water, methane and propane): T-VF gives Psat, P-VF at Psat gives T,
// and P-H at the middle of the reference dome gives T and half the feed as vapour.
TEST(OneComponentFlash, ReferenceVapourPressures) {
  const flashtest::Table t(ref_pure_vapour_pressure_csv(), "pure-vapour-pressure.csv");
  const std::size_t cEos = t.column("eos"), cCas = t.column("cas_int"), cName = t.column("name"), cT = t.column("T"),
                    cP = t.column("Psat"), cHL = t.column("H_liquid"), cHV = t.column("H_vapour");
  int rows = 0, wrong = 0;
  double worstP = 0, worstT = 0;
  for (std::size_t row = 0; row < t.rows(); ++row) {
    const double T = t.number(row, cT), P = t.number(row, cP);
    if (T < kLowestT) continue;
    const Mixture& m = mixtureOf({t.integer(row, cCas)}, t.text(row, cEos) == "PR78" ? "PR" : "SRK");
    const std::string where = t.text(row, cEos) + " " + t.text(row, cName) + " T=" + t.text(row, cT);
    const std::vector<double> z{1.0};
    const int failuresBefore = failuresSoFar();
    ++rows;
    try {
      const FlashResult tvf = flash(m, z, {SpecType::Temperature, T}, {SpecType::VapourFraction, 0.5});
      EXPECT_TRUE(relativelyClose(tvf.P, P, 1e-9)) << where << " T-VF: P " << tvf.P << " vs reference " << P;
      const FlashResult pvf = flash(m, z, {SpecType::Pressure, P}, {SpecType::VapourFraction, 0.5});
      EXPECT_TRUE(relativelyClose(pvf.T, T, 1e-9)) << where << " P-VF: T " << pvf.T << " vs reference " << T;
      worstP = std::max(worstP, std::fabs(tvf.P / P - 1));
      worstT = std::max(worstT, std::fabs(pvf.T / T - 1));
      const double hMid = 0.5 * (t.number(row, cHL) + t.number(row, cHV));
      const FlashResult ph = flash(m, z, {SpecType::Pressure, P}, {SpecType::Enthalpy, hMid});
      EXPECT_TRUE(relativelyClose(ph.T, T, 1e-9)) << where << " P-H: T " << ph.T << " vs reference " << T;
      EXPECT_NEAR(ph.phases[0].amount, 0.5, 1e-6) << where << " P-H";
    } catch (const ThermoError& err) {
      ADD_FAILURE() << where << ": " << err.what();
    }
    if (failuresSoFar() > failuresBefore) ++wrong;
  }
  std::printf(
      "reference vapour pressures: %d rows at T >= %g K, %d wrong; worst |P/Psat - 1| %.2g (T-VF), "
      "|T/Tref - 1| %.2g (P-VF)\n",
      rows, kLowestT, wrong, worstP, worstT);
}

// Feeds with traces the engine counts as absent: the answer is the main component's, with
// the feed's composition in both phases. The bubble and dew points of the same pair with a
// trace the general solvers take (1e-5) show, scaled down to the given trace, how far the
// true mixture's answer lies: less than 1e-6 relative, as the threshold promises.
struct NearPure {
  const char* label;
  long main, trace;
  double x, tr;
};
const NearPure kNearPure[] = {
    {"methane_ethane_150K", 74828, 74840, 1e-9, 150.0 / 190.564},
    {"ndecane_hydrogen", 124185, 1333740, 1e-9, 0.7},
    {"water_ethanol", 7732185, 64175, 1e-9, 0.7},
    {"water_methane", 7732185, 74828, 1e-12, 0.6},
    {"benzene_toluene", 71432, 108883, 1e-7, 0.8},
};

class NearPureFeed : public ::testing::TestWithParam<NearPure> {};

TEST_P(NearPureFeed, IsTheMainComponentAtSaturation) {
  const NearPure& c = GetParam();
  for (const char* package : kPackages) {
    const Mixture& pure = mixtureOf({c.main}, package);
    const Mixture& m = mixtureOf({c.main, c.trace}, package);
    const std::vector<double> z{1 - c.x, c.x};
    const double T0 = c.tr * pure.component(0).tc, P0 = vapourPressure(pure, T0);
    const std::string where = std::string(package) + " " + c.label;
    const FlashSpec t{SpecType::Temperature, T0}, p{SpecType::Pressure, P0};
    for (double vf : {0.0, 0.5, 1.0}) {
      const FlashSpec f{SpecType::VapourFraction, vf};
      const FlashResult tvf = flash(m, z, t, f), pvf = flash(m, z, p, f);
      EXPECT_TRUE(relativelyClose(tvf.P, P0, 1e-12)) << where << " T-VF " << vf << ": P " << tvf.P;
      EXPECT_TRUE(relativelyClose(pvf.T, T0, 1e-12)) << where << " P-VF " << vf << ": T " << pvf.T;
      expectOnSaturationLine(m, z, tvf, vf, 0, where + " T-VF");
      expectOnSaturationLine(m, z, pvf, vf, 0, where + " P-VF");
    }
    const Saturated s = saturated(m, z, T0, P0);
    const FlashResult ph = flash(m, z, p, {SpecType::Enthalpy, 0.5 * (s.hL + s.hV)});
    EXPECT_TRUE(relativelyClose(ph.T, T0, 1e-12)) << where << " P-H: T " << ph.T;
    expectOnSaturationLine(m, z, ph, 0.5, 1e-9, where + " P-H");
    // What the trace would do to the bubble and dew points, from a feed with more of it.
    constexpr double kProbe = 1e-5;
    for (double vf : {0.0, 1.0}) {
      const FlashResult probe = flash(m, {1 - kProbe, kProbe}, t, {SpecType::VapourFraction, vf});
      const double shift = std::fabs(probe.P / P0 - 1) * c.x / kProbe;
      EXPECT_LT(shift, 1e-6) << where << " VF=" << vf << ": the trace moves P by " << shift << " relative";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pairs, NearPureFeed, ::testing::ValuesIn(kNearPure),
                         [](const ::testing::TestParamInfo<NearPure>& info) { return info.param.label; });

// A trace that moves the bubble point by more than 1e-6 is not dropped: 1e-9 methane in
// water (K near 3000) raises water's bubble pressure by about 3e-6, and the incipient vapour
// holds the methane the liquid rejects.
TEST(OneComponentFlash, ATraceThatMovesTheBubblePointIsKept) {
  for (const char* package : kPackages) {
    const Mixture& pure = mixtureOf({7732185}, package);
    const Mixture& m = mixtureOf({7732185, 74828}, package);
    const double T = 0.7 * pure.component(0).tc, P0 = vapourPressure(pure, T);
    const FlashResult r = flash(m, {1 - 1e-9, 1e-9}, {SpecType::Temperature, T}, {SpecType::VapourFraction, 0});
    EXPECT_GT(r.P / P0 - 1, 1e-6) << package;
    EXPECT_GT(r.phases[0].x[1], 1e-7) << package << ": methane in the incipient vapour";
  }
}

// A vapour fraction of a pure feed at or above the critical temperature (T-VF) or pressure
// (P-VF) is an invalid input whose message names the limit (within the model's domain: past it
// the domain's own refusal comes first).
TEST(OneComponentFlash, RefusesAVapourFractionAboveTheCriticalPoint) {
  for (long cas : {74828L, 7732185L, 124185L})
    for (const char* package : kPackages) {
      const Mixture& m = mixtureOf({cas}, package);
      const Component& c = m.component(0);
      struct Case {
        FlashSpec given;
        std::string mustSay;
      };
      const std::string tc = "critical temperature Tc = " + formatNumber(c.tc) + " K";
      const std::string pc = "critical pressure Pc = " + formatNumber(c.pc) + " Pa";
      const Case cases[] = {{{SpecType::Temperature, c.tc}, tc},
                            {{SpecType::Temperature, 1.01 * c.tc}, tc},
                            {{SpecType::Temperature, 1.5 * c.tc}, tc},
                            {{SpecType::Pressure, c.pc}, pc},
                            {{SpecType::Pressure, 1.2 * c.pc}, pc}};
      for (const Case& k : cases)
        for (double vf : {0.0, 0.5, 1.0}) {
          const std::string where = std::string(package) + " " + c.name + " at " + formatNumber(k.given.value) +
                                    " VF=" + std::to_string(vf);
          try {
            flash(m, {1.0}, k.given, {SpecType::VapourFraction, vf});
            ADD_FAILURE() << where << ": not refused";
          } catch (const ThermoError& e) {
            EXPECT_EQ(e.kind(), ThermoError::Kind::InvalidInput) << where << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(k.mustSay), std::string::npos) << where << ": " << e.what();
          }
        }
    }
}

// Just outside the dome the general path answers with one phase: a hair below the
// saturated liquid's or above the saturated vapour's H or S at Psat, T-P a hair above or
// below Psat, and T-H at the H of the vapour a hair below Psat. (At low reduced temperature
// the saturated vapour is nearly ideal, so an H much above its own is reached at no
// pressure; and a liquid's H at T rises with P, so T-H has no liquid just outside the dome.)
TEST(OneComponentFlash, JustOutsideTheDomeIsOnePhase) {
  int states = 0, wrong = 0;
  for (const SweepState& st : sweepStates(nullptr)) {
    const Mixture& m = mixtureOf({st.component->casInt}, st.package);
    const std::vector<double> z{1.0};
    const double T0 = st.tr * st.component->tc, P0 = vapourPressure(m, T0);
    const Saturated s = saturated(m, z, T0, P0);
    const double dH = 1e-3 * (s.hV - s.hL), dS = 1e-3 * (s.sV - s.sL);
    const FlashSpec t{SpecType::Temperature, T0}, p{SpecType::Pressure, P0};
    const double pBelow = P0 * (1 - 1e-3);
    ValueWithDerivative hBelow, sBelow;
    m.enthalpyEntropy(T0, pBelow, z.data(), Root::Vapour, &hBelow, &sBelow);
    struct Case {
      FlashSpec a, b;
      bool vapour;
      const char* name;
    };
    const Case cases[] = {
        {p, {SpecType::Enthalpy, s.hL - dH}, false, "P-H liquid side"},
        {p, {SpecType::Enthalpy, s.hV + dH}, true, "P-H vapour side"},
        {p, {SpecType::Entropy, s.sL - dS}, false, "P-S liquid side"},
        {p, {SpecType::Entropy, s.sV + dS}, true, "P-S vapour side"},
        {t, {SpecType::Enthalpy, hBelow.value}, true, "T-H vapour side"},
        {t, {SpecType::Pressure, P0 * (1 + 1e-4)}, false, "T-P above Psat"},
        {t, {SpecType::Pressure, P0 * (1 - 1e-4)}, true, "T-P below Psat"},
    };
    ++states;
    const int failuresBefore = failuresSoFar();
    for (const Case& k : cases) {
      const std::string where = st.label() + " " + k.name;
      try {
        const FlashResult r = flash(m, z, k.a, k.b);
        flashtest::expectConsistent(m, z, r, k.a, k.b, where);
        const int slot = k.vapour ? 0 : 1;
        EXPECT_TRUE(r.phases[slot].present && r.phases[slot].amount == 1.0) << where;
        EXPECT_FALSE(r.phases[1 - slot].present || r.phases[2].present) << where;
        if (k.a.type == SpecType::Pressure) {
          EXPECT_TRUE(k.vapour ? r.T > T0 : r.T < T0) << where << ": T " << r.T << " on the wrong side of " << T0;
        }
        if (k.b.type == SpecType::Enthalpy && k.a.type == SpecType::Temperature) {
          EXPECT_TRUE(relativelyClose(r.P, pBelow, 1e-6)) << where << ": P " << r.P << " vs " << pBelow;
        }
      } catch (const ThermoError& e) {
        ADD_FAILURE() << where << ": " << e.what();
      }
    }
    if (failuresSoFar() > failuresBefore) ++wrong;
  }
  std::printf("just outside the dome: %d states (x 7 flashes), %d wrong\n", states, wrong);
}

}  // namespace
