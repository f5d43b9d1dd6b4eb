// What the host showed while the plug-in ran: its history file, terminal and numbered
// error lines, printed to standard error and marked as the host's.
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/PackageName.h"

namespace kovax::cli {

void printHostDiagnostics(std::ostream& out);

// How much a command says besides its results: -q results only, -v the host's lines too,
// and by default the host's lines only when a request failed.
enum class Verbosity { Quiet, Normal, Verbose };
void printHostDiagnostics(std::ostream& out, Verbosity verbosity, bool failed);
nlohmann::json hostDiagnosticsJson();

// The property package the plug-in reported the engine could not load, or "".
std::string packageTheEngineRefused();

}  // namespace kovax::cli
