// A case file: a component list, a package, and a list of flashes and property requests,
// run through the plug-in in order.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "cli/PluginSession.h"
#include "cli/StreamInput.h"

namespace kovax::cli {

// Reads and checks the case; BadInput names the file, the field and what is allowed.
nlohmann::json loadCase(const std::string& path);
// The case's components and their flows (from fractions and flow where it gives those).
StreamInput caseStream(const nlohmann::json& kase);
// Runs every request; returns the results (and sets *failed when a routine reported one).
nlohmann::json runCase(PluginSession& plugin, const nlohmann::json& kase, bool* failed, std::ostream& diagnostics,
                       std::ostream& table, bool quiet);

}  // namespace kovax::cli
