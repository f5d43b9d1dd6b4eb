/*
 * Turns a JSON case into requests to the plug-in and gathers the answers as JSON or CSV. A case is
 * read and checked by loadCase, then runCase makes one stream of it, puts that in the simulated
 * host, and sends the flashes followed by the property requests in the case's order. The host's
 * captures and the engine's last description are state shared between requests, so each request
 * clears them first and reads them straight after its own call. The JSON that runCase returns is
 * what writeCaseCsv later flattens, one results object per case, so the keys used on both sides
 * must stay in step.
 */
#include "cli/CaseRun.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <ostream>

#include "cli/CaseSchema.h"
#include "cli/CliError.h"
#include "cli/EngineDescription.h"
#include "cli/FlashHostArrays.h"
#include "cli/FlashReport.h"
#include "cli/FlashRun.h"
#include "cli/FlashSpecifications.h"
#include "cli/PropsRun.h"
#include "cli/Units.h"
#include "hostsim/HostControl.h"

namespace kovax::cli {

namespace {

// The case has passed the schema: every field is of its type and range, and the keys that
// go together are there. A number may be written with a unit as a string ("25C"), read as
// the command's options are; a bare number is in the field's host unit.
std::string fieldText(const nlohmann::json& j, const char* key) {
  // An absent key gives an empty text, which is how flashOf passes on the specifications a flash
  // does not use. Integers are written whole, so a code of 2 becomes "2"; other numbers get 17
  // significant digits, enough for a double to be read back unchanged.
  if (!j.contains(key)) return {};
  const nlohmann::json& v = j[key];
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return std::to_string(v.get<long long>());
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v.get<double>());
  return text;
}

// The same for an array element, which has no key to be absent. Integers go through double here,
// so 5 still gives "5".
std::string itemText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v.get<double>());
  return text;
}

const Quantity kFlow{Dimension::MolarFlow, Basis::Molar};

// Builds the stream from "flows" if the case has it, and otherwise from "fractions" scaled by the
// optional "flow"; with both present the fractions are not looked at. Throws BadInput when the
// number of values differs from the number of components.
StreamInput streamOf(const nlohmann::json& kase) {
  const std::vector<std::string> components = kase.at("components").get<std::vector<std::string>>();
  if (kase.contains("flows")) {
    const nlohmann::json& flows = kase["flows"];
    // Must come before the loop below, which uses the position of a flow as the index of its
    // component's molar mass.
    if (flows.size() != components.size())
      throw BadInput("/flows: " + std::to_string(flows.size()) + " values for " + std::to_string(components.size()) +
                     " components; give one flow per component");
    // A flow per mass is converted with its own component's molar mass.
    const StreamInput known = makeStreamInput(components, std::vector<double>(components.size(), 1.0));
    std::vector<double> values;
    for (std::size_t i = 0; i < flows.size(); ++i)
      values.push_back(
          parseQuantity("/flows/" + std::to_string(i), itemText(flows[i]), kFlow, known.molecularWeights[i]));
    return makeStreamInput(components, values);
  }
  const std::vector<double> z = kase.at("fractions").get<std::vector<double>>();
  if (z.size() != components.size())
    throw BadInput("/fractions: " + std::to_string(z.size()) + " values for " + std::to_string(components.size()) +
                   " components; give one fraction per component");
  StreamInput stream = makeStreamInput(components, z);
  // The stream is built first because a total given per mass needs the mean molar mass of the
  // mixture. Without "flow" the factor is 1 and the flows stay as makeStreamInput made them.
  const double total = kase.contains("flow")
                           ? parseQuantity("/flow", fieldText(kase, "flow"), kFlow, stream.molecularWeight())
                           : 1.0;
  // Written as a negation so that a NaN is refused along with zero and negative totals.
  if (!(total > 0)) throw BadInput("/flow: " + fieldText(kase, "flow") + " must be a positive flow");
  for (double& f : stream.flows) f *= total;
  return stream;
}

