/*
 * Reports what the simulated host captured, as marked text lines or as JSON, and searches its
 * history for a refused package. Lines are grouped by kind, not in the order they appeared.
 * Nothing here clears the captures, so the functions can be called one after another on the same
 * run.
 */
#include "cli/HostTranscript.h"

#include <string>

#include "hostsim/HostControl.h"
#include "interfaces/PluginMessages.h"

namespace kovax::cli {

namespace {
// A null or all-blank line gives an empty string; inner and leading blanks stay.
std::string rightTrimmed(const char* line) {
  std::string s = line ? line : "";
  auto end = s.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : s.substr(0, end + 1);
}
}  // namespace

void printHostDiagnostics(std::ostream& out) {
  for (int32_t i = 0; i < HostSim_HistoryCount(); ++i) out << "[host history]  " << HostSim_HistoryLine(i) << '\n';
  for (int32_t i = 0; i < HostSim_TerminalCount(); ++i) out << "[host terminal] " << HostSim_TerminalLine(i) << '\n';
  for (int32_t i = 0; i < HostSim_PrintedCount(); ++i)
    out << "[host error]    " << rightTrimmed(HostSim_PrintedLine(i)) << '\n';
}

// Verbose prints always, Normal only after a failure, Quiet not even then.
void printHostDiagnostics(std::ostream& out, Verbosity verbosity, bool failed) {
  if (verbosity == Verbosity::Verbose || (verbosity == Verbosity::Normal && failed)) printHostDiagnostics(out);
}

// Returns what follows the known prefix in the first history line that starts with it.
std::string packageTheEngineRefused() {
  static const std::string prefix = kFailedPackageText;
  for (int32_t i = 0; i < HostSim_HistoryCount(); ++i) {
    const std::string line = HostSim_HistoryLine(i);
    if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
  }
  return {};
}

nlohmann::json hostDiagnosticsJson() {
  nlohmann::json j;
  // The arrays are created up front so that a kind without lines appears as [] instead of being
  // absent.
  j["history"] = nlohmann::json::array();
  j["terminal"] = nlohmann::json::array();
  j["errors"] = nlohmann::json::array();
  for (int32_t i = 0; i < HostSim_HistoryCount(); ++i) j["history"].push_back(HostSim_HistoryLine(i));
  for (int32_t i = 0; i < HostSim_TerminalCount(); ++i) j["terminal"].push_back(HostSim_TerminalLine(i));
  for (int32_t i = 0; i < HostSim_PrintedCount(); ++i) j["errors"].push_back(rightTrimmed(HostSim_PrintedLine(i)));
  return j;
}

}  // namespace kovax::cli
