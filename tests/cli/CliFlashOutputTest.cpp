// The flash's answer as the command shows it: only the phases there, named, each with the
// engine's own Z, Cp, density and shares; no missing-value numbers; and `kovax table`,
// whose rows are the same from one worker or several.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "engine/thermo/equilibrium/Flash.h"
#include "engine/thermo/model/Mixture.h"
#include "tests/cli/CliRunner.h"

namespace zt = zivare::thermo;

namespace {

// Runs the command as a child process and holds what it prints against the engine called
// in-process on the same feed. The feeds in kFeeds drive the parameterised flash test: it builds
// one argument string, parses the JSON answer, rebuilds the mixture from the component database
// and pairs the phases by position, then runs the same arguments again for the plain table. The
// table tests instead compare outputs of the command with each other, one worker against several
// and a table row against a single flash. Component order is the thread through it: names,
// fractions and phase compositions share one index.
zt::Mixture mixtureOf(const std::vector<std::string>& names) {
  std::vector<const zt::Component*> components;
  // The outer loop runs over the requested names, so the pointers come out in the order of the
  // fractions and not in the database's order. A name that is not found adds nothing and shows up
  // in the count check below.
  for (const auto& name : names)
    for (const auto& c : zt::ComponentDatabase::instance().components())
      if (c.name == name) components.push_back(&c);
  EXPECT_EQ(components.size(), names.size());
  // The PR package is the one the command's table is expected to name further down, so both sides
  // use the same model.
  return zt::Mixture(*zt::PropertyPackage::find("PR"), components);
}

// The tolerance is relative above a magnitude of 1 and absolute below it: with 1e-9, an expected
// 5e6 may be off by 5e-3 and a share of 0.05 by 1e-9. JSON arguments convert to double at the
// call, and a null there throws instead of passing as a number.
void expectClose(double expected, double actual, const std::string& what, double relative = 1e-9) {
  EXPECT_NEAR(actual, expected, relative * std::max(1.0, std::fabs(expected))) << what;
}

// z must have the length and order of components. The phases are listed in the order in which both
// the engine and the command give them, because the test matches them by index.
struct FeedCase {
  const char* name;
  std::vector<std::string> components;
  std::vector<double> z;
  double t, p;
  std::vector<std::string> phases;  // as the command names them
};

// The last two cases share feed and temperature and differ only in pressure, 2 MPa against 20 MPa.
// The vapour is gone at the higher one, so the first phase is a liquid and no K-values are
// expected.
const FeedCase kFeeds[] = {
    {"gas", {"methane", "ethane"}, {0.9, 0.1}, 300, 1e6, {"vapour"}},
    {"two phases", {"methane", "ethane", "propane"}, {0.8, 0.15, 0.05}, 220, 3e6, {"vapour", "liquid"}},
    {"three phases",
     {"water", "methane", "propane", "n-hexane", "n-decane", "toluene"},
     {0.5, 0.15, 0.05, 0.1, 0.1, 0.1},
     300,
     2e6,
     {"vapour", "liquid", "aqueous liquid"}},
    {"two liquids",
     {"water", "methane", "propane", "n-hexane", "n-decane", "toluene"},
     {0.5, 0.15, 0.05, 0.1, 0.1, 0.1},
     300,
     2e7,
     {"liquid", "aqueous liquid"}},
};

std::string joined(const std::vector<std::string>& items) {
  std::string s;
  for (const auto& i : items) s += (s.empty() ? "" : ",") + i;
  return s;
}

std::string numbers(const std::vector<double>& values) {
  std::ostringstream s;
  // Seventeen significant digits bring a double back exactly from text, so the command flashes the
  // same fractions as the engine call in the test.
  s.precision(17);
  for (std::size_t i = 0; i < values.size(); ++i) s << (i ? "," : "") << values[i];
  return s.str();
}

class CliFlashPhases : public ::testing::TestWithParam<FeedCase> {};

TEST_P(CliFlashPhases, EachPhaseThereWithTheEnginesProperties) {
  const FeedCase& c = GetParam();
  // The quotes keep a component list together as one shell word. std::to_string writes six
  // decimals, 300 as 300.000000, which loses nothing for the temperatures and pressures in kFeeds.
  const std::string arguments = "flash --components '" + joined(c.components) + "' --fractions " + numbers(c.z) +
                                " --flow 2 --T " + std::to_string(c.t) + " --P " + std::to_string(c.p);
  const CliRun run = runKovax(arguments + " --json");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json j = nlohmann::json::parse(run.out);
  EXPECT_EQ(j["status"], "solved");
  EXPECT_EQ(j["units"]["Cp"], "J/(kmol K)");

  const zt::Mixture mixture = mixtureOf(c.components);
  const zt::FlashResult engine = zt::flash(mixture, c.z, {zt::SpecType::Temperature, c.t},
                                           {zt::SpecType::Pressure, c.p});
  std::vector<const zt::FlashPhase*> present;
  double amounts = 0;
  // The engine's list can hold phases marked as not present. Only those present are kept, and the
  // sum of their amounts is what turns an amount into a mole share.
  for (const auto& p : engine.phases)
    if (p.present) present.push_back(&p), amounts += p.amount;
  const nlohmann::json& phases = j["phases"];
  ASSERT_EQ(phases.size(), c.phases.size()) << phases.dump();
  // Both counts are asserted before the loop because it indexes the JSON phases, the engine's
  // phases and the expected names with the same k.
  ASSERT_EQ(present.size(), c.phases.size());
  double mole = 0, mass = 0;
  for (std::size_t k = 0; k < present.size(); ++k) {
    const nlohmann::json& got = phases[k];
    const std::string where = std::string(c.name) + " " + got["name"].get<std::string>();
    EXPECT_EQ(got["name"], c.phases[k]);
    // The properties are evaluated anew at the flash's T and P, with the phase's own composition
    // and the root the flash recorded for it, so that Z, Cp and V describe the same phase as its
    // amount does.
    const zt::PhaseState s = mixture.phase(engine.T, engine.P, present[k]->x.data(), present[k]->root);
    double molarMass = 0;
    for (std::size_t i = 0; i < c.z.size(); ++i) molarMass += present[k]->x[i] * mixture.component(i).mw;
    expectClose(present[k]->amount / amounts, got["moleShare"], where + " mole share");
    // The 2 is the --flow given in the arguments: a phase with a quarter of the moles must show an
    // amount of 0.5.
    expectClose(2 * present[k]->amount / amounts, got["amount"], where + " amount");
    expectClose(molarMass, got["molarMass"], where + " molar mass", 1e-6);
    expectClose(s.Z, got["Z"], where + " Z", 1e-7);
    // The engine's Cp is per mol and the command's per kmol, hence the factor 1000.
    expectClose(s.Cp * 1000, got["Cp"], where + " Cp");
    // V is per mol as well, so V * 1000 is m3/kmol, and kg/kmol divided by that gives kg/m3.
    expectClose(molarMass / (s.V * 1000), got["density"], where + " density", 1e-6);
    mole += got["moleShare"].get<double>();
    mass += got["massShare"].get<double>();
    // K-values only for a liquid beside a vapour.
    EXPECT_EQ(got.contains("K"), c.phases.front() == "vapour" && k > 0) << where;
  }
  // The mass shares are checked through their sum alone, while the mole shares were also compared
  // phase by phase above.
  expectClose(1, mole, "mole shares");
  expectClose(1, mass, "mass shares");

  // The table shows no missing-value number and no phase that is not there.
  const CliRun table = runKovax(arguments);
  ASSERT_EQ(table.exitCode, 0) << table.err;
  // Searching for the exponent finds the missing-value number whatever digits stand before it. The
  // labels beta and liquid1 belong to the --host-arrays output, which the test further down
  // expects to contain them.
  EXPECT_EQ(table.out.find("e+35"), std::string::npos) << table.out;
  EXPECT_EQ(table.out.find("beta"), std::string::npos) << table.out;
  EXPECT_EQ(table.out.find("liquid1"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("package PR"), std::string::npos) << table.out;
}

INSTANTIATE_TEST_SUITE_P(Feeds, CliFlashPhases, ::testing::ValuesIn(kFeeds),
                         [](const ::testing::TestParamInfo<FeedCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in a
                           // parameterised test's name, so "two phases" becomes two_phases.
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

// P and VF are given, so the temperature is what the flash has to find. At VF 0 the vapour has no
// amount, yet it must still be listed, marked incipient, with a share of exactly zero.
TEST(CliFlashPhases, BubblePointShowsTheIncipientVapour) {
  const CliRun run = runKovax(
      "flash --components methane,ethane,propane --fractions 0.8,0.15,0.05 --P 3e6 --VF 0 --json");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json phases = nlohmann::json::parse(run.out)["phases"];
  ASSERT_EQ(phases.size(), 2u) << phases.dump();
  EXPECT_EQ(phases[0]["name"], "vapour");
  EXPECT_TRUE(phases[0]["incipient"].get<bool>());
  EXPECT_EQ(phases[0]["moleShare"], 0.0);
  EXPECT_FALSE(phases[1]["incipient"].get<bool>());
  // Its composition is the first bubble's: K = y/x for every component.
  for (std::size_t i = 0; i < 3; ++i)
    expectClose(phases[0]["x"][i].get<double>() / phases[1]["x"][i].get<double>(), phases[1]["K"][i], "K");
}

// The counterpart of the checks on the plain table: with --host-arrays the labels and the 1e+35
// that must not appear there have to be present. At 300 K and 1 MPa this feed is all vapour, hence
// beta = 1.
TEST(CliFlashPhases, HostArraysKeepThePlugInsOwnOutput) {
  const CliRun run = runKovax("flash --components methane,ethane --fractions 0.9,0.1 --T 300 --P 1e6 --host-arrays");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  for (const char* text : {"flash code 2: status 0", "beta = 1.00000000", "value 11", "liquid1", "1e+35"})
    EXPECT_NE(run.out.find(text), std::string::npos) << text << " in " << run.out;
}

TEST(CliFlashPhases, AliasesNameTheSameComponents) {
  const CliRun named = runKovax(
      "flash --components methane,n-butane,'carbon dioxide' --fractions 0.8,0.1,0.1 --T 250 --P 3e6 --json");
  const CliRun aliased = runKovax("flash --components C1,nc4,CO2 --fractions 0.8,0.1,0.1 --T 250 --P 3e6 --json");
  ASSERT_EQ(aliased.exitCode, 0) << aliased.err;
  // The whole output is compared as text, so the JSON has to carry the same component names
  // whichever spelling was typed.
  EXPECT_EQ(named.out, aliased.out);
}

const char* const kTableStream = "--components methane,ethane,propane --fractions 0.8,0.15,0.05";

// std::getline drops the line ends, and a final newline adds no empty entry, so back() is the last
// real row.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(CliTable, SeveralWorkersGiveTheRowsOfOneInOrder) {
  const std::string arguments = std::string("table ") + kTableStream +
                                " --T 150:400:25 --P 1bar:100bar:12pts --property VF,H,rho,Z,Cp,phases";
  const CliRun one = runKovax(arguments + " --workers 1");
  ASSERT_EQ(one.exitCode, 0) << one.err;
  const std::vector<std::string> rows = lines(one.out);
  // 150 to 400 in steps of 25 gives 11 temperatures and 12pts gives 12 pressures: 132 rows and the
  // header.
  ASSERT_EQ(rows.size(), 1u + 11 * 12);
  EXPECT_EQ(rows[0], "T [K],P [Pa],status,reason,VF [mol/mol],H [J/kmol],rho [kg/m3],Z [-],Cp [J/(kmol K)],phases");
  // 132 rows divide evenly among 3 workers but not among 7, so an uneven load is covered too.
  for (int workers : {3, 7}) {
    const CliRun several = runKovax(arguments + " --workers " + std::to_string(workers));
    ASSERT_EQ(several.exitCode, 0) << several.err;
    EXPECT_EQ(several.out, one.out) << workers << " workers";
    EXPECT_TRUE(several.err.empty()) << several.err;  // no progress bar off a terminal
  }
  // T is the outer loop, P the inner one; a row is the flash at its state.
  EXPECT_EQ(rows[1].rfind("150,100000,solved,,", 0), 0u) << rows[1];
  // Row 0 is the header, so rows 1 to 12 hold the twelve pressures at 150 K and row 13 starts the
  // next temperature.
  EXPECT_EQ(rows[12].rfind("150,10000000,solved,,", 0), 0u) << rows[12];
  EXPECT_EQ(rows[13].rfind("175,100000,", 0), 0u) << rows[13];
  const nlohmann::json flash = nlohmann::json::parse(
      runKovax(std::string("flash ") + kTableStream + " --T 175 --P 100000 --json").out);
  const nlohmann::json table = nlohmann::json::parse(
      runKovax(std::string("table ") + kTableStream + " --T 175 --P 100000 --property H,rho,phases --json").out);
  const nlohmann::json& row = table["rows"][0];
  double h = 0;
  // The table's H is for the whole stream per kmol, which is the sum of the phase enthalpies
  // weighted by mole share.
  for (const auto& p : flash["phases"]) h += p["moleShare"].get<double>() * p["H"].get<double>();
  expectClose(h, row["H"], "H");
  EXPECT_EQ(row["phases"], "vapour+liquid");
  EXPECT_EQ(table["units"]["rho"], "kg/m3");
}

TEST(CliTable, StatesFromCsvOnStandardInputAndAFailedRowWithItsReason) {
  const CliRun run = runKovaxWithInput(std::string("table ") + kTableStream + " --states - --units engineering --json",
                                       "T [C],P [bar]\n# a comment\n-50,30\n26.85C,1\n-270,1\n");
  // One failed row makes the exit code 1, but the JSON is still written with its three rows. The
  // comment line in the input counts as no row.
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const nlohmann::json rows = nlohmann::json::parse(run.out)["rows"];
  ASSERT_EQ(rows.size(), 3u);
  expectClose(-50, rows[0]["T"], "T in degC");
  expectClose(30, rows[0]["P"], "P in bar");
  expectClose(26.85, rows[1]["T"], "T with its own unit");
  EXPECT_EQ(rows[1]["status"], "solved");
  EXPECT_EQ(rows[2]["status"], "failed");
  EXPECT_NE(rows[2]["reason"].get<std::string>().find("outside the model's domain"), std::string::npos) << rows[2];
  // A failed row keeps its H field with a null in it, not a number that could be taken for a
  // result.
  EXPECT_TRUE(rows[2]["H"].is_null());
  EXPECT_NE(run.err.find("1 of 3 rows failed"), std::string::npos) << run.err;
}

TEST(CliRun, SeveralCasesAndStandardInputAsCsv) {
  const std::string gas = std::string(KOVAX_EXAMPLES_DIR) + "/natural-gas.json";
  const CliRun run = runKovaxWithInput("run " + gas + " - --csv -",
                                       R"({"name": "by units", "components": ["C1", "C2"], "fractions": [0.7, 0.3],
                                           "flow": "36 kmol/h", "flashes": [{"T": "-50 C", "P": "30 bar"}]})");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::vector<std::string> rows = lines(run.out);
  EXPECT_EQ(rows[0].rfind("case,item,status,reason,T [K],P [Pa],phase,incipient,", 0), 0u) << rows[0];
  EXPECT_EQ(rows[1].rfind("10-component natural gas,flashes/0,solved,,300,5000000,vapour,false,", 0), 0u) << rows[1];
  // The case from standard input comes last and its units are converted: -50 C is 223.15 K and 30
  // bar is 3000000 Pa.
  EXPECT_EQ(rows.back().rfind("by units,flashes/0,solved,,223.15,3000000,liquid,false,0.", 0), 0u) << rows.back();
  // Equal comma counts mean that empty cells keep their place and the columns stay aligned with
  // the header.
  for (const auto& row : rows)
    EXPECT_EQ(std::count(row.begin(), row.end(), ','), std::count(rows[0].begin(), rows[0].end(), ',')) << row;
}

TEST(CliConventions, HostLinesOnlyOnFailureOrAskedFor) {
  const std::string good = "flash --components methane --flows 1 --T 300 --P 1e5";
  // Code 99 is there to make the request fail, which brings out the host's lines on standard
  // error. With -q the same failure must leave them out.
  const std::string bad = "props --components methane,ethane --fractions 0.5,0.5 --T 300 --P 1e5 --code 99";
  EXPECT_TRUE(runKovax(good).err.empty());
  EXPECT_NE(runKovax(bad).err.find("[host"), std::string::npos);
  EXPECT_EQ(runKovax("-q " + bad).err.find("[host"), std::string::npos);
  const CliRun check = runKovax("check");
  ASSERT_EQ(check.exitCode, 0) << check.out;
  for (const auto& line : lines(check.out)) EXPECT_EQ(line.rfind("ok ", 0), 0u) << line;
}

}  // namespace