// Collects one flash's fields as texts and leaves their meaning to flashRequestOf, which also gets
// the stream and the path of the flash in the case, such as "/flashes/0/". A package named in the
// flash goes before the case's own.
FlashRequest flashOf(const nlohmann::json& f, const StreamInput& stream, const std::string& package,
                     const std::string& where) {
  FlashTexts texts;
  texts.code = fieldText(f, "code");
  texts.spec1 = fieldText(f, "spec1");
  texts.spec2 = fieldText(f, "spec2");
  texts.t = fieldText(f, "T");
  texts.p = fieldText(f, "P");
  texts.h = fieldText(f, "H");
  texts.s = fieldText(f, "S");
  texts.vf = fieldText(f, "VF");
  FlashRequest r = flashRequestOf(texts, stream, where + "/");
  r.package = f.value("package", package);
  r.update = f.value("update", false);
  return r;
}

// Neither quantity has a molar or mass basis, so the calls that parse them pass 0 as the molar
// mass.
const Quantity kTemperature{Dimension::Temperature, Basis::None};
const Quantity kPressure{Dimension::Pressure, Basis::None};

}  // namespace

// Gives the stream runCase would use, without loading it into the host.
StreamInput caseStream(const nlohmann::json& kase) { return streamOf(kase); }

// Reads a case from a file, or from standard input when the path is "-". The check runs on the raw
// text before parsing, since the functions above rely on its result: they use fields without
// testing their types again.
nlohmann::json loadCase(const std::string& path) {
  std::string text;
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BadInput("case file '" + path + "' cannot be read; give the path of a JSON case (see examples/)");
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  checkCaseText(text, path == "-" ? "standard input" : path);
  return nlohmann::json::parse(text);
}

