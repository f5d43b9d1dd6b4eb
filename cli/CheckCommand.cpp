#include "cli/CheckCommand.h"

#include <cstdio>
#include <memory>

#include "cli/CliError.h"
#include "cli/HostTranscript.h"
#include "cli/PluginSession.h"
#include "cli/PropsRun.h"
#include "cli/StreamInput.h"
#include "hostsim/HostControl.h"

namespace kovax::cli {

int checkCommand(const std::string& component, bool listCatalogue, std::ostream& out) {
  if (listCatalogue) {
    for (int32_t i = 0; i < HostSim_CatalogueSize(); ++i) {
      char line[128];
      std::snprintf(line, sizeof line, "%-20s %-12s %10.5f\n", HostSim_CatalogueName(i), HostSim_CatalogueCas(i),
                    HostSim_CatalogueMolecularWeight(i));
      out << line;
    }
    return 0;
  }
  std::unique_ptr<PluginSession> plugin;
  try {
    plugin = std::make_unique<PluginSession>(false);
  } catch (const std::exception& e) {
    out << "plug-in: " << e.what() << '\n';
    return kExitBadInput;
  }
  out << "plug-in: loaded from " << PluginSession::libraryFolder() << '\n';

  int32_t installed = 0;
  HostSim_ClearCaptures();
  plugin->chkBreInst(&installed);
  if (!installed) {
    out << "engine: not installed yet (the installation key is absent); registering it as an installer would\n";
    printHostDiagnostics(out);
    try {
      plugin = std::make_unique<PluginSession>(true);
    } catch (const std::exception& e) {
      out << "engine: " << e.what() << '\n';
      return kExitBadInput;
    }
    HostSim_ClearCaptures();
    plugin->chkBreInst(&installed);
  }
  if (!installed) {
    out << "engine: still not installed; the engine library could not write its installation key\n";
    printHostDiagnostics(out);
    return kExitFailure;
  }
  out << "engine: installed\n";

  StreamInput stream;
  try {
    stream = makeStreamInput({component}, {1.0});
  } catch (const BadInput& e) {
    out << "component: " << e.what() << '\n';
    return kExitBadInput;
  }
  loadIntoHost(stream);
  auto outcomes = runBreidl(*plugin, stream, "PR", 298.15);
  printIdealGas(out, outcomes, 298.15);
  printHostDiagnostics(out);
  if (outcomes.empty() || outcomes.front().status != 0) {
    out << "property request: failed for " << component
        << "; the lines above say why (an unknown component is named there)\n";
    return kExitFailure;
  }
  out << "property request: answered; the installation works\n";
  return 0;
}

}  // namespace kovax::cli
