// A case file: a component list, a package, and a list of flashes and property requests,
// run through the plug-in in order.
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/HostTranscript.h"
#include "cli/PluginSession.h"
#include "cli/StreamInput.h"

namespace kovax::cli {

// Reads and checks the case ("-" is standard input); BadInput names the file, the field
// and what is allowed.
nlohmann::json loadCase(const std::string& path);
// The case's components and their flows (from its fractions and flow where it gives those);
// BadInput names the field that is wrong.
StreamInput caseStream(const nlohmann::json& kase);

struct CaseRunOptions {
  bool hostArrays = false;  // the plug-in's arrays as they are, instead of the named phases
  bool tables = true;       // print the tables as the requests are answered
  Verbosity verbosity = Verbosity::Normal;
};

// Runs every request; returns the results (and sets *failed when a routine reported one).
nlohmann::json runCase(PluginSession& plugin, const nlohmann::json& kase, const CaseRunOptions& options, bool* failed,
                       std::ostream& diagnostics, std::ostream& table);

// The results of cases as CSV: a row per phase of each flash and per value of each
// property request, the case and the request named on each row.
void writeCaseCsv(std::ostream& out, const std::vector<nlohmann::json>& results);

}  // namespace kovax::cli