// Runs every request even after one has failed, and sets *failed if at least one did; failed must
// not be null. An exception is different: bad input found in a later request leaves the function
// at once, and the results gathered so far are lost with it.
nlohmann::json runCase(PluginSession& plugin, const nlohmann::json& kase, const CaseRunOptions& options, bool* failed,
                       std::ostream& diagnostics, std::ostream& table) {
  *failed = false;
  const StreamInput stream = streamOf(kase);
  // Done once, before the first request, because all flashes and properties of the case work on
  // this stream.
  loadIntoHost(stream);
  const std::string package = kase.value("package", std::string("PR"));
  nlohmann::json results;
  results["name"] = kase.value("name", std::string());
  results["package"] = package;
  results["components"] = stream.components;
  results["flashes"] = nlohmann::json::array();
  results["properties"] = nlohmann::json::array();

  // A named array, so that the references below can bind to it when a key is absent. The test with
  // contains is needed because operator[] on a const json must not be given a missing key.
  const nlohmann::json none = nlohmann::json::array();
  const nlohmann::json& flashes = kase.contains("flashes") ? kase["flashes"] : none;
  for (std::size_t i = 0; i < flashes.size(); ++i) {
    const std::string where = "/flashes/" + std::to_string(i);
    const FlashRequest r = flashOf(flashes[i], stream, package, where);
    // Without these two calls the diagnostics or the reason of an earlier request could be
    // reported with this one.
    HostSim_ClearCaptures();
    forgetEngineDescription();
    const FlashOutcome o = runFlash(plugin, stream, r);
    // The engine's description is taken for a failed flash alone; a successful one carries an
    // empty reason.
    const FlashContext context{r.package, o.status != 0 ? takeEngineDescription() : std::string(), OutputUnits{}};
    nlohmann::json j = options.hostArrays ? hostArraysJson(stream, o) : flashJson(stream, o, context);
    j["host"] = hostDiagnosticsJson();
    results["flashes"].push_back(j);
    // The host arrays are printed whatever the status, the flash table just for a flash that
    // succeeded.
    if (options.tables && options.hostArrays) printHostArraysTable(table, stream, o);
    if (options.tables && !options.hostArrays && o.status == 0) printFlashTable(table, stream, o, context);
    printHostDiagnostics(diagnostics, options.verbosity, o.status != 0);
    if (o.status != 0) {
      *failed = true;
      if (!context.reason.empty()) diagnostics << "kovax: the engine says: " << context.reason << '\n';
      diagnostics << "kovax: " << where << " (flash code " << r.code << ") failed with status " << o.status << '\n';
    }
  }
  const nlohmann::json& properties = kase.contains("properties") ? kase["properties"] : none;
  for (std::size_t i = 0; i < properties.size(); ++i) {
    const std::string where = "/properties/" + std::to_string(i);
    const nlohmann::json& p = properties[i];
    HostSim_ClearCaptures();
    forgetEngineDescription();
    nlohmann::json j;
    bool requestFailed = false;
    const double t = parseQuantity(where + "/T", fieldText(p, "T"), kTemperature, 0);
    // An ideal-gas request uses the temperature and package alone; P, code, mode and phase are not
    // read. It has several outcomes, and one failure among them marks the whole request as failed.
    if (p.value("idealGas", false)) {
      auto outcomes = runBreidl(plugin, stream, p.value("package", package), t);
      j = idealGasJson(outcomes, t);
      for (const auto& o : outcomes) requestFailed = requestFailed || o.status != 0;
      if (options.tables) printIdealGas(table, outcomes, t);
    } else {
      PropertyRequest r;
      r.package = p.value("package", package);
      // With neither code nor mode given, the request is the mixture enthalpy with its temperature
      // derivative (3 and 3).
      r.code = p.value("code", 3);
      r.mode = p.value("mode", 3);
      r.phase = p.value("phase", 0);
      r.temperature = t;
      r.pressure = parseQuantity(where + "/P", fieldText(p, "P"), kPressure, 0);
      PropertyOutcome o = runTavbre(plugin, stream, r);
      j = propertyJson(stream, r, o);
      requestFailed = o.status != 0;
      if (options.tables) printProperty(table, stream, r, o);
    }
    // Kept in a variable because both the JSON entry and the diagnostics below use it.
    const std::string reason = requestFailed ? takeEngineDescription() : std::string();
    // The list of pairs, each starting with a string, becomes a JSON object. "reason" is added on
    // failure alone, so writeCaseCsv tests for it before reading.
    nlohmann::json entry = {{"request", p}, {"result", j}, {"host", hostDiagnosticsJson()}};
    if (requestFailed) entry["reason"] = reason;
    results["properties"].push_back(entry);
    printHostDiagnostics(diagnostics, options.verbosity, requestFailed);
    if (requestFailed) {
      *failed = true;
      if (!reason.empty()) diagnostics << "kovax: the engine says: " << reason << '\n';
      diagnostics << "kovax: " << where << " failed\n";
    }
  }
  return results;
}

namespace {

// Anything but a number, null included, gives an empty cell.
std::string jsonNumber(const nlohmann::json& v) { return v.is_number() ? csvNumber(v.get<double>()) : std::string(); }

}  // namespace

