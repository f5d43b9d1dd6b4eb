// kovax envelope end to end: the engine's own trace comes out whole (the special points and
// every point of the dew and bubble lines as traceEnvelope gives them), the quality lines are
// there and lie inside the envelope, a pure component gives its vapour-pressure curve, and
// the options the command cannot use are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/thermo/equilibrium/EnvelopeTrace.h"
#include "engine/thermo/model/Component.h"
#include "engine/thermo/model/Mixture.h"
#include "tests/cli/CliRunner.h"

namespace zt = zivare::thermo;

namespace {

const char* const kNaturalGas =
    "--components nitrogen,124-38-9,methane,ethane,propane,isobutane,n-butane,isopentane,n-pentane,n-hexane "
    "--fractions 0.01,0.015,0.85,0.06,0.03,0.008,0.01,0.005,0.004,0.008";
const long kNaturalGasCas[] = {7727379, 124389, 74828, 74840, 74986, 75285, 106978, 78784, 109660, 110543};
const double kNaturalGasZ[] = {0.01, 0.015, 0.85, 0.06, 0.03, 0.008, 0.01, 0.005, 0.004, 0.008};

struct Row {
  std::string kind;
  int line = 0;
  double vf = NAN, T = NAN, P = NAN, vapourDensity = NAN, liquidDensity = NAN, incipientDensity = NAN;
};

double field(const std::string& text) { return text.empty() ? NAN : std::stod(text); }

std::vector<Row> readCsv(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line,
            "kind,line,vapour_fraction,temperature_k,pressure_pa,vapour_density_kg_m3,liquid_density_kg_m3,"
            "incipient_density_kg_m3");
  std::vector<Row> rows;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) f.push_back(cell);
    f.resize(8);
    rows.push_back(
        {f[0], std::stoi(f[1]), field(f[2]), field(f[3]), field(f[4]), field(f[5]), field(f[6]), field(f[7])});
  }
  return rows;
}

const Row* special(const std::vector<Row>& rows, const std::string& kind) {
  for (const Row& r : rows)
    if (r.kind == kind) return &r;
  return nullptr;
}

// The engine's tracer called directly on the same feed and start.
zt::equilibrium::EnvelopeTrace directTrace(double startPressure) {
  std::vector<const zt::Component*> components;
  for (long cas : kNaturalGasCas) components.push_back(zt::ComponentDatabase::instance().find(cas));
  static const zt::Mixture mixture(*zt::PropertyPackage::find("PR"), components);
  std::vector<double> z(std::begin(kNaturalGasZ), std::end(kNaturalGasZ));
  zt::equilibrium::EnvelopeOptions options;
  options.startPressure = startPressure;
  zt::equilibrium::EnvelopeTrace trace;
  EXPECT_TRUE(zt::equilibrium::traceEnvelope(mixture, z, 1, options, trace)) << trace.endReason;
  return trace;
}

void expectRelative(double got, double want, const char* what) {
  EXPECT_NEAR(got, want, 1e-9 * std::fabs(want)) << what;
}

