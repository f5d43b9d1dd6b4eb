// kovax: runs cases through the plug-in's exported routines exactly as a host does, and
// shows what the host would show.
#include <CLI/CLI.hpp>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <thread>
#include <tuple>

#include "cli/CaseRun.h"
#include "cli/CheckCommand.h"
#include "cli/CliError.h"
#include "cli/EngineDescription.h"
#include "cli/Envelope.h"
#include "cli/EnvelopePlot.h"
#include "cli/FlashHostArrays.h"
#include "cli/FlashReport.h"
#include "cli/FlashRun.h"
#include "cli/FlashSpecifications.h"
#include "cli/HostTranscript.h"
#include "cli/NamedPropertyRun.h"
#include "cli/OutputTerms.h"
#include "cli/PackageName.h"
#include "cli/PropsRun.h"
#include "cli/Suggestion.h"
#include "cli/TableRun.h"
#include "cli/Units.h"
#include "cli/Version.h"
#include "hostsim/HostControl.h"

using namespace kovax::cli;

namespace {

const double kNotGiven = std::numeric_limits<double>::quiet_NaN();

// Holds the stream options as typed. Nothing is checked or converted while parsing; make() does
// both when a command asks for the stream, so errors in it surface as BadInput and not as parser
// errors.
struct StreamOptions {
  std::string components;
  std::string flows;
  std::string fractions;
  // The default total makes --fractions usable alone: fractions 0.7,0.3 without --flow give
  // component flows of 0.7 and 0.3 kmol/s.
  std::string flow = "1";
  // Needed because flow has a default text: only the option's count() tells a typed --flow from an
  // untouched one. It is null until add() has run, so make() must not be called with --flows
  // before that.
  CLI::Option* flowOption = nullptr;

  // CLI11 keeps references to the string members, so this object has to stay where it is, alive,
  // until parsing is over. A copy made before parsing would not receive the values.
  void add(CLI::App* app) {
    app->add_option("--components", components,
                    "comma list of names, CAS numbers (with or without hyphens) or aliases "
                    "such as C1, nC4, CO2 (see kovax check --list)");
    app->add_option("--flows", flows,
                    "flows, one per component, each with an optional unit (kmol/s, mol/s, kmol/h, "
                    "kg/s, kg/h, t/h; bare: kmol/s)");
    app->add_option("--fractions", fractions, "mole fractions, one per component (with --flow)");
    flowOption = app->add_option("--flow", flow,
                                 "total flow with --fractions, optional unit as for --flows (bare: kmol/s)");
  }

  // Builds the stream by one of two routes: --flows gives each component's flow directly,
  // --fractions gives the split and --flow the total. Conflicting or absent options throw BadInput
  // before any number is converted.
  StreamInput make() const {
    if (components.empty()) throw BadInput("--components is required: a comma list of names or CAS numbers");
    std::vector<std::string> names = splitList(components);
    const Quantity flowQuantity{Dimension::MolarFlow, Basis::Molar};
    if (!flows.empty() && !fractions.empty()) throw BadInput("give either --flows or --fractions, not both");
    if (!flows.empty() && flowOption->count() > 0)
      throw BadInput(
          "--flow: not used with --flows, which give each component's flow; give --fractions with --flow, "
          "or --flows alone");
    // This route returns from inside the block, so --fractions and the default total below never
    // affect a stream given by --flows.
    if (!flows.empty()) {
      const std::vector<std::string> items = splitList(flows);
      // Lists of different length skip the conversion per component, because the loop below
      // indexes molecularWeights by item and would run past its end. Here the flows are parsed
      // with a molar mass of 0.
      if (items.size() != names.size())
        return makeStreamInput(names, parseQuantities("--flows", flows, flowQuantity, 0));
      // A flow per mass is one per component: each is converted with its own molar mass.
      StreamInput known = makeStreamInput(names, std::vector<double>(names.size(), 1.0));
      // The stream of unit flows above serves only to look up the molar masses. With 16.04
      // kg/kmol, an item of 57744 kg/h is 16.04 kg/s and so becomes 1 kmol/s; an item in kmol/s
      // needs no molar mass.
      std::vector<double> values;
      for (std::size_t i = 0; i < items.size(); ++i)
        values.push_back(parseQuantity("--flows", items[i], flowQuantity, known.molecularWeights[i]));
      return makeStreamInput(names, values);
    }
    if (fractions.empty()) throw BadInput("give the stream with --flows (kmol/s) or --fractions with --flow");
    const std::vector<double> z = parseNumbers("--fractions", fractions);
    // Checked before the stream is built, so that the message can name --fractions and both
    // counts.
    if (z.size() != names.size())
      throw BadInput("--fractions: " + std::to_string(z.size()) + " values for " + std::to_string(names.size()) +
                     " components; give one mole fraction per component");
    // The fractions stand in as flows at first, because a total typed per mass, such as kg/h, can
    // be converted only with the mixture's molar mass, and that needs a stream to be asked for it.
    StreamInput stream = makeStreamInput(names, z);
    const double total = parseQuantity("--flow", flow, flowQuantity, stream.molecularWeight());
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // totals.
    if (!(total > 0)) throw BadInput("--flow: '" + flow + "' must be a positive flow");
    for (double& f : stream.flows) f *= total;
    return stream;
  }
};

// A request that failed because the engine does not know the package is bad input: the
// message names the package and the packages there are.
// The engine's own words for the failure, below the host's lines.
void printEngineReason(const std::string& reason) {
  // An empty reason prints nothing, so callers may pass on whatever they got without testing it
  // first.
  if (!reason.empty()) std::cerr << "kovax: the engine says: " << reason << '\n';
}

// Has an effect only after a request has run, since it asks which package the engine refused. The
// throw changes the exit status too: main answers BadInput with kExitBadInput, while a flash that
// failed for another reason returns kExitFailure.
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
  // Filled in by main from the option counts after parsing. The values cannot show it themselves:
  // units is "si" whether it was typed or not, and code 0 is just the initial value.
  bool codeGiven = false, unitsGiven = false, basisGiven = false;
  // An empty text means the option was not given. For basis, emptiness leaves the choice to
  // parseBasis, which picks it from the unit system.
  std::string spec1, spec2, t, p, h, s, vf, units = "si", basis;
  bool update = false, json = false, csv = false, hostArrays = false;
};