// Writes flashes and properties into one table of 23 columns: 8 general ones, 10 for a phase and 5
// for a property. Each row leaves the cells of the other kind empty, so a new column means
// changing the header and the comma counts of all four row forms below.
void writeCaseCsv(std::ostream& out, const std::vector<nlohmann::json>& results) {
  const char* const phaseKeys[] = {"moleShare", "massShare", "amount", "molarMass", "density",
                                   "Z",         "H",         "S",      "V",         "Cp"};
  out << "case,item,status,reason,T [K],P [Pa],phase,incipient";
  // The units of the phase columns are those of every flash's JSON (host units).
  const nlohmann::json* units = nullptr;
  // Takes the first units found and points into results, which stays unchanged here. If no flash
  // has units, the headings are written without them.
  for (const auto& r : results)
    for (const auto& f : r["flashes"])
      if (!units && f.contains("units")) units = &f["units"];
  for (const char* key : phaseKeys)
    out << ',' << csvField(std::string(key) + (units ? " [" + (*units)[key].get<std::string>() + "]" : ""));
  out << ",property,component,value,derivative,unit\n";
  for (const auto& r : results) {
    const std::string name = csvField(r["name"].get<std::string>());
    for (std::size_t i = 0; i < r["flashes"].size(); ++i) {
      const nlohmann::json& f = r["flashes"][i];
      const std::string head = name + ",flashes/" + std::to_string(i) + "," + f["status"].get<std::string>() + "," +
                               csvField(f["reason"].is_string() ? f["reason"].get<std::string>() : "") + "," +
                               jsonNumber(f["T"]) + "," + jsonNumber(f["P"]);
      // A flash without phases still gets one row, so that its status and reason are seen. Its
      // commas are 5 in head, 2 for phase and incipient, 10 for the phase values and 5 for the
      // property: 22, as 23 columns need.
      if (f["phases"].empty()) out << head << ",," << std::string(std::size(phaseKeys), ',') << ",,,,,\n";
      for (const auto& phase : f["phases"]) {
        out << head << ',' << csvField(phase["name"].get<std::string>()) << ','
            << (phase["incipient"].get<bool>() ? "true" : "false");
        for (const char* key : phaseKeys) out << ',' << jsonNumber(phase[key]);
        out << ",,,,,\n";
      }
    }
    for (std::size_t i = 0; i < r["properties"].size(); ++i) {
      const nlohmann::json& p = r["properties"][i];
      const nlohmann::json& result = p["result"];
      const std::string item = name + ",properties/" + std::to_string(i) + ",";
      const std::string reason = csvField(p.contains("reason") ? p["reason"].get<std::string>() : "");
      // Skips phase, incipient and the 10 phase values: 12 commas.
      const std::string empty(std::size(phaseKeys) + 2, ',');
      // An array comes from idealGasJson and an object from propertyJson. Each component gives
      // three rows, so two components give six; the derivative's key is put together from the
      // letter, as in "dH_dT".
      if (result.is_array()) {
        // The ideal-gas requests: H, S and G of each component alone.
        for (const auto& c : result)
          for (const char* what : {"H", "S", "G"})
            out << item << (c["status"] == 0 ? "answered" : "failed") << ',' << reason << ','
                << jsonNumber(c["temperature"]) << ',' << jsonNumber(c["pressure"]) << empty << ",ideal gas " << what
                << ',' << csvField(c["component"].get<std::string>()) << ',' << jsonNumber(c[what]) << ','
                << jsonNumber(c[std::string("d") + what + "_dT"]) << ','
                << csvField(c["units"][what].get<std::string>()) << '\n';
        // The code below reads result by key, which an array does not allow.
        continue;
      }
      // A result may hold values, derivatives or both, so the derivatives set the row count when
      // there are no values. More than one entry means one per component, named in order; a single
      // entry is labelled "mixture".
      const bool perComponent = result.contains("value") ? result["value"].size() > 1 : result["derivative"].size() > 1;
      const std::size_t count = result.contains("value") ? result["value"].size() : result["derivative"].size();
      // The unit column is that of the value, and stays empty when the result gives none.
      const std::string unit = result["units"].contains("value") ? result["units"]["value"].get<std::string>() : "";
      for (std::size_t k = 0; k < count; ++k)
        out << item << (result["status"] == 0 ? "answered" : "failed") << ',' << reason << ','
            << jsonNumber(result["temperature"]) << ',' << jsonNumber(result["pressure"]) << empty << ','
            << result["code"].get<int>() << ','
            << csvField(perComponent ? result["components"][k].get<std::string>() : "mixture") << ','
            << (result.contains("value") ? jsonNumber(result["value"][k]) : "") << ','
            << (result.contains("derivative") ? jsonNumber(result["derivative"][k]) : "") << ',' << csvField(unit)
            << '\n';
    }
  }
}

}  // namespace kovax::cli
