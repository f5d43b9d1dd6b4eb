// kovax: runs cases through the plug-in's exported routines exactly as a host does, and
// shows what the host would show.
#include <CLI/CLI.hpp>

#include <cmath>
#include <fstream>
#include <iostream>
#include <limits>

#include "cli/CaseRun.h"
#include "cli/CheckCommand.h"
#include "cli/CliError.h"
#include "cli/EngineDescription.h"
#include "cli/Envelope.h"
#include "cli/EnvelopePlot.h"
#include "cli/FlashReport.h"
#include "cli/FlashRun.h"
#include "cli/HostTranscript.h"
#include "cli/PropsRun.h"
#include "hostsim/HostControl.h"

using namespace kovax::cli;

namespace {

const double kNotGiven = std::numeric_limits<double>::quiet_NaN();

struct StreamOptions {
  std::string components;
  std::string flows;
  std::string fractions;
  double flow = 1.0;

  void add(CLI::App* app) {
    app->add_option("--components", components, "comma list of CAS numbers (with or without hyphens) or names")
        ->required();
    app->add_option("--flows", flows, "molar flows, kmol/s, one per component");
    app->add_option("--fractions", fractions, "mole fractions, one per component (with --flow)");
    app->add_option("--flow", flow, "total molar flow with --fractions, kmol/s");
  }