// Temperature and pressure are not per amount of substance, hence no basis; a bare number is K
// here and Pa for the pressure below.
const Quantity kTemperature{Dimension::Temperature, Basis::None};
const Quantity kPressure{Dimension::Pressure, Basis::None};

// Without a text the basis follows the unit system: mass for engineering, molar otherwise. A typed
// basis wins over that, so engineering units with "molar" give values per mole. Only the exact
// lower-case words are accepted.
Basis parseBasis(const std::string& text, UnitSystem system) {
  if (text.empty()) return system == UnitSystem::Engineering ? Basis::Mass : Basis::Molar;
  if (text == "molar") return Basis::Molar;
  if (text == "mass") return Basis::Mass;
  throw BadInput("--basis: '" + text + "' is not a basis; use molar or mass");
}

// Shared by the commands below and set once by main from -q and -v before it calls one of them.
Verbosity verbosity = Verbosity::Normal;

// Runs one flash in a fixed order: check the options, build the stream and request, load the host,
// run, then print. Results go to standard output and everything about a failure to standard error,
// so redirected output holds results only.
int flashCommand(const StreamOptions& so, const FlashOptions& fo) {
  requireKnownPackage("--package", fo.package);
  if (fo.json && fo.csv) throw BadInput("--json and --csv: both write to standard output; give one of them");
  // This needs basisGiven and not the basis text alone, so that the default basis does not count
  // as a conflict.
  if (fo.hostArrays && fo.basisGiven)
    throw BadInput("--basis: not used with --host-arrays, whose arrays are per kmol as the plug-in wrote them");
  // With the plain table --units is still accepted, because printHostArraysTable takes the unit
  // system; the JSON and CSV printers of the arrays do not.
  if (fo.hostArrays && fo.unitsGiven && (fo.json || fo.csv))
    throw BadInput("--units: not used with --host-arrays and --" + std::string(fo.json ? "json" : "csv") +
                   ", which give the plug-in's arrays in host units");
  const UnitSystem system = parseUnitSystem(fo.units);
  const OutputUnits units{system, parseBasis(fo.basis, system)};
  StreamInput stream = so.make();
  // The code travels as text like the other fields. A code that was not given becomes an empty
  // string, not "0", so the request builder can tell the two apart.
  FlashTexts texts{
      fo.codeGiven ? std::to_string(fo.code) : std::string(), fo.spec1, fo.spec2, fo.t, fo.p, fo.h, fo.s, fo.vf};
  FlashRequest r = flashRequestOf(texts, stream, "--");
  r.package = fo.package;
  r.update = fo.update;
  // The components have to be in the host before the plug-in session starts and the flash runs.
  // All option checks lie above this point, so a mistyped command never reaches the plug-in.
  loadIntoHost(stream);
  PluginSession plugin;
  // Drops any description left from before the flash, so that the one taken after a failure
  // belongs to this request.
  forgetEngineDescription();
  FlashOutcome o = runFlash(plugin, stream, r);
  // Taken before anything is printed, because the context handed to the printers carries it.
  const std::string reason = o.status != 0 ? takeEngineDescription() : std::string();
  // Comes before the output on purpose: a refused package ends the command here with nothing on
  // standard output, not even a JSON object.
  if (o.status != 0) throwIfThePackageWasRefused();
  const FlashContext context{fo.package, reason, units};
  // A failed flash leaves the work areas as they were: no table of them.
  if (fo.hostArrays) {
    // JSON is written whether or not the flash succeeded, so a script still gets an object to
    // read. CSV and the table need status 0.
    if (fo.json)
      std::cout << hostArraysJson(stream, o).dump(2) << '\n';
    else if (o.status == 0 && fo.csv)
      printHostArraysCsv(std::cout, stream, o);
    else if (o.status == 0)
      printHostArraysTable(std::cout, stream, o, system);
  } else if (fo.json) {
    // As with the arrays, a failed flash still gives its JSON, and the context supplies the
    // engine's reason.
    std::cout << flashJson(stream, o, context).dump(2) << '\n';
  } else if (o.status == 0 && fo.csv) {
    printFlashCsv(std::cout, stream, o, context);
  } else if (o.status == 0) {
    printFlashTable(std::cout, stream, o, context);
  }
  // Told whether the flash failed, because at normal verbosity the host's lines are shown only for
  // a failed request.
  printHostDiagnostics(std::cerr, verbosity, o.status != 0);
  if (o.status != 0) {
    printEngineReason(reason);
    std::cerr << "kovax: the flash (flash code " << r.code << ") failed with status " << o.status << '\n';
    return kExitFailure;
  }
  return 0;
}

