// A case file: a component list, a package, and a list of flashes and property requests,
// run through the plug-in in order.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "cli/PluginSession.h"

namespace kovax::cli {

// Reads and checks the case; BadInput names the file, the field and what is allowed.
nlohmann::json loadCase(const std::string& path);
// Runs every request; returns the results (and sets *failed when a routine reported one).
nlohmann::json runCase(PluginSession& plugin, const nlohmann::json& kase, bool* failed, std::ostream& diagnostics,
                       std::ostream& table, bool quiet);

}  // namespace kovax::cli
