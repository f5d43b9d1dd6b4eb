// The installation check: is the plug-in there, is the engine installed, does a
// one-component property request answer? Each failure is printed with how to mend it.
#pragma once

#include <ostream>
#include <string>

#include "cli/HostTranscript.h"

namespace kovax::cli {

// One line per check, "ok" or "failed" first; --list prints the catalogue with its aliases.
int checkCommand(const std::string& component, bool listCatalogue, std::ostream& out, Verbosity verbosity);

}  // namespace kovax::cli