TEST(CliEnvelope, NaturalGasCsvIsTheEnginesTraceWithQualityLinesInside) {
  for (double start : {1e5, 2e6}) {
    SCOPED_TRACE("start pressure " + std::to_string(start));
    CliRun run = runKovax(std::string("envelope ") + kNaturalGas + " --pmin " + std::to_string(start) + " --csv -");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<Row> rows = readCsv(run.out);
    const zt::equilibrium::EnvelopeTrace trace = directTrace(start);
    ASSERT_TRUE(trace.critical.found && trace.cricondenbar.found && trace.cricondentherm.found) << trace.endReason;
    const std::pair<const char*, const zt::equilibrium::EnvelopeSpecialPoint*> specials[] = {
        {"critical", &trace.critical},
        {"cricondenbar", &trace.cricondenbar},
        {"cricondentherm", &trace.cricondentherm}};
    for (const auto& [kind, want] : specials) {
      const Row* got = special(rows, kind);
      ASSERT_NE(got, nullptr) << kind;
      expectRelative(got->T, want->T, kind);
      expectRelative(got->P, want->P, kind);
    }
    // Every point of the dew and bubble lines, in traced order, nothing added past the end.
    std::vector<const Row*> boundary;
    std::map<double, int> quality;
    int wrong = 0;
    for (const Row& r : rows) {
      if (r.kind == "bubble" || r.kind == "dew") boundary.push_back(&r);
      if (r.kind == "quality") ++quality[r.vf];
      if (r.kind != "bubble" && r.kind != "dew" && r.kind != "quality") continue;
      // Both phases' densities finite, the vapour's no higher than the liquid's.
      if (!(std::isfinite(r.vapourDensity) && std::isfinite(r.liquidDensity) &&
            r.vapourDensity <= r.liquidDensity * (1 + 1e-9))) {
        ++wrong;
        ADD_FAILURE() << r.kind << " at T " << r.T << " P " << r.P << ": densities " << r.vapourDensity << ", "
                      << r.liquidDensity;
      }
      // The incipient phase: the vapour on the bubble line, the liquid on the dew line, none between.
      const double incipient = r.kind == "bubble" ? r.vapourDensity : r.kind == "dew" ? r.liquidDensity : NAN;
      if (!(incipient == r.incipientDensity || (std::isnan(incipient) && std::isnan(r.incipientDensity)))) {
        ++wrong;
        ADD_FAILURE() << r.kind << " at T " << r.T << ": incipient density " << r.incipientDensity;
      }
      // A quality line lies inside the envelope: below the cricondenbar, left of the cricondentherm.
      if (r.kind == "quality" && (r.P > trace.cricondenbar.P || r.T > trace.cricondentherm.T)) {
        ++wrong;
        ADD_FAILURE() << "quality point outside the envelope at T " << r.T << " P " << r.P;
      }
    }
    EXPECT_EQ(wrong, 0);
    ASSERT_EQ(boundary.size(), trace.points.size());
    for (std::size_t i = 0; i < boundary.size(); ++i) {
      expectRelative(boundary[i]->T, trace.points[i].T, "T");
      expectRelative(boundary[i]->P, trace.points[i].P, "P");
      EXPECT_EQ(boundary[i]->vf, trace.points[i].vapourFraction);
    }
    if (start == 2e6) {
      // From 2 MPa every quality line starts; from 0.1 MPa none does, and the summary says why.
      for (double q : {0.25, 0.5, 0.75}) EXPECT_GT(quality[q], 10) << "VF " << q;
    } else {
      EXPECT_TRUE(quality.empty());
      EXPECT_NE(run.err.find("no start at 0.10000 MPa"), std::string::npos) << run.err;
      // The bubble line of this gas runs into solid carbon dioxide before the model's lowest temperature.
      EXPECT_NE(run.err.find("ended early: solid carbon dioxide (triple point 216.59 K) is likely beyond"),
                std::string::npos)
          << run.err;
    }
  }
}

TEST(CliEnvelope, JsonHasTheSamePointsAndTheLinesAsked) {
  CliRun csv = runKovax(std::string("envelope ") + kNaturalGas + " --pmin 2MPa --quality 0.3,0.7,0.9 --csv -");
  CliRun json = runKovax(std::string("envelope ") + kNaturalGas + " --pmin 2MPa --quality 0.3,0.7,0.9 --json");
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  ASSERT_EQ(json.exitCode, 0) << json.err;
  const std::vector<Row> rows = readCsv(csv.out);
  const nlohmann::json j = nlohmann::json::parse(json.out);
  for (const char* kind : {"critical", "cricondenbar", "cricondentherm"}) {
    const Row* r = special(rows, kind);
    ASSERT_NE(r, nullptr) << kind;
    EXPECT_EQ(j[kind]["temperature_k"].get<double>(), r->T) << kind;
    EXPECT_EQ(j[kind]["pressure_pa"].get<double>(), r->P) << kind;
  }
  // 0.3 and 0.7 are one trace through the critical point; 0.9 has its own (0.1 past it).
  ASSERT_EQ(j["lines"].size(), 3u);
  std::size_t points = 0;
  std::map<double, int> fractions;
  for (const auto& line : j["lines"])
    for (const auto& p : line["points"]) {
      ++points;
      ++fractions[p["vapour_fraction"].get<double>()];
    }
  std::size_t traced = 0;
  for (const Row& r : rows) traced += r.kind == "quality" || r.kind == "bubble" || r.kind == "dew";
  EXPECT_EQ(points, traced);
  for (double q : {0.0, 1.0, 0.3, 0.7, 0.9}) EXPECT_GT(fractions[q], 5) << "VF " << q;
}

