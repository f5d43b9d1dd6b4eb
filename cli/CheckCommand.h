// The installation check: is the plug-in there, is the engine installed, does a
// one-component property request answer? Each problem is printed with how to mend it.
#pragma once

#include <ostream>
#include <string>

namespace kovax::cli {

int checkCommand(const std::string& component, bool listCatalogue, std::ostream& out);

}  // namespace kovax::cli
