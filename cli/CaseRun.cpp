#include "cli/CaseRun.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>

#include "cli/CaseSchema.h"
#include "cli/CliError.h"
#include "cli/FlashReport.h"
#include "cli/FlashRun.h"
#include "cli/HostTranscript.h"
#include "cli/PropsRun.h"
#include "hostsim/HostControl.h"

namespace kovax::cli {

namespace {

const double kNotGiven = std::numeric_limits<double>::quiet_NaN();

// The case has passed the schema: every field is of its type and range, and the keys that
// go together are there; what is left to check is what only the catalogue and the flash
// codes know.
double numberField(const nlohmann::json& j, const char* field) {
  return j.contains(field) ? j[field].get<double>() : kNotGiven;
}

}  // namespace

StreamInput caseStream(const nlohmann::json& kase) {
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

namespace {

FlashRequest flashOf(const nlohmann::json& f, const std::string& package, const std::string& where) {
  FlashRequest r;
  if (f.contains("code")) {
    r.code = f["code"].get<int32_t>();
    r.spec1 = f["spec1"].get<double>();
    r.spec2 = f["spec2"].get<double>();
    r.specificEnthalpy = f.value("H", 0.0);
    r.specificEntropy = f.value("S", 0.0);
  } else {
    try {
      r = flashRequestFromPair(numberField(f, "T"), numberField(f, "P"), numberField(f, "H"), numberField(f, "S"),
                               numberField(f, "VF"));
    } catch (const BadInput&) {
      throw BadInput(where + ": give one pair of T, P, H, S, VF (T-P, P-H, P-VF, T-H, T-VF or P-S), or 'code' with "
                     "'spec1' and 'spec2' (see docs/case-file.md)");
    }
  }
  r.package = f.value("package", package);
  r.update = f.value("update", false);
  return r;
}

}  // namespace

nlohmann::json loadCase(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BadInput("case file '" + path + "' cannot be read; give the path of a JSON case (see examples/)");
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  checkCaseText(text, path);
  return nlohmann::json::parse(text);
}

nlohmann::json runCase(PluginSession& plugin, const nlohmann::json& kase, bool* failed, std::ostream& diagnostics,
                       std::ostream& table, bool quiet) {
  *failed = false;
  StreamInput stream;
  try {
    stream = caseStream(kase);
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
    FlashRequest r = flashOf(flashes[i], package, "/flashes/" + std::to_string(i));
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
      const double t = p["T"].get<double>();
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
      r.temperature = p["T"].get<double>();
      r.pressure = p["P"].get<double>();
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