TEST(CliEnvelope, PureComponentGivesItsVapourPressureCurveUpToItsCriticalPoint) {
  const std::string png = temporaryPath("pure-envelope.png");
  CliRun run = runKovax("envelope --components propane --fractions 1 --csv - --out " + png);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.err.find("vapour-pressure curve"), std::string::npos) << run.err;
  const std::vector<Row> rows = readCsv(run.out);
  const zt::Component& propane = *zt::ComponentDatabase::instance().find(74986);
  const Row* critical = special(rows, "critical");
  ASSERT_NE(critical, nullptr);
  EXPECT_EQ(critical->T, propane.tc);
  EXPECT_EQ(critical->P, propane.pc);
  // Rising in T and P from the start pressure to Tc, the liquid denser than the vapour below it.
  const Row* last = nullptr;
  int curve = 0;
  for (const Row& r : rows) {
    if (r.kind != "vapour-pressure") continue;
    ++curve;
    if (last) {
      EXPECT_GT(r.T, last->T);
      EXPECT_GT(r.P, last->P);
      if (r.T < propane.tc) {
        EXPECT_LT(r.vapourDensity, r.liquidDensity) << "T " << r.T;
      }
    }
    last = &r;
  }
  EXPECT_GT(curve, 20);
  ASSERT_NE(last, nullptr);
  EXPECT_NEAR(rows.front().P, 1e5, 1e-6 * 1e5);
  EXPECT_EQ(last->T, propane.tc);
  std::remove(png.c_str());
  // Above its critical pressure there is no curve to start: a failure that names Pc.
  run = runKovax("envelope --components propane --fractions 1 --csv - --pmin 5e7");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("Pc"), std::string::npos) << run.err;
}

TEST(CliEnvelope, CaseFileGivesTheSameEnvelopeAsItsComponents) {
  CliRun fromCase = runKovax("envelope --case " KOVAX_EXAMPLES_DIR "/natural-gas.json --pmin 2MPa --csv -");
  CliRun fromOptions = runKovax(std::string("envelope ") + kNaturalGas + " --pmin 2MPa --csv -");
  ASSERT_EQ(fromCase.exitCode, 0) << fromCase.err;
  ASSERT_EQ(fromOptions.exitCode, 0) << fromOptions.err;
  EXPECT_EQ(fromCase.out, fromOptions.out);
  // The case's package unless --package says otherwise.
  CliRun srk = runKovax("envelope --case " KOVAX_EXAMPLES_DIR "/natural-gas.json --pmin 2MPa --package SRK --csv -");
  ASSERT_EQ(srk.exitCode, 0) << srk.err;
  EXPECT_NE(srk.out, fromCase.out);
}

// What is not traced is said: each case's summary names where and why.
TEST(CliEnvelope, SaysWhatItDoesNotTrace) {
  const struct {
    std::string arguments, says;
  } cases[] = {
      {"--components hydrogen,methane,ethane,propane,n-butane --fractions 0.08,0.6,0.17,0.1,0.05",
       "hydrogen (Tc 33.1 K) stays far above its critical temperature"},
      {"--case " KOVAX_EXAMPLES_DIR "/water-hydrocarbon.json", "The feed holds water, which forms a second liquid"},
      {"--case " KOVAX_EXAMPLES_DIR "/water-hydrocarbon.json", "a third phase forms"},
      {"--components \"carbon dioxide\" --fractions 1", "Below its triple point, 216.59 K"},
      {"--case " KOVAX_EXAMPLES_DIR "/co2-rich-gas.json",
       "ended early: solid carbon dioxide (triple point 216.59 K) is likely beyond"},
  };
  for (const auto& c : cases) {
    CliRun run = runKovax("envelope " + c.arguments + " --csv -");
    EXPECT_EQ(run.exitCode, 0) << c.arguments << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << ": " << run.err;
  }
}

TEST(CliEnvelope, RefusesOptionsItCannotUse) {
  const std::string stream = "envelope --components methane,ethane --fractions 0.5,0.5 ";
  const struct {
    std::string arguments, says;
  } cases[] = {
      {"--csv - --quality 0", "strictly between 0 and 1"},
      {"--csv - --quality 0.5,1.2", "strictly between 0 and 1"},
      {"--csv - --quality 0.5,0.5", "given twice"},
      {"--csv - --quality half", "--quality"},
      {"--csv - --pmin -1", "--pmin"},
      {"--csv - --pmin 0", "--pmin"},
      {"--csv - --pmin 300K", "--pmin"},
      {"--csv - --json", "both would write to standard output"},
      {"--out /tmp/envelope.gif", ".png or .svg"},
      {"", "give --out"},
      {"--csv - --pmax 5e7", "pmax"},
      {"--csv - --tunit degF", "--tunit: 'degF' is not a unit the picture's axis takes; give K or degC"},
      {"--csv - --punit psia", "give Pa, kPa, bar or MPa"},
      {"--csv - --case " KOVAX_EXAMPLES_DIR "/natural-gas.json", "leave out --components"},
  };
  for (const auto& c : cases) {
    CliRun run = runKovax(stream + c.arguments);
    EXPECT_EQ(run.exitCode, 2) << c.arguments << ": " << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << c.arguments << ": " << run.err;
    EXPECT_TRUE(run.out.empty()) << c.arguments << ": " << run.out.substr(0, 200);
  }
}

}  // namespace