struct PropsOptions {
  std::string package = "PR";
  // These defaults are in force when no option is typed: code 3, value and derivative together,
  // vapour phase. The flags below record which of them were typed, as main finds out from the
  // option counts.
  int code = 3, mode = 3, phase = 0;
  bool codeGiven = false, modeGiven = false, phaseGiven = false;
  std::string t, p, properties, units = "si", basis;
  bool idealGas = false, json = false, list = false;
};

// Serves three kinds of request: the ideal-gas set, properties asked for by name, and one host
// code. The first two exclude --code, and each kind has its own runner and printers, while the
// loading of the host and the reporting of failures are shared.
int propsCommand(const StreamOptions& so, const PropsOptions& po) {
  // Answered before any check, so --list works without a stream, a temperature or a known package.
  if (po.list) {
    printNamedPropertyList(std::cout);
    return 0;
  }
  requireKnownPackage("--package", po.package);
  // Walks over pairs of option name and "was it typed", and refuses the first that was. The first
  // pair is spelled std::pair because the element type is deduced from it; the bare braces after
  // it rely on that.
  if (po.idealGas)
    for (const auto& [option, given] : {std::pair{"--P", !po.p.empty()},
                                        {"--property", !po.properties.empty()},
                                        {"--code", po.codeGiven},
                                        {"--mode", po.modeGiven},
                                        {"--phase", po.phaseGiven}})
      if (given) throw BadInput(std::string(option) + ": not used with --ideal-gas, whose requests take only --T");
  if (po.phase < 0 || po.phase > 2)
    throw BadInput("--phase: " + std::to_string(po.phase) +
                   " is not 0 (vapour), 1 (first liquid) or 2 (second liquid)");
  if (po.codeGiven && !po.properties.empty())
    throw BadInput("give either --property NAMES or --code N (the host's property code), not both");
  const OutputUnits units{parseUnitSystem(po.units), parseBasis(po.basis, parseUnitSystem(po.units))};
  // An empty list here is what later selects the request by host code instead of by name.
  const std::vector<const NamedProperty*> named = po.properties.empty() ? std::vector<const NamedProperty*>{}
                                                                        : findNamedProperties(po.properties);
  StreamInput stream = so.make();
  const double m = stream.molecularWeight();
  // The plug-in answers codes 2 and 11 for one component only; for a mixture it would refuse
  // the code after the request reached the engine.
  for (const NamedProperty* property : named)
    if ((property->code == 2 || property->code == 11) && stream.components.size() > 1)
      throw BadInput(
          std::string("--property: ") + property->name + " (host code " + std::to_string(property->code) +
          ") is answered for one component only, and this stream has " + std::to_string(stream.components.size()) +
          (property->code == 11 ? "; each phase's Cp of a mixture is in the table of 'kovax flash'"
                                : "; a mixture's bubble and dew points are flashes: 'kovax flash --T ... --VF 0'"));
  // Checked by hand and not by the parser, since --list is valid without a temperature.
  if (po.t.empty()) throw BadInput("--T: give the temperature (bare: K)");
  const double t = parseQuantity("--T", po.t, kTemperature, m);
  if (po.mode < 1 || po.mode > 3)
    throw BadInput("--mode: " + std::to_string(po.mode) + " is not 1 (value), 2 (derivative) or 3 (both)");
  loadIntoHost(stream);
  PluginSession plugin;
  // Clears the engine's description once for the whole command; with several properties, the text
  // taken at the end may stem from any request since this point.
  forgetEngineDescription();
  bool failed = false;
  if (po.idealGas) {
    auto outcomes = runBreidl(plugin, stream, po.package, t);
    // One failed request marks the whole command as failed, but the outcomes are all printed.
    for (const auto& o : outcomes) failed = failed || o.status != 0;
    if (po.json)
      std::cout << idealGasJson(outcomes, t).dump(2) << '\n';
    else
      printIdealGas(std::cout, outcomes, t);
  } else {
    // Only this branch asks for a pressure; the ideal-gas branch refuses --P further up.
    if (po.p.empty())
      throw BadInput("--P: give the pressure (bare: Pa), or --ideal-gas for the six ideal-gas requests");
    // One request serves every named property. With --property its code stays at the default 3,
    // since --code cannot be given as well; the code that matters then is the one in the
    // NamedProperty passed beside it.
    PropertyRequest r;
    r.package = po.package;
    r.code = po.code;
    r.mode = po.mode;
    r.phase = po.phase;
    r.temperature = t;
    r.pressure = parseQuantity("--P", po.p, kPressure, m);
    if (!named.empty()) {
      // Every property is run before the first is printed, and a failure does not stop the loop:
      // with H,S,rho a failed S still leaves H and rho to be shown.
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
  // Read here, before the host's lines are printed, and only after a failure; a successful command
  // leaves it empty.
  const std::string reason = failed ? takeEngineDescription() : std::string();
  printHostDiagnostics(std::cerr, verbosity, failed);
  if (failed) {
    // Unlike in flashCommand, the results are already printed at this point. The throw then
    // replaces the general failure message and gives the exit status for bad input.
    throwIfThePackageWasRefused();
    printEngineReason(reason);
    std::cerr << "kovax: the property request failed"
              << (verbosity == Verbosity::Quiet ? "" : "; see the host's lines above") << '\n';
    return kExitFailure;
  }
  return 0;
}

struct RunOptions {
  std::vector<std::string> cases;
  // Both are file names, and empty means no such output. For csv, "-" stands for standard output;
  // out has no such meaning here.
  std::string out, csv;
  bool json = false, hostArrays = false;
};

// Works in three passes: load every case, run them all in one plug-in session, then write the
// collected results. A case whose requests fail does not stop the others; it only makes the final
// status kExitFailure.
int runCommand(const RunOptions& ro) {
  if (std::count(ro.cases.begin(), ro.cases.end(), "-") > 1)
    throw BadInput("CASE: '-' (standard input) is given more than once; it can be read once");
  if (ro.hostArrays && !ro.csv.empty())
    throw BadInput("--csv: not used with --host-arrays; the CSV has the named phases, the JSON the host's arrays");
  // Counts the outputs that claim standard output. --json with --csv FILE counts 1 and passes;
  // --json with --csv - counts 2 and would mix two formats in one stream.
  const int toOutput = (ro.json ? 1 : 0) + (ro.csv == "-" ? 1 : 0);
  if (toOutput > 1) throw BadInput("--json and --csv -: both would write to standard output; give --csv FILE");
  // Every case is read and checked before any runs.
  std::vector<nlohmann::json> cases;
  for (const std::string& path : ro.cases) cases.push_back(loadCase(path));
  // Tables are the fallback: any of --json, --csv and --out turns them off, so --out alone leaves
  // standard output empty.
  const bool tables = ro.json == false && ro.csv != "-" && ro.out.empty() && ro.csv.empty();
  const CaseRunOptions options{ro.hostArrays, tables, verbosity};
  PluginSession plugin;
  bool failed = false;
  std::vector<nlohmann::json> results;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string& path = ro.cases[i];
    // The heading separates the tables of several cases; a single case needs none.
    if (tables && cases.size() > 1)
      std::cout << "case " << (path == "-" ? "standard input" : path) << ": " << cases[i].value("name", "") << '\n';
    // A fresh flag for each case, merged into failed below with "or", so that a later success
    // cannot hide an earlier failure.
    bool caseFailed = false;
    // Bad input found while a case runs is thrown again with the file's name in front, since the
    // inner message does not know it. This ends the whole command: the JSON and CSV outputs come
    // after the loop, so none of them is written, though tables of earlier cases have been
    // printed.
    try {
      results.push_back(runCase(plugin, cases[i], options, &caseFailed, std::cerr, std::cout));
    } catch (const BadInput& e) {
      throw BadInput((path == "-" ? "standard input" : path) + ": " + e.what());
    }
    // Marks the result with its source, so that entries can be told apart once they are gathered
    // in one array.
    results.back()["file"] = path == "-" ? "standard input" : path;
    failed = failed || caseFailed;
  }
  // One case gives a plain JSON object, several give an array in the order of the command line. A
  // reader of the output has to expect both shapes; the CSV writer gets the list in either case.
  const nlohmann::json all = results.size() == 1 ? results.front() : nlohmann::json(results);
  if (!ro.out.empty()) {
    std::ofstream out(ro.out);
    if (!out) throw BadInput("--out: cannot write '" + ro.out + "'");
    out << all.dump(2) << '\n';
    // Notes go to standard error, so they do not disturb JSON or CSV on standard output.
    if (verbosity != Verbosity::Quiet) std::cerr << "kovax: results written to " << ro.out << '\n';
  }
  if (ro.json) std::cout << all.dump(2) << '\n';
  if (ro.csv == "-") {
    writeCaseCsv(std::cout, results);
  } else if (!ro.csv.empty()) {
    std::ofstream out(ro.csv);
    if (!out) throw BadInput("--csv: cannot write '" + ro.csv + "'");
    writeCaseCsv(out, results);
    if (verbosity != Verbosity::Quiet) std::cerr << "kovax: CSV written to " << ro.csv << '\n';
  }
  return failed ? kExitFailure : 0;
}

struct TableOptions {
  std::string package = "PR", states, properties = "VF,H,S,rho", units = "si", basis, out;
  // Each text may be one value, a list or a range; they stay unparsed until gridStates reads them.
  std::string t, p, h, s, vf;
  int workers = 0;  // 0: as many as the table is worth, up to the cores there are
  bool json = false;
};

// Rows a worker is worth starting for: below it the session's start costs more than it saves.
constexpr std::size_t kRowsPerWorker = 2000;

// Makes the states from a file or a grid, solves them in one or more worker processes and writes a
// row for each. The order argument is the sequence in which main found the specification options,
// which the fields of the options struct cannot tell.
int tableCommand(const StreamOptions& so, TableOptions to, const std::vector<std::string>& order) {
  requireKnownPackage("--package", to.package);
  const UnitSystem system = parseUnitSystem(to.units);
  const OutputUnits units{system, parseBasis(to.basis, system)};
  // Unknown column names are found here, before the stream is built and long before any row is
  // solved.
  const std::vector<const TableProperty*> columns = findTableProperties(to.properties);
  if (to.workers < 0)
    throw BadInput("--workers: " + std::to_string(to.workers) + " is not a number of processes; give 1 or more");
  StreamInput stream = so.make();
  // Collects the specifications in typing order. With --P 1bar:100bar:10pts --T 300,350 the order
  // is P, T, so given holds P first and the grid goes through both temperatures at each pressure.
  std::vector<std::pair<std::string, std::string>> given;
  const std::pair<const char*, const std::string*> fields[] = {
      {"T", &to.t}, {"P", &to.p}, {"H", &to.h}, {"S", &to.s}, {"VF", &to.vf}};
  // The grid's outer loop is the option typed first.
  for (const std::string& name : order)
    for (const auto& [field, text] : fields)
      if (name == field && !text->empty()) given.emplace_back(field, *text);
  std::vector<TableState> states;
  if (!to.states.empty()) {
    // A file already fixes every state, so a grid option beside it is refused; the message names
    // the one typed first.
    if (!given.empty())
      throw BadInput("--" + given.front().first +
                     ": not used with --states, whose file gives every state; give one or the other");
    std::string text;
    // Both sources are read whole into text, so csvStates need not know where the states came from
    // except by the name passed to it.
    if (to.states == "-") {
      text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
      std::ifstream in(to.states);
      if (!in)
        throw BadInput("--states: cannot read '" + to.states + "'; give a CSV file of states, or - for standard input");
      text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    states = csvStates(text, to.states == "-" ? "standard input" : to.states, stream);
  } else {
    states = gridStates(given, stream);
  }
  int workers = to.workers;
  // Divides the rows by kRowsPerWorker, rounding up, and caps the result at the core count. 2000
  // rows give 1 worker, 2001 give 2; 10000 rows would give 5, but only 4 on a machine with 4
  // cores. A number typed by the user is taken as it is, without the cap.
  if (workers == 0) {
    // hardware_concurrency() may return 0 when the count is unknown; the lower bound of 1 keeps
    // the cap from removing every worker.
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    workers = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(cores), (states.size() + kRowsPerWorker - 1) / kRowsPerWorker));
  }
  // Progress is shown only when standard error is a terminal, so that logs and pipes do not fill
  // up with it.
  const bool progress = verbosity != Verbosity::Quiet && isatty(STDERR_FILENO);
  // The lower bound matters for an empty list of states, for which the division above gives 0
  // workers.
  const std::vector<TableRow> rows = runTable(stream, to.package, states, std::max(workers, 1), progress);
  // Opened only after the table is solved: opening truncates, so a run that throws leaves an
  // existing file as it was. The stream is declared outside the block because out may refer to it
  // until the end.
  std::ofstream file;
  if (!to.out.empty()) {
    file.open(to.out);
    if (!file) throw BadInput("--out: cannot write '" + to.out + "'");
  }
  std::ostream& out = to.out.empty() ? std::cout : file;
  if (to.json)
    out << tableJson(stream, to.package, rows, columns, units).dump(2) << '\n';
  else
    writeTableCsv(out, rows, columns, units, stream.molecularWeight());
  // Failed rows are part of the table, so it is written in full before they are counted. A single
  // one is enough for kExitFailure; --quiet drops the note but not the status.
  std::size_t failed = 0;
  for (const TableRow& r : rows) failed += r.solved ? 0 : 1;
  if (failed > 0) {
    if (verbosity != Verbosity::Quiet)
      std::cerr << "kovax: " << failed << " of " << rows.size() << " rows failed; the reason column says why\n";
    return kExitFailure;
  }
  return 0;
}

