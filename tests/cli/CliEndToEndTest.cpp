// The command line runs the example cases through the plug-in; its JSON must agree with the
// engine's own results, converted to host units.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/thermo/equilibrium/Flash.h"
#include "engine/thermo/model/Mixture.h"
#include "tests/cli/CliRunner.h"

namespace zt = zivare::thermo;

namespace {

// Runs the example cases through the command, then solves the same flashes and properties by
// calling the engine directly and compares the numbers. mixtureOf and specsOf turn a case's JSON
// into the engine's mixture and specifications, readJson loads both the case and the results, and
// expectClose sets the tolerance. Engine values per mole are multiplied by 1000 before the
// comparison, as the host counts in kmol. Two further tests check the envelope's picture and CSV
// files and the report of the check subcommand.
nlohmann::json readJson(const std::string& path) {
  std::ifstream in(path);
  nlohmann::json j;
  in >> j;
  return j;
}

// Compares with the database's own name only, so an example that names a component by alias or CAS
// number would fail here even though the command accepts it.
zt::Mixture mixtureOf(const nlohmann::json& kase) {
  std::vector<const zt::Component*> components;
  for (const auto& name : kase["components"]) {
    const zt::Component* found = nullptr;
    // c must be a reference, because its address is kept: a copy would be gone after each turn of
    // the loop.
    for (const auto& c : zt::ComponentDatabase::instance().components())
      if (c.name == name.get<std::string>()) found = &c;
    // EXPECT rather than ASSERT, since ASSERT returns without a value and so compiles only in a
    // void function.
    EXPECT_NE(found, nullptr) << name;
    components.push_back(found);
  }
  // Components keep the case's order, which the fractions and the compared compositions rely on.
  // For a case that names no package, the comparison assumes the command also takes PR.
  return zt::Mixture(*zt::PropertyPackage::find(kase.value("package", std::string("PR"))), components);
}

// The two specifications of a case's flash in the engine's terms.
void specsOf(const nlohmann::json& f, zt::FlashSpec* a, zt::FlashSpec* b) {
  // Handles T-P, P-VF and, as the remaining case, T-VF. An example flash given by H or S needs a
  // branch of its own first. The values must be plain JSON numbers, as a text with a unit doesn't
  // convert.
  if (f.contains("T") && f.contains("P")) {
    *a = {zt::SpecType::Temperature, f["T"]}, *b = {zt::SpecType::Pressure, f["P"]};
  } else if (f.contains("P") && f.contains("VF")) {
    *a = {zt::SpecType::Pressure, f["P"]}, *b = {zt::SpecType::VapourFraction, f["VF"]};
  } else {
    *a = {zt::SpecType::Temperature, f["T"]}, *b = {zt::SpecType::VapourFraction, f["VF"]};
  }
}

// Relative for large values and absolute below 1: a pressure of 2e6 may differ by 2e-4, a mole
// fraction of 0.5 by 1e-10. The floor keeps an expected zero from demanding exact equality.
void expectClose(double expected, double actual, const std::string& what) {
  EXPECT_NEAR(actual, expected, 1e-10 * std::max(1.0, std::fabs(expected))) << what;
}

class CliExample : public ::testing::TestWithParam<const char*> {};

TEST_P(CliExample, RunAgreesWithTheEngine) {
  const std::string casePath = std::string(KOVAX_EXAMPLES_DIR) + "/" + GetParam();
  const std::string outPath = temporaryPath(std::string(GetParam()) + ".out.json");
  // The keys read below, such as vapourFraction and yVapour, and the numeric status belong to the
  // --host-arrays form; without that option the status is a text such as "solved".
  CliRun run = runKovax("run " + casePath + " --host-arrays --out " + outPath);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const nlohmann::json kase = readJson(casePath);
  const nlohmann::json results = readJson(outPath);
  // Both files are in memory by now, so removing the output here leaves nothing behind if a later
  // ASSERT ends the test.
  std::remove(outPath.c_str());

  zt::Mixture mixture = mixtureOf(kase);
  const std::vector<double> z = kase["fractions"].get<std::vector<double>>();
  // Lets the loop index both lists with the same i.
  ASSERT_EQ(results["flashes"].size(), kase["flashes"].size());
  for (std::size_t i = 0; i < kase["flashes"].size(); ++i) {
    const nlohmann::json& got = results["flashes"][i];
    const std::string where = std::string(GetParam()) + " flash " + std::to_string(i);
    ASSERT_EQ(got["status"], 0) << where;
    zt::FlashSpec a{}, b{};
    specsOf(kase["flashes"][i], &a, &b);
    zt::FlashResult engine = zt::flash(mixture, z, a, b);
    expectClose(engine.T, got["temperature"], where + " T");
    expectClose(engine.P, got["pressure"], where + " P");
    // The vapour fraction is a share of the total, so amounts of 0.6, 0.9 and 0 give 0.6 / 1.5 =
    // 0.4. Slot 0 is the vapour, and slots 1 and 2 are the liquids.
    double amounts = engine.phases[0].amount + engine.phases[1].amount + engine.phases[2].amount;
    expectClose(engine.phases[0].amount / amounts, got["vapourFraction"], where + " vapour fraction");
    const char* const compositions[3] = {"yVapour", "xLiquid1", "xLiquid2"};
    const char* const enthalpies[3] = {"hVapour", "hLiquid1", "hLiquid2"};
    for (int phase = 0; phase < 3; ++phase) {
      const zt::FlashPhase& p = engine.phases[static_cast<std::size_t>(phase)];
      // An absent phase has no composition to compare; what the host's arrays hold for it is left
      // unchecked.
      if (!p.present) continue;
      for (std::size_t k = 0; k < z.size(); ++k)
        expectClose(p.x[k], got[compositions[phase]][k], where + " " + compositions[phase]);
      // Host units: J/kmol.
      double h = mixture.mixtureProperty(3, phase, engine.T, engine.P, p.x.data()).value * 1000.0;
      expectClose(h, got[enthalpies[phase]], where + " " + enthalpies[phase]);
    }
  }
  for (std::size_t i = 0; i < kase["properties"].size(); ++i) {
    const nlohmann::json& request = kase["properties"][i];
    const nlohmann::json& got = results["properties"][i]["result"];
    if (request.value("idealGas", false)) continue;
    ASSERT_EQ(got["status"], 0);
    int code = request["code"];
    if (code == 1 || code == 9 || code == 22) continue;  // per component: covered by the property tests
    zt::ValueWithDerivative v = mixture.mixtureProperty(code, request.value("phase", 0), request["T"], request["P"],
                                                        z.data());
    // Matches the scaling in BreTavbreRequest: codes 3 to 6 are molar quantities, so an engine
    // value of 25 is 25000 for the host, and the temperature derivative scales alike.
    double scale = (code >= 3 && code <= 6) ? 1000.0 : 1.0;
    // Mode 1 asks for the value, 2 for the derivative and 3 for both, so each comparison is
    // skipped only in the mode that doesn't request it.
    if (request["mode"] != 2) expectClose(v.value * scale, got["value"][0], "property value");
    if (request["mode"] != 1) expectClose(v.dT * scale, got["derivative"][0], "property derivative");
  }
}

INSTANTIATE_TEST_SUITE_P(Examples, CliExample,
                         ::testing::Values("natural-gas.json", "sour-gas.json", "water-hydrocarbon.json"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           // "natural-gas.json" loses its extension and then its hyphen, giving
                           // natural_gas, which gtest accepts as a name.
                           name = name.substr(0, name.find('.'));
                           for (char& c : name)
                             if (c == '-') c = '_';
                           return name;
                         });

TEST(CliEnvelope, DrawsAPictureWithBothLines) {
  const std::string png = temporaryPath("envelope.png"), svg = temporaryPath("envelope.svg"),
                    csv = temporaryPath("envelope.csv");
  CliRun run = runKovax("envelope --components methane,ethane,propane --fractions 0.8,0.15,0.05 --out " + png +
                        " --csv " + csv);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::ifstream picture(png, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(picture)), std::istreambuf_iterator<char>());
  // Stops a missing or empty picture here; substr(1, 3) on an empty string would throw.
  ASSERT_GT(bytes.size(), 5000u);
  // A PNG file starts with a non-text byte followed by these three letters, hence position 1.
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  std::ifstream rows(csv);
  std::string line;
  int bubble = 0, dew = 0;
  while (std::getline(rows, line)) {
    // The first column tells the line a point belongs to. The header starts with "kind," and so
    // counts for neither.
    if (line.rfind("bubble,", 0) == 0) ++bubble;
    if (line.rfind("dew,", 0) == 0) ++dew;
  }
  EXPECT_GT(bubble, 10);
  EXPECT_GT(dew, 10);
  // Only the file's extension changes, which is what selects the picture format.
  run = runKovax("envelope --components methane,ethane,propane --fractions 0.8,0.15,0.05 --out " + svg);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  std::ifstream vector(svg);
  std::string text((std::istreambuf_iterator<char>(vector)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<svg"), std::string::npos);
  EXPECT_NE(text.find("<polyline class=\"line\""), std::string::npos);
  for (const auto& p : {png, svg, csv}) std::remove(p.c_str());
}

TEST(CliCheck, ReportsTheInstallationAndAnswers) {
  CliRun run = runKovax("check");
  EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("ok      installation check: KOVAX_CHKBREINST finds the engine installed"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("the installation works"), std::string::npos) << run.out;
  run = runKovax("check --component unobtainium");
  EXPECT_EQ(run.exitCode, 2);
  // The check subcommand reports its findings on standard output, even this failure, so the text
  // is looked for in out and not in err.
  EXPECT_NE(run.out.find("unknown component 'unobtainium'"), std::string::npos) << run.out;
}

}  // namespace
