/*
 * Runs the installation check as a chain of steps, each needing the one before: load the
 * libraries, ask the plug-in whether the engine is installed, then request a property of one
 * component. The first step to fail prints its line and ends the command, with 2 for a library or
 * component problem and 1 when a plug-in routine gives no good answer. Listing the catalogue is a
 * separate path that returns before the plug-in is loaded.
 */
#include "cli/CheckCommand.h"

#include <cstdio>
#include <memory>

#include "cli/CliError.h"
#include "cli/ComponentAliases.h"
#include "cli/HostTranscript.h"
#include "cli/PluginSession.h"
#include "cli/PropsRun.h"
#include "cli/StreamInput.h"
#include "hostsim/HostControl.h"

namespace kovax::cli {

namespace {

// Gathers the aliases of each catalogue name in the alias table's order; methane, for one, shows
// "C1, CH4".
void printCatalogue(std::ostream& out) {
  for (int32_t i = 0; i < HostSim_CatalogueSize(); ++i) {
    std::string aliases;
    for (const ComponentAlias& a : componentAliases())
      if (std::string(a.name) == HostSim_CatalogueName(i))
        aliases += (aliases.empty() ? "" : ", ") + std::string(a.alias);
    char line[160];
    std::snprintf(line, sizeof line, "%-20s %-12s %10.5f  %s\n", HostSim_CatalogueName(i), HostSim_CatalogueCas(i),
                  HostSim_CatalogueMolecularWeight(i), aliases.c_str());
    out << line;
  }
}

}  // namespace

int checkCommand(const std::string& component, bool listCatalogue, std::ostream& out, Verbosity verbosity) {
  if (listCatalogue) {
    printCatalogue(out);
    return 0;
  }
  // One line per check; the host's lines only when one failed (or with -v).
  std::unique_ptr<PluginSession> plugin;
  try {
    plugin = std::make_unique<PluginSession>(true);
  } catch (const std::exception& e) {
    out << "failed  libraries: " << e.what() << '\n';
    return kExitBadInput;
  }
  out << "ok      plug-in and engine libraries: loaded from " << PluginSession::libraryFolder()
      << ", the engine registered as its installer does\n";

  // Starts at 0, so a routine that leaves it unset counts as finding no installation.
  int32_t installed = 0;
  HostSim_ClearCaptures();
  plugin->chkBreInst(&installed);
  printHostDiagnostics(out, verbosity, !installed);
  if (!installed) {
    out << "failed  installation check: KOVAX_CHKBREINST finds no installation key although the engine registered; "
           "rebuild the target zivare\n";
    return kExitFailure;
  }
  out << "ok      installation check: KOVAX_CHKBREINST finds the engine installed\n";

  StreamInput stream;
  try {
    stream = makeStreamInput({component}, {1.0});
  } catch (const BadInput& e) {
    out << "failed  component: " << e.what() << '\n';
    return kExitBadInput;
  }
  loadIntoHost(stream);
  HostSim_ClearCaptures();
  auto outcomes = runBreidl(*plugin, stream, "PR", 298.15);
  // An empty result is a failure too, and is tested first because front() needs an element. The
  // last line below relies on this when it reads the first outcome.
  const bool answered = !outcomes.empty() && outcomes.front().status == 0;
  printHostDiagnostics(out, verbosity, !answered);
  if (!answered) {
    out << "failed  property request: KOVAX_BREIDL for " << component
        << " ended with a failure; the host's lines above say why\n";
    return kExitFailure;
  }
  char line[200];
  std::snprintf(line, sizeof line,
                "ok      property request: KOVAX_BREIDL gives %s an ideal-gas Cp of %.6g J/(kmol K) at 298.15 K; "
                "the installation works\n",
                stream.components.front().c_str(), outcomes.front().dh);
  out << line;
  return 0;
}

}  // namespace kovax::cli
