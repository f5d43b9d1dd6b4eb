// The ideal-gas properties of KOVAX_BREIDL against the reference tables (pure-properties.csv,
// per mole there, per kmol here). The routine asks at 100000 Pa, the tables give each state
// at its own pressure, so two checks meet: the routine equals the engine's core at 100000 Pa
// to the last bit, and the core equals the table at the table's own T and P; the routine's
// numbers are also compared with the table shifted to 100000 Pa by R ln(P / 100000).
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/thermo/model/Csv.h"
#include "engine/thermo/model/Mixture.h"
#include "tests/properties/Bits.h"
#include "tests/properties/EngineValues.h"
#include "tests/properties/PropertyHost.h"

const char* ref_pure_properties_csv();

namespace kovax::test {
namespace {

using zivare::thermo::CsvTable;
using zivare::thermo::kGasConstant;

constexpr double kRoutinePressure = 100000.0;

struct ReferenceState {
  std::string eos, cas;
  long casInt;
  double T, P, H, S, G, Cp;  // per mole, at (T, P)
};

std::vector<ReferenceState> referenceStates() {
  const CsvTable t(ref_pure_properties_csv(), "pure-properties.csv");
  const std::size_t eos = t.column("eos"), cas = t.column("cas"), casInt = t.column("cas_int"), T = t.column("T"),
                    P = t.column("P"), H = t.column("H_ig"), S = t.column("S_ig"), G = t.column("G_ig"),
                    Cp = t.column("Cp_ig");
  std::vector<ReferenceState> out;
  std::set<std::string> seen;  // the ideal gas is the same on both roots
  for (std::size_t r = 0; r < t.rows(); ++r) {
    const std::string key = t.text(r, eos) + "/" + t.text(r, cas) + "/" + t.text(r, T) + "/" + t.text(r, P);
    if (!seen.insert(key).second) continue;
    out.push_back({t.text(r, eos), t.text(r, cas), t.integer(r, casInt), t.number(r, T), t.number(r, P), t.number(r, H),
                   t.number(r, S), t.number(r, G), t.number(r, Cp)});
  }
  return out;
}

// Relative agreement, with values below 1e4 J/kmol compared as if they were 1e4.
::testing::AssertionResult near(double actual, double expected, double tolerance = 1e-9) {
  const double scale = std::fmax(std::fabs(expected), 1.0e4);
  if (std::fabs(actual - expected) <= tolerance * scale) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << actual << " differs from " << expected << " by "
                                       << std::fabs(actual - expected) / scale << " relative";
}

class IdealGasReference : public PropertyTest {
 protected:
  std::vector<std::string> components() const override { return hostNames_; }

  void SetUp() override {
    states_ = referenceStates();
    std::map<long, std::string> names;
    for (const auto& c : zivare::thermo::ComponentDatabase::instance().components()) names[c.casInt] = c.name;
    for (const auto& s : states_) {
      if (hostNumber_.count(s.casInt)) continue;
      hostNumber_[s.casInt] = static_cast<int32_t>(hostNames_.size()) + 1;
      hostNames_.push_back(names.at(s.casInt));
      hostCas_.push_back(s.casInt);
    }
    PropertyTest::SetUp();
  }

  std::vector<ReferenceState> states_;
  std::vector<std::string> hostNames_;
  std::vector<long> hostCas_;
  std::map<long, int32_t> hostNumber_;
};

TEST_F(IdealGasReference, BreidlMatchesTheTables) {
  ASSERT_GT(states_.size(), 50u);
  const EngineValues pr("PR", hostCas_), srk("SRK", hostCas_);
  for (const ReferenceState& s : states_) {
    SCOPED_TRACE(s.eos + " " + s.cas + " T=" + std::to_string(s.T) + " P=" + std::to_string(s.P));
    const bool isPr = s.eos == "PR78";
    const EngineValues& engine = isPr ? pr : srk;
    const int32_t host = hostNumber_.at(s.casInt);
    const auto position = static_cast<std::size_t>(host - 1);

    BreidlRequest r;
    r.name = isPr ? "PR" : "SRK";
    r.T = s.T;
    r.list = {host};
    const BreidlOutcome out = breidl(r);
    // Liquid hydrogen lies below its heat-capacity fit's margin: the engine refuses it.
    if (s.T < zivare::thermo::ComponentDatabase::instance().find(s.casInt)->domainTmin) {
      EXPECT_NE(out.status, 0) << ::testing::PrintToString(out.transcript);
      continue;
    }
    ASSERT_EQ(out.status, 0) << ::testing::PrintToString(out.transcript);
    const double H = out.value[0], S = out.value[1], G = out.value[2];
    const double dH = out.derivative[0], dS = out.derivative[1], dG = out.derivative[2];

    // Exact: the routine delivers the engine's numbers at 100000 Pa.
    EXPECT_TRUE(sameBits(H, engine.pure(37, 0, s.T, kRoutinePressure, position).value));
    EXPECT_TRUE(sameBits(S, engine.pure(39, 0, s.T, kRoutinePressure, position).value));
    EXPECT_TRUE(sameBits(G, engine.pure(38, 0, s.T, kRoutinePressure, position).value));
    EXPECT_TRUE(sameBits(dH, engine.pure(37, 0, s.T, kRoutinePressure, position).dT));
    EXPECT_TRUE(sameBits(dS, engine.pure(39, 0, s.T, kRoutinePressure, position).dT));
    EXPECT_TRUE(sameBits(dG, engine.pure(38, 0, s.T, kRoutinePressure, position).dT));

    // The engine at the table's own state, per kmol.
    EXPECT_TRUE(near(engine.pure(37, 0, s.T, s.P, position).value, 1000.0 * s.H));
    EXPECT_TRUE(near(engine.pure(39, 0, s.T, s.P, position).value, 1000.0 * s.S));
    EXPECT_TRUE(near(engine.pure(38, 0, s.T, s.P, position).value, 1000.0 * s.G));

    // The table moved to 100000 Pa: S gains R ln(P / 100000), G loses T times that.
    const double shift = kGasConstant * std::log(s.P / kRoutinePressure);
    EXPECT_TRUE(near(H, 1000.0 * s.H));
    EXPECT_TRUE(near(S, 1000.0 * (s.S + shift)));
    EXPECT_TRUE(near(G, 1000.0 * (s.G - s.T * shift)));
    EXPECT_TRUE(near(dH, 1000.0 * s.Cp));
    EXPECT_TRUE(near(dS, 1000.0 * s.Cp / s.T));
    EXPECT_TRUE(near(dG, -1000.0 * (s.S + shift)));
    // Requests 4 to 6 repeat 1 to 3.
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(sameBits(out.value[k + 3], out.value[k]));
  }
}

}  // namespace
}  // namespace kovax::test
