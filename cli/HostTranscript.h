// What the host showed while the plug-in ran: its history file, terminal and numbered
// error lines, printed to standard error and marked as the host's.
#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

namespace kovax::cli {

void printHostDiagnostics(std::ostream& out);
nlohmann::json hostDiagnosticsJson();

}  // namespace kovax::cli