// The options of kovax envelope.
struct EnvelopeOptions {
  StreamOptions stream;
  // quality also takes the word "none". pMin is typed text like any other quantity, so 1bar is the
  // same as its default of 1e5 bare Pa.
  std::string package = "PR", out, csv, quality = "0.25,0.5,0.75", pMin = "1e5", tUnit = "K", pUnit = "MPa", casePath;
  bool json = false;
  // Tells a typed --package PR from the default of the same text, which decides whether the case
  // file's package is used.
  CLI::Option* packageOption = nullptr;
};

// Takes the stream from a case file or from the options, checks every output setting, and only
// then traces. The outputs are independent of each other, so one trace can give a picture, a CSV
// file and JSON together.
int envelopeCommand(const EnvelopeOptions& eo) {
  std::string package = eo.package;
  StreamInput stream;
  if (!eo.casePath.empty()) {
    // The case file's components, amounts and package (--package still chooses another).
    if (!eo.stream.components.empty() || !eo.stream.fractions.empty() || !eo.stream.flows.empty())
      throw BadInput(
          "--case: the case file gives the components and their amounts; leave out --components, "
          "--fractions and --flows, or give them without --case");
    const nlohmann::json kase = loadCase(eo.casePath);
    stream = caseStream(kase);
    // The order of precedence is a typed --package, then the case's "package" entry, then PR.
    if (eo.packageOption->count() == 0) package = kase.value("package", std::string("PR"));
  } else {
    stream = eo.stream.make();
  }
  // Has to wait until here, because the name may have come from the case file.
  requireKnownPackage("--package", package);
  const std::string& outPath = eo.out;
  const std::string& csvPath = eo.csv;
  const bool json = eo.json;
  // There is no default output, so a command without one is refused before the trace is paid for.
  if (outPath.empty() && csvPath.empty() && !json)
    throw BadInput("give --out FILE.png|FILE.svg, --csv FILE (- for standard output) and/or --json");
  if (json && csvPath == "-")
    throw BadInput("--json and --csv -: both would write to standard output; give --csv FILE");
  // "none" gives an empty list, which leaves only the boundary to trace.
  const std::vector<double> qualities = eo.quality == "none" ? std::vector<double>{}
                                                             : parseQualities("--quality", eo.quality);
  // The molar mass is passed as 0 because a pressure is not per amount and needs none.
  const double pStart = parseQuantity("--pmin", eo.pMin, kPressure, 0);
  // The negated comparison catches NaN along with zero and negative values; isfinite() adds
  // infinity.
  if (!(pStart > 0) || !std::isfinite(pStart))
    throw BadInput("--pmin: '" + eo.pMin + "' must be a pressure above zero (the lines start and end there)");
  // The file name, and the axis units below, are checked ahead of the trace, so a typing error
  // does not cost a whole calculation.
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
  // With only --out or a CSV file, standard output is free and the summary goes there.
  writeEnvelopeSummary(toOutput ? std::cerr : std::cout, e);
  return 0;
}

}  // namespace

