#include "cli/CaseRun.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <ostream>

#include "cli/CliError.h"
#include "cli/FlashReport.h"
#include "cli/FlashRun.h"
#include "cli/HostTranscript.h"
#include "cli/PropsRun.h"
#include "hostsim/HostControl.h"

namespace kovax::cli {

namespace {

const double kNotGiven = std::numeric_limits<double>::quiet_NaN();

double numberField(const nlohmann::json& j, const char* field, const std::string& where) {
  if (!j.contains(field)) return kNotGiven;
  if (!j[field].is_number()) throw BadInput(where + ": '" + field + "' must be a number");
  return j[field].get<double>();
}

StreamInput streamOf(const nlohmann::json& kase) {
  std::vector<std::string> components = kase.at("components").get<std::vector<std::string>>();
  std::vector<double> flows;
  if (kase.contains("flows")) {
    flows = kase["flows"].get<std::vector<double>>();
  } else {
    std::vector<double> z = kase.at("fractions").get<std::vector<double>>();
    double total = kase.value("flow", 1.0);
    for (double v : z) flows.push_back(v * total);
  }
  return makeStreamInput(components, flows);
}

FlashRequest flashOf(const nlohmann::json& f, const std::string& package, const std::string& where) {
  FlashRequest r;
  if (f.contains("code")) {
    if (!f["code"].is_number_integer()) throw BadInput(where + ": 'code' must be a whole number 1..6");
    r.code = f["code"].get<int32_t>();
    r.spec1 = numberField(f, "spec1", where);
    r.spec2 = numberField(f, "spec2", where);
    if (std::isnan(r.spec1) || std::isnan(r.spec2)) throw BadInput(where + ": give 'spec1' and 'spec2' with 'code'");
    double h = numberField(f, "H", where), s = numberField(f, "S", where);
    r.specificEnthalpy = std::isnan(h) ? 0 : h;
    r.specificEntropy = std::isnan(s) ? 0 : s;
  } else {
    r = flashRequestFromPair(numberField(f, "T", where), numberField(f, "P", where), numberField(f, "H", where),
                             numberField(f, "S", where), numberField(f, "VF", where));
  }
  r.package = f.value("package", package);
  r.update = f.value("update", false);
  return r;
}

}  // namespace

nlohmann::json loadCase(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw BadInput("case file '" + path + "' cannot be read; give the path of a JSON case (see examples/)");
  nlohmann::json kase;
  try {
    in >> kase;
  } catch (const nlohmann::json::exception& e) {
    throw BadInput("case file '" + path + "' is not valid JSON: " + e.what());
  }
  if (!kase.is_object() || !kase.contains("components") || !kase["components"].is_array())
    throw BadInput("case file '" + path + "': needs a 'components' list (names or CAS numbers)");
  if (!kase.contains("flows") && !kase.contains("fractions"))
    throw BadInput("case file '" + path + "': needs 'flows' (kmol/s) or 'fractions' with 'flow'");
  return kase;
}

nlohmann::json runCase(PluginSession& plugin, const nlohmann::json& kase, bool* failed, std::ostream& diagnostics,
                       std::ostream& table, bool quiet) {
  *failed = false;
  StreamInput stream;
  try {
    stream = streamOf(kase);
  } catch (const nlohmann::json::exception& e) {
    throw BadInput(std::string("case: ") + e.what());
  }
  loadIntoHost(stream);
  const std::string package = kase.value("package", std::string("PR"));
  nlohmann::json results;
  results["name"] = kase.value("name", std::string());
  results["package"] = package;
  results["components"] = stream.components;
  results["flashes"] = nlohmann::json::array();
  results["properties"] = nlohmann::json::array();

  const nlohmann::json none = nlohmann::json::array();
  const nlohmann::json& flashes = kase.contains("flashes") ? kase["flashes"] : none;
  for (std::size_t i = 0; i < flashes.size(); ++i) {
    const std::string where = "flashes[" + std::to_string(i) + "]";
    FlashRequest r = flashOf(flashes[i], package, where);
    HostSim_ClearCaptures();
    FlashOutcome o = runFlash(plugin, stream, r);
    nlohmann::json j = flashJson(stream, o);
    j["host"] = hostDiagnosticsJson();
    results["flashes"].push_back(j);
    if (!quiet) printFlashTable(table, stream, o);
    printHostDiagnostics(diagnostics);
    if (o.status != 0) {
      *failed = true;
      diagnostics << "kovax: " << where << " (flash code " << r.code << ") failed with status " << o.status << '\n';
    }
  }
  const nlohmann::json& properties = kase.contains("properties") ? kase["properties"] : none;
  for (std::size_t i = 0; i < properties.size(); ++i) {
    const std::string where = "properties[" + std::to_string(i) + "]";
    const nlohmann::json& p = properties[i];
    HostSim_ClearCaptures();
    nlohmann::json j;
    bool requestFailed = false;
    if (p.value("idealGas", false)) {
      double t = numberField(p, "T", where);
      if (std::isnan(t)) throw BadInput(where + ": give 'T' for the ideal-gas requests");
      auto outcomes = runBreidl(plugin, stream, p.value("package", package), t);
      j = idealGasJson(outcomes, t);
      for (const auto& o : outcomes) requestFailed = requestFailed || o.status != 0;
      if (!quiet) printIdealGas(table, outcomes, t);
    } else {
      PropertyRequest r;
      r.package = p.value("package", package);
      r.code = p.value("code", 3);
      r.mode = p.value("mode", 3);
      r.phase = p.value("phase", 0);
      r.temperature = numberField(p, "T", where);
      r.pressure = numberField(p, "P", where);
      if (std::isnan(r.temperature) || std::isnan(r.pressure)) throw BadInput(where + ": give 'T' and 'P'");
      PropertyOutcome o = runTavbre(plugin, stream, r);
      j = propertyJson(stream, r, o);
      requestFailed = o.status != 0;
      if (!quiet) printProperty(table, stream, r, o);
    }
    nlohmann::json entry = {{"request", p}, {"result", j}, {"host", hostDiagnosticsJson()}};
    results["properties"].push_back(entry);
    printHostDiagnostics(diagnostics);
    if (requestFailed) {
      *failed = true;
      diagnostics << "kovax: " << where << " failed\n";
    }
  }
  return results;
}

}  // namespace kovax::cli