  StreamInput make() const {
    std::vector<std::string> names = splitList(components);
    std::vector<double> values;
    if (!flows.empty() && !fractions.empty()) throw BadInput("give either --flows or --fractions, not both");
    if (!flows.empty()) {
      values = parseNumbers("--flows", flows);
    } else if (!fractions.empty()) {
      if (!(flow > 0) || !std::isfinite(flow)) throw BadInput("--flow: must be a positive number");
      for (double z : parseNumbers("--fractions", fractions)) values.push_back(z * flow);
    } else {
      throw BadInput("give the stream with --flows (kmol/s) or --fractions with --flow");
    }
    return makeStreamInput(names, values);
  }
};

// A request that failed because the engine does not know the package is bad input: the
// message names the package and the packages there are.
// The engine's own words for the failure, below the host's lines.
void printEngineReason(const std::string& reason) {
  if (!reason.empty()) std::cerr << "kovax: the engine says: " << reason << '\n';
}

void throwIfThePackageWasRefused() {
  const std::string refused = packageTheEngineRefused();
  if (!refused.empty())
    throw BadInput("--package: the engine does not know the property package '" + refused + "'; use " +
                   kEnginePackages);
}

int flashCommand(const StreamOptions& so, const std::string& package, int code, double spec1, double spec2,
                 double t, double p, double h, double s, double vf, bool update, bool json, bool csv) {
  StreamInput stream = so.make();
  FlashRequest r;
  if (code != 0) {
    if (code < 1 || code > 6) throw BadInput("--code: " + std::to_string(code) + " is not a flash code 1..6");
    if (std::isnan(spec1) || std::isnan(spec2)) throw BadInput("--code needs --spec1 and --spec2");
    r.code = code;
    r.spec1 = spec1;
    r.spec2 = spec2;
    r.specificEnthalpy = std::isnan(h) ? 0 : h;
    r.specificEntropy = std::isnan(s) ? 0 : s;
  } else {
    r = flashRequestFromPair(t, p, h, s, vf);
  }
  r.package = package;
  r.update = update;
  loadIntoHost(stream);
  PluginSession plugin;
  forgetEngineDescription();
  FlashOutcome o = runFlash(plugin, stream, r);
  const std::string reason = o.status != 0 ? takeEngineDescription() : std::string();
  // A failed flash leaves the work areas as they were: no table of them.
  if (json)
    std::cout << flashJson(stream, o).dump(2) << '\n';
  else if (o.status == 0 && csv)
    printFlashCsv(std::cout, stream, o);
  else if (o.status == 0)
    printFlashTable(std::cout, stream, o);
  printHostDiagnostics(std::cerr);
  if (o.status != 0) {
    throwIfThePackageWasRefused();
    printEngineReason(reason);
    std::cerr << "kovax: the flash (flash code " << r.code << ") failed with status " << o.status << '\n';
    return kExitFailure;
  }
  return 0;
}

int propsCommand(const StreamOptions& so, const std::string& package, int code, int mode, int phase, double t,
                 double p, bool idealGas, bool json) {
  StreamInput stream = so.make();
  if (std::isnan(t)) throw BadInput("--T: give the temperature in K");
  if (mode < 1 || mode > 3) throw BadInput("--mode: " + std::to_string(mode) + " is not 1 (value), 2 (derivative) or 3 (both)");
  loadIntoHost(stream);
  PluginSession plugin;
  forgetEngineDescription();
  bool failed = false;
  if (idealGas) {
    auto outcomes = runBreidl(plugin, stream, package, t);
    for (const auto& o : outcomes) failed = failed || o.status != 0;
    if (json)
      std::cout << idealGasJson(outcomes, t).dump(2) << '\n';
    else
      printIdealGas(std::cout, outcomes, t);
  } else {
    if (std::isnan(p)) throw BadInput("--P: give the pressure in Pa (or --ideal-gas for the six ideal-gas requests)");
    PropertyRequest r;
    r.package = package;
    r.code = code;
    r.mode = mode;
    r.phase = phase;
    r.temperature = t;
    r.pressure = p;
    PropertyOutcome o = runTavbre(plugin, stream, r);
    failed = o.status != 0;
    if (json)
      std::cout << propertyJson(stream, r, o).dump(2) << '\n';
    else
      printProperty(std::cout, stream, r, o);
  }
  const std::string reason = failed ? takeEngineDescription() : std::string();
  printHostDiagnostics(std::cerr);
  if (failed) {
    throwIfThePackageWasRefused();
    printEngineReason(reason);
    std::cerr << "kovax: the property request failed; see the host's lines above\n";
    return kExitFailure;
  }
  return 0;
}

int runCommand(const std::string& path, const std::string& outPath, bool json) {
  nlohmann::json kase = loadCase(path);
  PluginSession plugin;
  bool failed = false;
  nlohmann::json results = runCase(plugin, kase, &failed, std::cerr, std::cout, json || !outPath.empty());
  if (!outPath.empty()) {
    std::ofstream out(outPath);
    if (!out) throw BadInput("--out: cannot write '" + outPath + "'");
    out << results.dump(2) << '\n';
    std::cout << "results written to " << outPath << '\n';
  } else if (json) {
    std::cout << results.dump(2) << '\n';
  }
  return failed ? kExitFailure : 0;
}

int envelopeCommand(const StreamOptions& so, const std::string& package, const std::string& outPath,
                    const std::string& csvPath, bool quality, double pMin, double pMax) {
  StreamInput stream = so.make();
  if (outPath.empty() && csvPath.empty()) throw BadInput("give --out FILE.png|FILE.svg and/or --csv FILE");
  if (!(pMin > 0) || !(pMax > pMin)) throw BadInput("--pmin and --pmax: need 0 < pmin < pmax (Pa)");
  loadIntoHost(stream);
  PluginSession plugin;
  std::vector<double> lines = {0.0, 1.0};
  if (quality) lines.insert(lines.end(), {0.25, 0.5, 0.75});
  Envelope e = traceEnvelope(plugin, stream, package, lines, pMin, pMax);
  std::string title = "Phase envelope, " + package + ": ";
  for (std::size_t i = 0; i < stream.components.size(); ++i) title += (i ? ", " : "") + stream.components[i];
  if (title.size() > 90) title = title.substr(0, 87) + "...";
  if (!outPath.empty()) drawEnvelope(outPath, e, title);
  if (!csvPath.empty()) writeEnvelopeCsv(csvPath, e);
  for (const auto& l : e.lines)
    std::cout << "VF = " << l.vapourFraction << ": " << l.points.size() << " points\n";
  if (e.hasCriticalRegion)
    std::cout << "critical region near T = " << e.critical.temperature << " K, P = " << e.critical.pressure << " Pa\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"kovax: runs flashes and property requests through the Kovax plug-in as a host does"};
  app.require_subcommand(1);

  StreamOptions flashStream, propsStream, envelopeStream;
  std::string flashPackage = "PR", propsPackage = "PR", envelopePackage = "PR";
  int code = 0, propCode = 3, mode = 3, phase = 0;
  double spec1 = kNotGiven, spec2 = kNotGiven, t = kNotGiven, p = kNotGiven, h = kNotGiven, s = kNotGiven,
         vf = kNotGiven, propT = kNotGiven, propP = kNotGiven, pMin = 1e5, pMax = 5e7;
  bool update = false, json = false, csv = false, propsJson = false, idealGas = false, runJson = false,
       quality = false, list = false;
  std::string casePath, outPath, envelopeOut, envelopeCsv, checkComponent = "methane";

  CLI::App* flash = app.add_subcommand("flash", "one flash of a stream through KOVAX_BREFLSH");
  flash->add_option("--package", flashPackage, "property package (PR or SRK)");
  flashStream.add(flash);
  flash->add_option("--code", code, "host flash code 1..6, with --spec1 and --spec2 in host units");
  flash->add_option("--spec1", spec1, "first specification value");
  flash->add_option("--spec2", spec2, "second specification value");
  flash->add_option("--T", t, "temperature, K");
  flash->add_option("--P", p, "pressure, Pa");
  flash->add_option("--H", h, "specific enthalpy, J/kg");
  flash->add_option("--S", s, "specific entropy, J/(kg K)");
  flash->add_option("--VF", vf, "vapour fraction 0..1");
  flash->add_flag("--update", update, "write the results back into the stream vector and show it");
  flash->add_flag("--json", json, "one JSON object");
  flash->add_flag("--csv", csv, "one CSV row per phase");

  CLI::App* props = app.add_subcommand("props", "property requests through KOVAX_TAVBRE or KOVAX_BREIDL");
  props->add_option("--package", propsPackage, "property package (PR or SRK)");
  propsStream.add(props);
  props->add_option("--T", propT, "temperature, K")->required();
  props->add_option("--P", propP, "pressure, Pa");
  props->add_option("--code", propCode, "property code");
  props->add_option("--mode", mode, "1 value, 2 temperature derivative, 3 both");
  props->add_option("--phase", phase, "phase handed to the engine: 0 vapour, 1 liquid");
  props->add_flag("--ideal-gas", idealGas, "the six ideal-gas requests of KOVAX_BREIDL for each component");
  props->add_flag("--json", propsJson, "JSON output");

  CLI::App* run = app.add_subcommand("run", "a case file (JSON): components, package, flashes, property requests");
  run->add_option("CASE", casePath, "the case file")->required();
  run->add_option("--out", outPath, "write the results as JSON to this file");
  run->add_flag("--json", runJson, "print the results as JSON");

  CLI::App* envelope = app.add_subcommand("envelope", "the phase envelope from P-VF flashes, as a picture and CSV");
  envelope->add_option("--package", envelopePackage, "property package (PR or SRK)");
  envelopeStream.add(envelope);
  envelope->add_option("--out", envelopeOut, "picture file, .png or .svg");
  envelope->add_option("--csv", envelopeCsv, "the points as CSV");
  envelope->add_flag("--quality", quality, "also the lines VF = 0.25, 0.5, 0.75");
  envelope->add_option("--pmin", pMin, "lowest pressure, Pa");
  envelope->add_option("--pmax", pMax, "highest pressure searched, Pa");

  CLI::App* check = app.add_subcommand("check", "the installation check and a one-component property request");
  check->add_option("--component", checkComponent, "the component to ask for");
  check->add_flag("--list", list, "list the host's component catalogue");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << (app.get_subcommands().empty() ? app.help() : app.get_subcommands().front()->help());
    return 0;
  } catch (const CLI::ParseError& e) {
    if (e.get_exit_code() == 0) return app.exit(e);
    std::cerr << "kovax: " << e.what() << " (see 'kovax " << (app.get_subcommands().empty() ? "" : app.get_subcommands().front()->get_name() + " ") << "--help')\n";
    return kExitBadInput;
  }

  try {
    HostSim_Reset();
    if (*flash)
      return flashCommand(flashStream, flashPackage, code, spec1, spec2, t, p, h, s, vf, update, json, csv);
    if (*props) return propsCommand(propsStream, propsPackage, propCode, mode, phase, propT, propP, idealGas, propsJson);
    if (*run) return runCommand(casePath, outPath, runJson);
    if (*envelope)
      return envelopeCommand(envelopeStream, envelopePackage, envelopeOut, envelopeCsv, quality, pMin, pMax);
    if (*check) return checkCommand(checkComponent, list, std::cout);
  } catch (const BadInput& e) {
    std::cerr << "kovax: " << e.what() << '\n';
    return kExitBadInput;
  } catch (const std::exception& e) {
    std::cerr << "kovax: " << e.what() << '\n';
    return kExitBadInput;
  }
  return 0;
}