// Declares the commands, parses, answers help, and then hands over to exactly one command
// function, whose return value becomes the exit status. The option structs are filled during
// parsing and completed with the "given" flags before that call.
int main(int argc, char** argv) {
  CLI::App app{"kovax: runs flashes and property requests through the Kovax plug-in as a host does"};
  bool quiet = false, verbose = false;
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("kovax ") + kKovaxVersion + " (git " + kKovaxGitRevision + ")");
  // -q and -v may come before or after the command: the commands pass them up.
  app.fallthrough();
  app.add_flag("-q,--quiet", quiet, "results only: no host lines, no notes");
  app.add_flag("-v,--verbose", verbose,
               "the host's lines too (by default they go to standard error only when a "
               "request failed)");

  // These must live until parsing is over, as the parser writes into them. Each command has a
  // stream of its own, because add() stores the option pointer in the object: a shared one would
  // remember only the --flow of the last command added.
  StreamOptions flashStream, propsStream;
  EnvelopeOptions eo;
  FlashOptions fo;
  PropsOptions po;
  RunOptions ro;
  bool list = false;
  std::string checkComponent = "methane", helpTopic;
  const char* const unitsHelp =
      "output units of the table: si (host units) or engineering (degC, bar, kJ/kg, "
      "kJ/(kg K), kg/m3)";

  // A subcommand copies the parser's fallthrough setting when it is created, so the commands have
  // to be added after that setting is made.
  CLI::App* flash = app.add_subcommand("flash", "one flash of a stream through KOVAX_BREFLSH");
  flash->add_option("--package", fo.package, "property package (PR or SRK)");
  flashStream.add(flash);
  // The pointer is kept for its count(), which later shows whether the option was typed.
  CLI::Option* flashCodeOption = flash->add_option("--code", fo.code,
                                                   "host flash code 1..6, with --spec1 and --spec2 in host units");
  flash->add_option("--spec1", fo.spec1, "first value: P (codes 1, 3, 6) or T (2, 4, 5), optional unit");
  flash->add_option("--spec2", fo.spec2,
                    "second value: P (2), VF (3, 5), duty W (1, 4; or per amount, e.g. kJ/kg), "
                    "entropy flow W/K (6; or per amount)");
  flash->add_option("--T", fo.t, "temperature: K, C, F, R (bare: K), e.g. 25C");
  flash->add_option("--P", fo.p, "pressure: Pa, kPa, MPa, bar, atm, psia (bare: Pa), e.g. 50bar");
  flash->add_option("--H", fo.h, "specific enthalpy: J/kg, kJ/kg, J/kmol, kJ/kmol, J/mol, ... (bare: J/kg)");
  flash->add_option("--S", fo.s, "specific entropy: J/(kg K), kJ/(kg K), kJ/kg/K, J/(kmol K), ... (bare: J/(kg K))");
  flash->add_option("--VF", fo.vf, "vapour fraction 0..1 (or %)");
  CLI::Option* flashUnitsOption = flash->add_option("--units", fo.units, unitsHelp);
  CLI::Option* flashBasisOption = flash->add_option(
      "--basis", fo.basis, "molar or mass, for H, S, V, Cp (default: molar with si, mass with engineering)");
  flash->add_flag("--update", fo.update, "write the results back into the stream vector and show it");
  flash->add_flag("--json", fo.json, "one JSON object, in the units of --units, each named in its \"units\"");
  flash->add_flag("--csv", fo.csv, "one CSV row per phase there; the header names the units");
  flash->add_flag("--host-arrays", fo.hostArrays,
                  "the plug-in's arrays and slots as it wrote them (zFeed, yVapour, ..., beta, value 11; JSON and CSV "
                  "in host units)");
  flash->footer(kFlashTerms);

  CLI::App* props = app.add_subcommand("props", "property requests through KOVAX_TAVBRE or KOVAX_BREIDL");
  props->add_option("--package", po.package, "property package (PR or SRK)");
  propsStream.add(props);
  props->add_option("--T", po.t, "temperature: K, C, F, R (bare: K)");
  props->add_option("--P", po.p, "pressure: Pa, kPa, MPa, bar, atm, psia (bare: Pa)");
  props->add_option("--property", po.properties, "comma list of property names, e.g. H,S,rho (see --list)");
  props->add_flag("--list", po.list, "list the property names, their units and host codes");
  props->add_option("--basis", po.basis,
                    "molar or mass, for H, S, G, V, Cp (default: molar with si, mass with engineering)");
  CLI::Option* codeOption = props->add_option("--code", po.code, "the host's property code (values in host units)");
  CLI::Option* modeOption = props->add_option("--mode", po.mode, "1 value, 2 temperature derivative, 3 both");
  CLI::Option* phaseOption = props->add_option("--phase", po.phase,
                                               "phase handed to the engine: 0 vapour, 1 first liquid, 2 second liquid");
  props->add_option("--units", po.units, unitsHelp);
  props->add_flag("--ideal-gas", po.idealGas, "the six ideal-gas requests of KOVAX_BREIDL for each component");
  props->add_flag("--json", po.json, "JSON output");

  CLI::App* run = app.add_subcommand("run", "a case file (JSON): components, package, flashes, property requests");
  // Required, so runCommand gets at least one path.
  run->add_option("CASE", ro.cases, "case files, run in order; - reads one from standard input")->required();
  run->add_option("--out", ro.out, "write the results as JSON to this file");
  run->add_flag("--json", ro.json, "print the results as JSON (an array of them for several cases)");
  run->add_option("--csv", ro.csv, "write the results as CSV to this file (- for standard output)");
  run->add_flag("--host-arrays", ro.hostArrays,
                "each flash's host arrays as the plug-in wrote them (see flash --help)");
  run->footer(kFlashTerms);

  StreamOptions tableStream;
  TableOptions to;
  CLI::App* table = app.add_subcommand("table",
                                       "a table of flashes over ranges or lists of T, P, H, S, VF, as CSV or JSON");
  table->add_option("--package", to.package, "property package (PR or SRK)");
  tableStream.add(table);
  // Each entry holds a pointer to the text in to, as the loop's own copies would be gone by the
  // time the parser writes. The first entry spells out std::tuple, from which the type of the
  // others is deduced.
  for (auto [name, text, help] :
       {std::tuple{"--T", &to.t, "temperatures: start:stop:step, start:stop:Npts, a list a,b,c or one value (bare: K)"},
        {"--P", &to.p, "pressures, as --T (bare: Pa), e.g. 1bar:100bar:10pts"},
        {"--H", &to.h, "specific enthalpies, as --T (bare: J/kg)"},
        {"--S", &to.s, "specific entropies, as --T (bare: J/(kg K))"},
        {"--VF", &to.vf, "vapour fractions, as --T"}})
    table->add_option(name, *text, help);
  table->add_option("--states", to.states,
                    "a CSV of states instead (- for standard input): a header such as 'T [C],P [bar]', "
                    "then a state per line");
  table->add_option("--property", to.properties,
                    "columns beside T, P, status and reason: VF,H,S,V,rho,Z,Cp,phases "
                    "(default VF,H,S,rho)");
  table->add_option("--units", to.units, "si (host units) or engineering (degC, bar, kJ/kg, kJ/(kg K), kg/m3)");
  table->add_option("--basis", to.basis,
                    "molar or mass, for H, S, V, Cp (default: molar with si, mass with engineering)");
  table->add_option("--workers", to.workers,
                    "worker processes, each with its own plug-in session (default: one per "
                    "2000 rows, up to the cores there are)");
  table->add_option("--out", to.out, "write the table to this file instead of standard output");
  table->add_flag("--json", to.json, "JSON instead of CSV");

  CLI::App* envelope = app.add_subcommand("envelope",
                                          "the phase envelope traced by the engine, as a picture, CSV or JSON");
  eo.packageOption = envelope->add_option("--package", eo.package, "property package (PR or SRK)");
  eo.stream.add(envelope);
  envelope->add_option("--case", eo.casePath, "take the components, amounts and package from this case file");
  envelope->add_option("--out", eo.out, "picture file, .png or .svg");
  envelope->add_option("--csv", eo.csv, "the points as CSV (- for standard output)");
  envelope->add_flag("--json", eo.json, "the lines and special points as JSON on standard output");
  envelope->add_option("--quality", eo.quality,
                       "vapour fractions of the quality lines, a comma list in (0, 1), or "
                       "none (default 0.25,0.5,0.75)");
  envelope->add_option("--pmin", eo.pMin, "the pressure the lines start from and end at (bare: Pa; default 1e5)");
  envelope->add_option("--tunit", eo.tUnit, "the picture's temperature unit: K or degC (default K)");
  envelope->add_option("--punit", eo.pUnit, "the picture's pressure unit: Pa, kPa, bar or MPa (default MPa)");

  CLI::App* check = app.add_subcommand("check", "the installation check and a one-component property request");
  check->add_option("--component", checkComponent, "the component to ask for");
  check->add_flag("--list", list, "list the host's component catalogue: name, CAS number, molar mass, aliases");

  CLI::App* help = app.add_subcommand("help", "the help of a command: kovax help COMMAND");
  help->add_option("COMMAND", helpTopic, "the command");

  std::vector<std::string> commands;
  // With a filter, get_subcommands() goes through the commands declared; without one, as further
  // down, it gives those found on the command line. It has to run after the last add_subcommand,
  // or later commands would be reported as unknown.
  for (const CLI::App* sub : app.get_subcommands([](CLI::App*) { return true; })) commands.push_back(sub->get_name());
  // A first word that is no command: name the nearest one.
  auto unknownCommand = [&](const std::string& word) {
    // An empty answer means that no name is near enough, and the message then lists all the
    // commands.
    const std::string near = nearestName(word, commands);
    std::string names;
    for (const auto& c : commands) names += (names.empty() ? "" : ", ") + c;
    std::cerr << "kovax: unknown command '" << word << "'; "
              << (near.empty() ? "the subcommands are " + names : "did you mean '" + near + "'?") << '\n';
    return kExitBadInput;
  };
  // Looks only at the first word and runs before the parser, which would report the word in its
  // own terms. A first word starting with a hyphen is an option and is left to the parser.
  if (argc > 1 && argv[1][0] != '-' && std::find(commands.begin(), commands.end(), argv[1]) == commands.end())
    return unknownCommand(argv[1]);

  // The handler for help stands first because CallForHelp is itself a ParseError and would
  // otherwise end in the general one.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    // After 'kovax flash --help' the parsed command is flash, and its help is shown; without a
    // command it is the top level's.
    std::cout << (app.get_subcommands().empty() ? app.help() : app.get_subcommands().front()->help());
    return 0;
  } catch (const CLI::ParseError& e) {
    // CLI11 also uses exceptions for requests that succeed, such as --version; exit() prints their
    // text and returns 0.
    if (e.get_exit_code() == 0) return app.exit(e);
    // The hint includes the command when one was recognised: 'kovax flash --help' after an error
    // in flash, otherwise 'kovax --help'.
    std::cerr << "kovax: " << e.what() << " (see 'kovax "
              << (app.get_subcommands().empty() ? "" : app.get_subcommands().front()->get_name() + " ") << "--help')\n";
    return kExitBadInput;
  }

  // Help is answered before the host is reset, as it needs neither host nor plug-in.
  if (*help) {
    if (helpTopic.empty()) {
      // The top level's own help: app.help() would give the help of the command parsed, help's.
      std::cout << app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
      return 0;
    }
    // get_subcommand() throws for a name it does not know, and no handler surrounds this call, so
    // the topic is checked first.
    if (std::find(commands.begin(), commands.end(), helpTopic) == commands.end()) return unknownCommand(helpTopic);
    std::cout << app.get_subcommand(helpTopic)->help();
    return 0;
  }

  try {
    // Puts the simulated host into its starting state before a command loads its stream.
    HostSim_Reset();
    // The counts are meaningful only after parsing, and the command functions rely on these flags,
    // so they are set between the two.
    po.codeGiven = codeOption->count() > 0;
    po.modeGiven = modeOption->count() > 0;
    po.phaseGiven = phaseOption->count() > 0;
    fo.codeGiven = flashCodeOption->count() > 0;
    fo.unitsGiven = flashUnitsOption->count() > 0;
    fo.basisGiven = flashBasisOption->count() > 0;
    // Thrown inside the try block so that it is reported like the commands' own input errors.
    if (quiet && verbose)
      throw BadInput("-q and -v: give one of them (quiet: results only; verbose: the host's lines too)");
    verbosity = quiet ? Verbosity::Quiet : verbose ? Verbosity::Verbose : Verbosity::Normal;
    if (*flash) return flashCommand(flashStream, fo);
    if (*props) return propsCommand(propsStream, po);
    if (*run) return runCommand(ro);
    if (*table) {
      // The order the specifications were typed in: the first is the grid's outer loop.
      std::vector<std::string> order;
      // Scans the raw arguments for both spellings, '--T 300' and '--T=300'; rfind with position 0
      // tests for a prefix. 'table --P=1bar --T 300' gives P, T.
      for (int i = 1; i < argc; ++i)
        for (const char* name : {"T", "P", "H", "S", "VF"})
          if (std::string(argv[i]) == std::string("--") + name ||
              std::string(argv[i]).rfind(std::string("--") + name + "=", 0) == 0)
            order.push_back(name);
      return tableCommand(tableStream, to, order);
    }
    if (*envelope) return envelopeCommand(eo);
    if (*check) return checkCommand(checkComponent, list, std::cout, verbosity);
  } catch (const BadInput& e) {
    std::cerr << "kovax: " << e.what() << '\n';
    return kExitBadInput;
  } catch (const std::exception& e) {
    // Other exceptions end with the same status as bad input, so kExitFailure can come only from a
    // command's return value.
    std::cerr << "kovax: " << e.what() << '\n';
    return kExitBadInput;
  }
  return 0;
}
