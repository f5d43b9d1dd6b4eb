// What the host showed while the plug-in ran: its history file, terminal and numbered
// error lines, printed to standard error and marked as the host's.
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

namespace kovax::cli {

void printHostDiagnostics(std::ostream& out);
nlohmann::json hostDiagnosticsJson();

// The property package the plug-in reported the engine could not load, or "".
std::string packageTheEngineRefused();
// The engine's property packages, for messages.
inline constexpr const char* kEnginePackages = "PR (Peng-Robinson) or SRK (Soave-Redlich-Kwong)";

}  // namespace kovax::cli
