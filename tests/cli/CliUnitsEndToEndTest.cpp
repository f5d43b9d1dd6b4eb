// The command line's units, property names and conventions, run through the executable:
// a number with a unit asks for the same flash or property as the bare number in host
// units, and each named property is the host's code's answer, converted.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "tests/cli/CliRunner.h"

namespace {

// Runs the executable twice for one question, asked in two ways, and requires the same answer.
// jsonOf carries most of this: it runs the command, adds the host's arrays for a flash and parses
// the output. Tests that need an enthalpy, an entropy or a molar mass call streamState first and
// build their arguments or expected values from what it returns. The stream here is the common
// feed of the flash tests, so its composition and flow are tied to the numbers worked out from it
// below.
const std::string kStream = "--components methane,ethane --fractions 0.7,0.3 --flow 2";

// A flash's JSON is asked for with the host's arrays, whose fields are the plug-in's own.
nlohmann::json jsonOf(const std::string& arguments) {
  // rfind with position 0 is a test for a prefix. Only flash gets --host-arrays, so requests to
  // props pass through unchanged.
  const bool flash = arguments.rfind("flash ", 0) == 0;
  const CliRun run = runKovax(arguments + (flash ? " --host-arrays" : "") + " --json");
  EXPECT_EQ(run.exitCode, 0) << arguments << "\n" << run.err;
  // parse throws on text that is not JSON, so a failed run returns an empty object once the
  // failure has been recorded with its arguments.
  if (run.exitCode != 0) return nlohmann::json::object();
  return nlohmann::json::parse(run.out);
}

// Seventeen digits let the executable read back the very same double, so a difference between two
// runs cannot come from printing the argument. The longest result has 24 characters, which fits
// the buffer.
std::string text(double v) {
  char s[40];
  std::snprintf(s, sizeof s, "%.17g", v);
  return s;
}

// The stream's molar mass and its H and S per kg at 250 K and 2 MPa, as the flash writes them back.
struct StreamState {
  // flow repeats the --flow 2 of kStream, and the duty case multiplies by it, so the two must
  // change together.
  double molarMass, h, s, flow = 2;
};

StreamState streamState() {
  const nlohmann::json j = jsonOf("flash " + kStream + " --T 250 --P 2e6 --update");
  const std::vector<double> v = j["stream"].get<std::vector<double>>();
  // The positions hold for kStream's two components: v[10] is the molar mass, v[5] is H and v[8]
  // is S, both per kg. The order follows the members of StreamState, and flow keeps its default.
  return {v[2 + 8], v[2 + 3], v[2 + 6]};
}

// A failed ASSERT leaves only this helper, so the caller goes on to its next pair. The tolerance
// is relative for large values such as the pressure and absolute below 1, which suits a vapour
// fraction of zero.
void expectSameFlash(const nlohmann::json& a, const nlohmann::json& b, const std::string& what) {
  ASSERT_EQ(a["status"], 0) << what;
  ASSERT_EQ(b["status"], 0) << what;
  EXPECT_EQ(a["flashCode"], b["flashCode"]) << what;
  for (const char* field : {"temperature", "pressure", "vapourFraction", "hVapour", "sVapour"}) {
    const double x = a[field].get<double>(), y = b[field].get<double>();
    EXPECT_NEAR(x, y, 1e-9 * std::max(1.0, std::fabs(y))) << what << " " << field;
  }
}

TEST(CliUnits, EachSuffixAsksForTheSameFlashAsTheBareNumber) {
  // The H and S cases start from a state the flash itself has reported, so a solution is known to
  // exist. With h in J/kg, h * M / 1000 is the figure in kJ/kmol, and J/mol has the same figure.
  const StreamState st = streamState();
  // 725.1887 psia is about 5000000.08 Pa. Writing 5e6 on the bare side would be off by 1.6e-8
  // relative, more than the 1e-9 allowed, so that side gets the product with this factor.
  const double psi = 6894.757293168361;
  // {with units, bare in host units}
  const std::pair<std::string, std::string> pairs[] = {
      {"--T 25C --P 50bar", "--T 298.15 --P 5e6"},
      {"--T 298.15K --P 5MPa", "--T 298.15 --P 5000000"},
      {"--T 77F --P 725.1887psia", "--T 298.15 --P " + text(725.1887 * psi)},
      {"--T 536.67R --P 101.325kPa", "--T 298.15 --P 101325"},
      {"--T -60C --P 1atm", "--T 213.15 --P 101325"},
      {"--P 20bar --H " + text(st.h / 1000) + "kJ/kg", "--P 2e6 --H " + text(st.h)},
      {"--P 20bar --H " + text(st.h * st.molarMass / 1000) + "kJ/kmol", "--P 2e6 --H " + text(st.h)},
      {"--P 20bar --H " + text(st.h * st.molarMass / 1000) + "J/mol", "--P 2e6 --H " + text(st.h)},
      {"--P 20bar --S " + text(st.s / 1000) + "kJ/kg/K", "--P 2e6 --S " + text(st.s)},
      {"--P 20bar --S '" + text(st.s / 1000) + "kJ/(kg K)'", "--P 2e6 --S " + text(st.s)},
      {"--T 250K --H " + text(st.h / 1000) + "kJ/kg", "--T 250 --H " + text(st.h)},
      {"--P 2MPa --VF 50%", "--P 2e6 --VF 0.5"},
      {"--code 2 --spec1 -23.15C --spec2 20bar", "--code 2 --spec1 250 --spec2 2e6"},
      // A duty per amount is spread over the flow: 1 kJ/kg more is 1000 J/kg times M times F in W.
      {"--code 1 --spec1 2MPa --spec2 1kJ/kg --H " + text(st.h),
       "--code 1 --spec1 2e6 --spec2 " + text(1000 * st.molarMass * st.flow) + " --H " + text(st.h)},
      {"--code 1 --spec1 2MPa --spec2 2kW --H " + text(st.h), "--code 1 --spec1 2e6 --spec2 2000 --H " + text(st.h)},
  };
  for (const auto& [withUnits, bare] : pairs)
    expectSameFlash(jsonOf("flash " + kStream + " " + withUnits), jsonOf("flash " + kStream + " " + bare), withUnits);
}

TEST(CliUnits, FlowsTakeUnitsPerComponentAndInTotal) {
  const StreamState st = streamState();
  const nlohmann::json bare = jsonOf("flash " + kStream + " --T 250 --P 2e6 --update");
  // 7200 kmol/h divided by 3600 is the 2 kmol/s of the bare request.
  const nlohmann::json perHour = jsonOf(
      "flash --components methane,ethane --fractions 0.7,0.3 --flow 7200kmol/h --T 250 --P 2e6 --update");
  // The total of 2 kmol/s times the molar mass in kg/kmol gives the same flow in kg/s.
  const nlohmann::json perMass = jsonOf("flash --components methane,ethane --fractions 0.7,0.3 --flow " +
                                        text(2 * st.molarMass) + "kg/s --T 250 --P 2e6 --update");
  // Flows per component replace fractions and total: 1400 mol/s is 1.4 = 0.7 * 2 kmol/s, and the
  // bare 0.6 is 0.3 * 2. One entry has a unit and the other has none, so units are read per entry.
  const nlohmann::json flows = jsonOf(
      "flash --components methane,ethane --flows 1400mol/s,0.6 --T 250 --P 2e6 --update");
  for (const nlohmann::json* j : {&perHour, &perMass, &flows}) {
    const auto a = (*j)["stream"].get<std::vector<double>>(), b = bare["stream"].get<std::vector<double>>();
    ASSERT_EQ(a.size(), b.size());
    // The tolerance is a fraction of b[i] itself, which works only while the first three entries
    // are positive.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-12 * b[i]) << j->dump();
  }
}

// stod skips blanks after the label and stops at the first character that is not part of the
// number, so a unit behind it does no harm. The first occurrence of the label counts. A missing
// label gives NAN, which fails the caller's EXPECT_NEAR as well.
double numberAfter(const std::string& out, const std::string& label) {
  const std::size_t at = out.find(label);
  EXPECT_NE(at, std::string::npos) << label << " in " << out;
  return at == std::string::npos ? NAN : std::stod(out.substr(at + label.size()));
}

TEST(CliUnits, EngineeringTablesShowDegCBarPerKgAndDensity) {
  const StreamState st = streamState();
  const nlohmann::json j = jsonOf("flash " + kStream + " --T 250 --P 2e6");
  const CliRun run = runKovax("flash " + kStream + " --T 250 --P 2e6 --units engineering --update --host-arrays");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // 250 K less 273.15 is -23.15 degC, and 2e6 Pa is 20 bar.
  EXPECT_NEAR(numberAfter(run.out, "T = "), -23.15, 1e-6) << run.out;
  EXPECT_NE(run.out.find("degC"), std::string::npos);
  EXPECT_NEAR(numberAfter(run.out, "P = "), 20, 1e-9) << run.out;
  EXPECT_NE(run.out.find("H kJ/kg"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("rho kg/m3"), std::string::npos) << run.out;
  // The vapour is the whole feed here: per kg with the feed's molar mass.
  ASSERT_EQ(j["vapourFraction"], 1.0);
  // The newline and the two blanks pick out the row that begins with vapour, not the word
  // elsewhere in the output, and the + 1 drops the newline. If there is no such row, npos + 1
  // wraps to 0, the whole output is scanned, and the count of four numbers decides.
  const std::string vapourLine = run.out.substr(run.out.find("\n  vapour ") + 1);
  double fraction = 0, h = 0, s = 0, rho = 0;
  ASSERT_EQ(std::sscanf(vapourLine.c_str(), " vapour %lf %lf %lf %lf", &fraction, &h, &s, &rho), 4) << vapourLine;
  // The JSON has the host's values per kmol: dividing by the molar mass gives J/kg, and by 1000
  // gives kJ/kg.
  EXPECT_NEAR(h, j["hVapour"].get<double>() / st.molarMass / 1000, 1e-6 * std::fabs(h));
  EXPECT_NEAR(s, j["sVapour"].get<double>() / st.molarMass / 1000, 1e-6 * std::fabs(s));
  // kg/kmol divided by m3/kmol leaves kg/m3, with no factor of 1000.
  EXPECT_NEAR(rho, st.molarMass / j["vVapour"].get<double>(), 1e-6 * rho);
  EXPECT_NEAR(numberAfter(run.out, "updated stream: H "), st.h / 1000, 1e-6 * std::fabs(st.h / 1000)) << run.out;
  EXPECT_NE(run.out.find("kJ/(kg K)"), std::string::npos);
  // A property request's header says T and P in the same units.
  const CliRun props = runKovax("props " + kStream + " --T 250 --P 2e6 --code 3 --units engineering");
  EXPECT_NE(props.out.find("at T = -23.15 degC, P = 20 bar"), std::string::npos) << props.out;
}

// The two text members are pasted into the command line as they stand, so components also carries
// the fractions and, in one case, a phase option.
struct NamedCase {
  const char* name;
  int code;
  const char* components;  // Cp and Psat are answered for one component
  const char* state;
};

// Names are written in mixed case on purpose of the lookup: s and LNPHI must be found like H. rho
// has no code of its own here and uses 6, the code of V, once at 250 K and once at 150 K with
// --phase 1.
const NamedCase kNamed[] = {
    {"H", 3, "methane,ethane --fractions 0.7,0.3", "--T 250 --P 2e6"},
    {"s", 5, "methane,ethane --fractions 0.7,0.3", "--T 250 --P 2e6"},
    {"G", 4, "methane,ethane --fractions 0.7,0.3", "--T 250 --P 2e6"},
    {"V", 6, "methane,ethane --fractions 0.7,0.3", "--T 250 --P 2e6"},
    {"Z", 7, "methane,ethane --fractions 0.7,0.3", "--T 250 --P 2e6"},
    {"w", 8, "methane,ethane --fractions 0.7,0.3", "--T 250 --P 2e6"},
    {"LNPHI", 9, "methane,ethane --fractions 0.7,0.3", "--T 250 --P 2e6"},
    {"phi", 1, "methane,ethane --fractions 0.7,0.3", "--T 250 --P 2e6"},
    {"f", 22, "methane,ethane --fractions 0.7,0.3", "--T 250 --P 2e6"},
    {"Cp", 11, "methane --fractions 1", "--T 250 --P 2e6"},
    {"Psat", 2, "propane --fractions 1", "--T 250 --P 2e6"},
    {"rho", 6, "methane,ethane --fractions 0.7,0.3", "--T 250 --P 2e6"},
    {"rho", 6, "methane,ethane --fractions 0.7,0.3 --phase 1", "--T 150 --P 2e6"},
};

TEST(CliNamedProperties, EachIsTheHostsCodeConverted) {
  for (const NamedCase& c : kNamed) {
    const std::string stream = std::string("--components ") + c.components + " " + c.state;
    // The stream and state are the same in both requests, so only the way of naming the property
    // differs.
    const nlohmann::json named = jsonOf("props " + stream + " --property " + c.name);
    const nlohmann::json code = jsonOf("props " + stream + " --code " + std::to_string(c.code));
    ASSERT_EQ(named["properties"].size(), 1u) << named.dump();
    const nlohmann::json& p = named["properties"][0];
    ASSERT_EQ(p["status"], 0) << c.name;
    ASSERT_EQ(code["status"], 0) << c.name;
    EXPECT_EQ(p["code"], c.code);
    const auto values = p["value"].get<std::vector<double>>(), host = code["value"].get<std::vector<double>>();
    const auto dValues = p["derivative"].get<std::vector<double>>(),
               dHost = code["derivative"].get<std::vector<double>>();
    ASSERT_EQ(values.size(), host.size()) << c.name;
    for (std::size_t i = 0; i < host.size(); ++i) {
      double expected = host[i], dExpected = dHost[i];
      if (c.code == 11) expected *= 1000, dExpected *= 1000;  // the host's Cp is per mol
      if (std::string(c.name) == "rho") {
        double m = 0;
        const auto z = code["zFeed"].get<std::vector<double>>();
        // For 0.7 methane and 0.3 ethane this is 0.7 * 16.043 + 0.3 * 30.07 = 20.2511 kg/kmol.
        m = z[0] * 16.043 + z[1] * 30.07;
        dExpected = -values[i] / host[i] * dHost[i];  // d(M/V)/dT = -(M/V) / V dV/dT
        // The host returns V for this code, so there is no density to compare with directly. The
        // value is checked through rho * V against the molar mass, within 1 percent, and the
        // derivative against the one worked out from dV.
        expected = values[i];
        EXPECT_NEAR(values[i] * host[i], m, 0.01 * m) << "rho V is the molar mass";
      }
      EXPECT_NEAR(values[i], expected, 1e-12 * std::fabs(expected)) << c.name;
      // The floor keeps the tolerance at 1e-21 or more, so a derivative of zero does not ask for a
      // tolerance of zero.
      EXPECT_NEAR(dValues[i], dExpected, 1e-9 * std::max(1e-12, std::fabs(dExpected))) << c.name;
    }
  }
}

TEST(CliNamedProperties, SeveralAtOnceAndPerMass) {
  const std::string stream = "props --components methane,ethane --fractions 0.7,0.3 --T 250 --P 2e6";
  const nlohmann::json molar = jsonOf(stream + " --property H,S,V,rho");
  const nlohmann::json mass = jsonOf(stream + " --property H,S,V,rho --basis mass");
  const nlohmann::json engineering = jsonOf(stream + " --property h,s --units engineering");
  ASSERT_EQ(molar["properties"].size(), 4u);
  const double rho = molar["properties"][3]["value"][0], v = molar["properties"][2]["value"][0];
  // kg/m3 times m3/kmol gives the molar mass in kg/kmol, taken from the command's own answers. The
  // indices follow the order of the request: H, S, V, rho.
  const double m = rho * v;
  // The loop stops before rho, which is already a mass per volume and must be the same on both
  // bases, as checked after it.
  for (int i = 0; i < 3; ++i) {
    const double perKmol = molar["properties"][i]["value"][0], perKg = mass["properties"][i]["value"][0];
    EXPECT_NEAR(perKg, perKmol / m, 1e-12 * std::fabs(perKg)) << i;
    EXPECT_NE(mass["properties"][i]["unit"].get<std::string>().find("kg"), std::string::npos);
  }
  EXPECT_DOUBLE_EQ(mass["properties"][3]["value"][0].get<double>(), rho);
  EXPECT_EQ(engineering["properties"][0]["unit"], "kJ/kg");
  EXPECT_NEAR(engineering["properties"][0]["value"][0].get<double>(),
              molar["properties"][0]["value"][0].get<double>() / m / 1000, 1e-9);
  EXPECT_EQ(engineering["properties"][1]["unit"], "kJ/(kg K)");
}

TEST(CliNamedProperties, TheListNamesEveryPropertyWithItsCodeAndUnit) {
  const CliRun run = runKovax("props --list");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The blanks are part of the match, so these strings fix the column layout of the list as well
  // as its codes and units.
  for (const char* line : {"  H          3  J/kmol", "  S          5  J/(kmol K)", "  rho        6  kg/m3",
                           "  w          8  m/s", "  f         22  Pa", "  Psat       2  Pa", "  Cp        11"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
  EXPECT_EQ(run.out.find("Cv"), std::string::npos) << "the engine gives no Cv";
}

TEST(CliConventions, VersionNamesTheReleaseAndTheRevision) {
  const CliRun run = runKovax("--version");
  EXPECT_EQ(run.exitCode, 0);
  // regex_match has to cover the whole output, so an extra line or a missing final newline fails
  // too. A build without a git revision must say unknown.
  EXPECT_TRUE(
      std::regex_match(run.out, std::regex("kovax [0-9]+\\.[0-9]+\\.[0-9]+ \\(git ([0-9a-f]{7,40}|unknown)\\)\n")))
      << run.out;
}

TEST(CliConventions, HelpCommandIsTheCommandsHelp) {
  for (const char* sub : {"flash", "props", "run", "envelope", "check"}) {
    const CliRun help = runKovax(std::string("help ") + sub), flag = runKovax(std::string(sub) + " --help");
    EXPECT_EQ(help.exitCode, 0) << sub;
    EXPECT_EQ(help.out, flag.out) << sub;
    EXPECT_NE(help.out.find("--"), std::string::npos);
  }
  const CliRun top = runKovax("help");
  EXPECT_EQ(top.exitCode, 0);
  EXPECT_NE(top.out.find("envelope"), std::string::npos);
}

TEST(CliConventions, ASlippedCommandIsNamed) {
  const std::pair<const char*, const char*> slips[] = {
      {"flsh", "flash"}, {"prop", "props"}, {"envelop", "envelope"}, {"chekc", "check"}, {"help flahs", "flash"}};
  for (const auto& [typed, meant] : slips) {
    const CliRun run = runKovax(typed);
    EXPECT_EQ(run.exitCode, 2) << typed;
    // Takes the word after the last blank: "help flahs" gives flahs. Without a blank, npos + 1
    // wraps to 0 and the whole text is kept.
    const std::string word = std::string(typed).substr(std::string(typed).rfind(' ') + 1);
    // Standard error is compared in full, so the suggestion must be the only thing written there.
    EXPECT_EQ(run.err, "kovax: unknown command '" + word + "'; did you mean '" + meant + "'?\n");
  }
}

}  // namespace
