// kovax: runs cases through the plug-in's exported routines exactly as a host does, and
// shows what the host would show.
#include <CLI/CLI.hpp>

#include <algorithm>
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
#include "cli/NamedPropertyRun.h"
#include "cli/PackageName.h"
#include "cli/PropsRun.h"
#include "cli/Suggestion.h"
#include "cli/Units.h"
#include "cli/Version.h"
#include "hostsim/HostControl.h"

using namespace kovax::cli;

namespace {

const double kNotGiven = std::numeric_limits<double>::quiet_NaN();

struct StreamOptions {
  std::string components;
  std::string flows;
  std::string fractions;
  std::string flow = "1";
  CLI::Option* flowOption = nullptr;

  void add(CLI::App* app) {
    app->add_option("--components", components, "comma list of CAS numbers (with or without hyphens) or names");
    app->add_option("--flows", flows, "flows, one per component, each with an optional unit (kmol/s, mol/s, kmol/h, "
                                      "kg/s, kg/h, t/h; bare: kmol/s)");
    app->add_option("--fractions", fractions, "mole fractions, one per component (with --flow)");
    flowOption = app->add_option("--flow", flow, "total flow with --fractions, optional unit as for --flows (bare: kmol/s)");
  }

  StreamInput make() const {
    if (components.empty()) throw BadInput("--components is required: a comma list of names or CAS numbers");
    std::vector<std::string> names = splitList(components);
    const Quantity flowQuantity{Dimension::MolarFlow, Basis::Molar};
    if (!flows.empty() && !fractions.empty()) throw BadInput("give either --flows or --fractions, not both");
    if (!flows.empty() && flowOption->count() > 0)
      throw BadInput("--flow: not used with --flows, which give each component's flow; give --fractions with --flow, "
                     "or --flows alone");
    if (!flows.empty()) {
      const std::vector<std::string> items = splitList(flows);
      if (items.size() != names.size()) return makeStreamInput(names, parseQuantities("--flows", flows, flowQuantity, 0));
      // A flow per mass is one per component: each is converted with its own molar mass.
      StreamInput known = makeStreamInput(names, std::vector<double>(names.size(), 1.0));
      std::vector<double> values;
      for (std::size_t i = 0; i < items.size(); ++i)
        values.push_back(parseQuantity("--flows", items[i], flowQuantity, known.molecularWeights[i]));
      return makeStreamInput(names, values);
    }
    if (fractions.empty()) throw BadInput("give the stream with --flows (kmol/s) or --fractions with --flow");
    StreamInput stream = makeStreamInput(names, parseNumbers("--fractions", fractions));
    const double total = parseQuantity("--flow", flow, flowQuantity, stream.molecularWeight());
    if (!(total > 0)) throw BadInput("--flow: '" + flow + "' must be a positive flow");
    for (double& f : stream.flows) f *= total;
    return stream;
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

// The numbers a flash is given, as typed: each with an optional unit.
struct FlashOptions {
  std::string package = "PR";
  int code = 0;
  bool codeGiven = false;
  std::string spec1, spec2, t, p, h, s, vf, units = "si";
  bool update = false, json = false, csv = false;
};

double optional(const std::string& option, const std::string& text, Quantity quantity, double molarMass) {
  return text.empty() ? kNotGiven : parseQuantity(option, text, quantity, molarMass);
}

const Quantity kTemperature{Dimension::Temperature, Basis::None};
const Quantity kPressure{Dimension::Pressure, Basis::None};
const Quantity kFraction{Dimension::Fraction, Basis::None};

// The host's flash code's first value: a pressure for codes 1, 3 and 6, else a temperature.
// The second: P (2), VF (3, 5), a heat duty in W (1, 4) or an entropy flow in W/K (6); a
// duty or entropy flow may be given per amount instead, and is then spread over the flow.
void codeSpecifications(const FlashOptions& fo, const StreamInput& stream, double* spec1, double* spec2) {
  const double m = stream.molecularWeight();
  const bool pressureFirst = fo.code == 1 || fo.code == 3 || fo.code == 6;
  *spec1 = parseQuantity("--spec1", fo.spec1, pressureFirst ? kPressure : kTemperature, m);
  switch (fo.code) {
    case 2: *spec2 = parseQuantity("--spec2", fo.spec2, kPressure, m); break;
    case 3:
    case 5: *spec2 = parseQuantity("--spec2", fo.spec2, kFraction, m); break;
    case 1:
    case 4:
      *spec2 = hasUnitOf(fo.spec2, Dimension::Energy)
                   ? parseQuantity("--spec2", fo.spec2, {Dimension::Energy, Basis::Molar}, m) * stream.totalFlow()
                   : parseQuantity("--spec2", fo.spec2, {Dimension::Power, Basis::None}, m);
      break;
    default:
      *spec2 = hasUnitOf(fo.spec2, Dimension::Entropy)
                   ? parseQuantity("--spec2", fo.spec2, {Dimension::Entropy, Basis::Molar}, m) * stream.totalFlow()
                   : parseQuantity("--spec2", fo.spec2, {Dimension::PowerPerKelvin, Basis::None}, m);
  }
}

int flashCommand(const StreamOptions& so, const FlashOptions& fo) {
  requireKnownPackage("--package", fo.package);
  const UnitSystem system = parseUnitSystem(fo.units);
  StreamInput stream = so.make();
  const double m = stream.molecularWeight();
  const double h = optional("--H", fo.h, {Dimension::Energy, Basis::Mass}, m);
  const double s = optional("--S", fo.s, {Dimension::Entropy, Basis::Mass}, m);
  FlashRequest r;
  if (fo.codeGiven) {
    const std::string code = "--code " + std::to_string(fo.code);
    if (fo.code < 1 || fo.code > 6) throw BadInput("--code: " + std::to_string(fo.code) + " is not a flash code 1..6");
    for (const auto& [option, text] : {std::pair{"--T", fo.t}, {"--P", fo.p}, {"--VF", fo.vf}})
      if (!text.empty())
        throw BadInput(std::string(option) + ": not used with " + code +
                       ", which takes its values from --spec1 and --spec2; give one or the other");
    if (fo.spec1.empty() || fo.spec2.empty()) throw BadInput(code + " needs --spec1 and --spec2");
    r.code = fo.code;
    codeSpecifications(fo, stream, &r.spec1, &r.spec2);
    // Codes 1 and 4 start from the stream's own enthalpy, code 6 from its entropy; the others use neither.
    const bool takesH = fo.code == 1 || fo.code == 4, takesS = fo.code == 6;
    if (takesH && std::isnan(h)) throw BadInput(code + " needs --H, the stream's specific enthalpy (bare: J/kg)");
    if (takesS && std::isnan(s)) throw BadInput(code + " needs --S, the stream's specific entropy (bare: J/(kg K))");
    if (!takesH && !std::isnan(h)) throw BadInput("--H: not used with " + code + "; only codes 1 and 4 take it");
    if (!takesS && !std::isnan(s)) throw BadInput("--S: not used with " + code + "; only code 6 takes it");
    r.specificEnthalpy = takesH ? h : 0;
    r.specificEntropy = takesS ? s : 0;
  } else {
    for (const auto& [option, text] : {std::pair{"--spec1", fo.spec1}, {"--spec2", fo.spec2}})
      if (!text.empty()) throw BadInput(std::string(option) + ": used only with --code N (the host's flash code)");
    r = flashRequestFromPair(optional("--T", fo.t, kTemperature, m), optional("--P", fo.p, kPressure, m), h, s,
                             optional("--VF", fo.vf, kFraction, m));
  }
  r.package = fo.package;
  r.update = fo.update;
  loadIntoHost(stream);
  PluginSession plugin;
  forgetEngineDescription();
  FlashOutcome o = runFlash(plugin, stream, r);
  const std::string reason = o.status != 0 ? takeEngineDescription() : std::string();
  // A failed flash leaves the work areas as they were: no table of them.
  if (fo.json)
    std::cout << flashJson(stream, o).dump(2) << '\n';
  else if (o.status == 0 && fo.csv)
    printFlashCsv(std::cout, stream, o);
  else if (o.status == 0)
    printFlashTable(std::cout, stream, o, system);
  printHostDiagnostics(std::cerr);
  if (o.status != 0) {
    throwIfThePackageWasRefused();
    printEngineReason(reason);
    std::cerr << "kovax: the flash (flash code " << r.code << ") failed with status " << o.status << '\n';
    return kExitFailure;
  }
  return 0;
}

struct PropsOptions {
  std::string package = "PR";
  int code = 3, mode = 3, phase = 0;
  bool codeGiven = false, modeGiven = false, phaseGiven = false;
  std::string t, p, properties, units = "si", basis;
  bool idealGas = false, json = false, list = false;
};

Basis parseBasis(const std::string& text, UnitSystem system) {
  if (text.empty()) return system == UnitSystem::Engineering ? Basis::Mass : Basis::Molar;
  if (text == "molar") return Basis::Molar;
  if (text == "mass") return Basis::Mass;
  throw BadInput("--basis: '" + text + "' is not a basis; use molar or mass");
}

int propsCommand(const StreamOptions& so, const PropsOptions& po) {
  if (po.list) {
    printNamedPropertyList(std::cout);
    return 0;
  }
  requireKnownPackage("--package", po.package);
  if (po.idealGas)
    for (const auto& [option, given] : {std::pair{"--P", !po.p.empty()}, {"--property", !po.properties.empty()},
                                        {"--code", po.codeGiven}, {"--mode", po.modeGiven}, {"--phase", po.phaseGiven}})
      if (given) throw BadInput(std::string(option) + ": not used with --ideal-gas, whose requests take only --T");
  if (po.phase < 0 || po.phase > 2)
    throw BadInput("--phase: " + std::to_string(po.phase) + " is not 0 (vapour), 1 (first liquid) or 2 (second liquid)");
  if (po.codeGiven && !po.properties.empty())
    throw BadInput("give either --property NAMES or --code N (the host's property code), not both");
  const OutputUnits units{parseUnitSystem(po.units), parseBasis(po.basis, parseUnitSystem(po.units))};
  const std::vector<const NamedProperty*> named =
      po.properties.empty() ? std::vector<const NamedProperty*>{} : findNamedProperties(po.properties);
  StreamInput stream = so.make();
  const double m = stream.molecularWeight();
  if (po.t.empty()) throw BadInput("--T: give the temperature (bare: K)");
  const double t = parseQuantity("--T", po.t, kTemperature, m);
  if (po.mode < 1 || po.mode > 3)
    throw BadInput("--mode: " + std::to_string(po.mode) + " is not 1 (value), 2 (derivative) or 3 (both)");
  loadIntoHost(stream);
  PluginSession plugin;
  forgetEngineDescription();
  bool failed = false;
  if (po.idealGas) {
    auto outcomes = runBreidl(plugin, stream, po.package, t);
    for (const auto& o : outcomes) failed = failed || o.status != 0;
    if (po.json)
      std::cout << idealGasJson(outcomes, t).dump(2) << '\n';
    else
      printIdealGas(std::cout, outcomes, t);
  } else {
    if (po.p.empty()) throw BadInput("--P: give the pressure (bare: Pa), or --ideal-gas for the six ideal-gas requests");
    PropertyRequest r;
    r.package = po.package;
    r.code = po.code;
    r.mode = po.mode;
    r.phase = po.phase;
    r.temperature = t;
    r.pressure = parseQuantity("--P", po.p, kPressure, m);
    if (!named.empty()) {
      std::vector<NamedPropertyOutcome> outcomes;
      for (const NamedProperty* property : named) {
        outcomes.push_back(runNamedProperty(plugin, stream, r, *property, units));
        failed = failed || outcomes.back().status != 0;
      }
      if (po.json)
        std::cout << namedPropertiesJson(stream, r, outcomes, units).dump(2) << '\n';
      else
        for (const auto& o : outcomes) printNamedProperty(std::cout, stream, r, o, units);
    } else {
      PropertyOutcome o = runTavbre(plugin, stream, r);
      failed = o.status != 0;
      if (po.json)
        std::cout << propertyJson(stream, r, o).dump(2) << '\n';
      else
        printProperty(std::cout, stream, r, o, units);
    }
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
  nlohmann::json results;
  try {
    results = runCase(plugin, kase, &failed, std::cerr, std::cout, json || !outPath.empty());
  } catch (const BadInput& e) {
    throw BadInput(path + ": " + e.what());
  }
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

// The options of kovax envelope.
struct EnvelopeOptions {
  StreamOptions stream;
  std::string package = "PR", out, csv, quality = "0.25,0.5,0.75", pMin = "1e5", tUnit = "K", pUnit = "MPa", casePath;
  bool json = false;
  CLI::Option* packageOption = nullptr;
};

int envelopeCommand(const EnvelopeOptions& eo) {
  std::string package = eo.package;
  StreamInput stream;
  if (!eo.casePath.empty()) {
    // The case file's components, amounts and package (--package still chooses another).
    if (!eo.stream.components.empty() || !eo.stream.fractions.empty() || !eo.stream.flows.empty())
      throw BadInput("--case: the case file gives the components and their amounts; leave out --components, "
                     "--fractions and --flows, or give them without --case");
    const nlohmann::json kase = loadCase(eo.casePath);
    stream = caseStream(kase);
    if (eo.packageOption->count() == 0) package = kase.value("package", std::string("PR"));
  } else {
    stream = eo.stream.make();
  }
  requireKnownPackage("--package", package);
  const std::string& outPath = eo.out;
  const std::string& csvPath = eo.csv;
  const bool json = eo.json;
  if (outPath.empty() && csvPath.empty() && !json)
    throw BadInput("give --out FILE.png|FILE.svg, --csv FILE (- for standard output) and/or --json");
  if (json && csvPath == "-") throw BadInput("--json and --csv -: both would write to standard output; give --csv FILE");
  const std::vector<double> qualities =
      eo.quality == "none" ? std::vector<double>{} : parseQualities("--quality", eo.quality);
  const double pStart = parseQuantity("--pmin", eo.pMin, kPressure, 0);
  if (!(pStart > 0) || !std::isfinite(pStart))
    throw BadInput("--pmin: '" + eo.pMin + "' must be a pressure above zero (the lines start and end there)");
  if (!outPath.empty()) checkPictureName("--out", outPath);
  EnvelopePicture picture{envelopeTitle(stream, package), axisUnit("--tunit", eo.tUnit, Dimension::Temperature),
                          axisUnit("--punit", eo.pUnit, Dimension::Pressure)};
  Envelope e = traceEnvelope(stream, package, qualities, pStart);
  if (e.boundary().points.empty()) {
    // Nothing to draw or write: the engine's reason says why and what to change.
    std::cerr << "kovax: no envelope traced: " << e.boundary().endReason << '\n';
    return kExitFailure;
  }
  if (!outPath.empty()) drawEnvelope(outPath, e, picture);
  // "-" is standard output; the summary then goes to standard error, to keep the CSV whole.
  const bool toOutput = csvPath == "-" || json;
  if (csvPath == "-")
    writeEnvelopeCsv(std::cout, e);
  else if (!csvPath.empty())
    writeEnvelopeCsv(csvPath, e);
  if (json) std::cout << envelopeJson(e).dump(2) << '\n';
  writeEnvelopeSummary(toOutput ? std::cerr : std::cout, e);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"kovax: runs flashes and property requests through the Kovax plug-in as a host does"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("kovax ") + kKovaxVersion + " (git " + kKovaxGitRevision + ")");

  StreamOptions flashStream, propsStream;
  EnvelopeOptions eo;
  FlashOptions fo;
  PropsOptions po;
  bool runJson = false, list = false;
  std::string casePath, outPath, checkComponent = "methane", helpTopic;
  const char* const unitsHelp = "output units of the table: si (host units) or engineering (degC, bar, kJ/kg, "
                                "kJ/(kg K), kg/m3)";

  CLI::App* flash = app.add_subcommand("flash", "one flash of a stream through KOVAX_BREFLSH");
  flash->add_option("--package", fo.package, "property package (PR or SRK)");
  flashStream.add(flash);
  CLI::Option* flashCodeOption = flash->add_option("--code", fo.code, "host flash code 1..6, with --spec1 and --spec2 in host units");
  flash->add_option("--spec1", fo.spec1, "first value: P (codes 1, 3, 6) or T (2, 4, 5), optional unit");
  flash->add_option("--spec2", fo.spec2, "second value: P (2), VF (3, 5), duty W (1, 4; or per amount, e.g. kJ/kg), "
                                         "entropy flow W/K (6; or per amount)");
  flash->add_option("--T", fo.t, "temperature: K, C, F, R (bare: K), e.g. 25C");
  flash->add_option("--P", fo.p, "pressure: Pa, kPa, MPa, bar, atm, psia (bare: Pa), e.g. 50bar");
  flash->add_option("--H", fo.h, "specific enthalpy: J/kg, kJ/kg, J/kmol, kJ/kmol, J/mol, ... (bare: J/kg)");
  flash->add_option("--S", fo.s, "specific entropy: J/(kg K), kJ/(kg K), kJ/kg/K, J/(kmol K), ... (bare: J/(kg K))");
  flash->add_option("--VF", fo.vf, "vapour fraction 0..1 (or %)");
  flash->add_option("--units", fo.units, unitsHelp);
  flash->add_flag("--update", fo.update, "write the results back into the stream vector and show it");
  flash->add_flag("--json", fo.json, "one JSON object (host units)");
  flash->add_flag("--csv", fo.csv, "one CSV row per phase (host units)");

  CLI::App* props = app.add_subcommand("props", "property requests through KOVAX_TAVBRE or KOVAX_BREIDL");
  props->add_option("--package", po.package, "property package (PR or SRK)");
  propsStream.add(props);
  props->add_option("--T", po.t, "temperature: K, C, F, R (bare: K)");
  props->add_option("--P", po.p, "pressure: Pa, kPa, MPa, bar, atm, psia (bare: Pa)");
  props->add_option("--property", po.properties, "comma list of property names, e.g. H,S,rho (see --list)");
  props->add_flag("--list", po.list, "list the property names, their units and host codes");
  props->add_option("--basis", po.basis, "molar or mass, for H, S, G, V, Cp (default: molar with si, mass with engineering)");
  CLI::Option* codeOption = props->add_option("--code", po.code, "the host's property code (values in host units)");
  CLI::Option* modeOption = props->add_option("--mode", po.mode, "1 value, 2 temperature derivative, 3 both");
  CLI::Option* phaseOption =
      props->add_option("--phase", po.phase, "phase handed to the engine: 0 vapour, 1 first liquid, 2 second liquid");
  props->add_option("--units", po.units, unitsHelp);
  props->add_flag("--ideal-gas", po.idealGas, "the six ideal-gas requests of KOVAX_BREIDL for each component");
  props->add_flag("--json", po.json, "JSON output");

  CLI::App* run = app.add_subcommand("run", "a case file (JSON): components, package, flashes, property requests");
  run->add_option("CASE", casePath, "the case file")->required();
  run->add_option("--out", outPath, "write the results as JSON to this file");
  run->add_flag("--json", runJson, "print the results as JSON");

  CLI::App* envelope =
      app.add_subcommand("envelope", "the phase envelope traced by the engine, as a picture, CSV or JSON");
  eo.packageOption = envelope->add_option("--package", eo.package, "property package (PR or SRK)");
  eo.stream.add(envelope);
  envelope->add_option("--case", eo.casePath, "take the components, amounts and package from this case file");
  envelope->add_option("--out", eo.out, "picture file, .png or .svg");
  envelope->add_option("--csv", eo.csv, "the points as CSV (- for standard output)");
  envelope->add_flag("--json", eo.json, "the lines and special points as JSON on standard output");
  envelope->add_option("--quality", eo.quality, "vapour fractions of the quality lines, a comma list in (0, 1), or "
                                                "none (default 0.25,0.5,0.75)");
  envelope->add_option("--pmin", eo.pMin, "the pressure the lines start from and end at (bare: Pa; default 1e5)");
  envelope->add_option("--tunit", eo.tUnit, "the picture's temperature unit: K or degC (default K)");
  envelope->add_option("--punit", eo.pUnit, "the picture's pressure unit: Pa, kPa, bar or MPa (default MPa)");

  CLI::App* check = app.add_subcommand("check", "the installation check and a one-component property request");
  check->add_option("--component", checkComponent, "the component to ask for");
  check->add_flag("--list", list, "list the host's component catalogue");

  CLI::App* help = app.add_subcommand("help", "the help of a command: kovax help COMMAND");
  help->add_option("COMMAND", helpTopic, "the command");

  std::vector<std::string> commands;
  for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) commands.push_back(sub->get_name());
  // A first word that is no command: name the nearest one.
  auto unknownCommand = [&](const std::string& word) {
    const std::string near = nearestName(word, commands);
    std::string names;
    for (const auto& c : commands) names += (names.empty() ? "" : ", ") + c;
    std::cerr << "kovax: unknown command '" << word << "'; "
              << (near.empty() ? "the subcommands are " + names : "did you mean '" + near + "'?") << '\n';
    return kExitBadInput;
  };
  if (argc > 1 && argv[1][0] != '-' && std::find(commands.begin(), commands.end(), argv[1]) == commands.end())
    return unknownCommand(argv[1]);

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

  if (*help) {
    if (helpTopic.empty()) {
      // The top level's own help: app.help() would give the help of the command parsed, help's.
      std::cout << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
      return 0;
    }
    if (std::find(commands.begin(), commands.end(), helpTopic) == commands.end()) return unknownCommand(helpTopic);
    std::cout << app.get_subcommand(helpTopic)->help();
    return 0;
  }

  try {
    HostSim_Reset();
    po.codeGiven = codeOption->count() > 0;
    po.modeGiven = modeOption->count() > 0;
    po.phaseGiven = phaseOption->count() > 0;
    fo.codeGiven = flashCodeOption->count() > 0;
    if (*flash) return flashCommand(flashStream, fo);
    if (*props) return propsCommand(propsStream, po);
    if (*run) return runCommand(casePath, outPath, runJson);
    if (*envelope)
      return envelopeCommand(eo);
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
