// The engine's property packages, checked before a request reaches the plug-in.
#pragma once

#include <string>

namespace kovax::cli {

// The engine's property packages, for messages.
inline constexpr const char* kEnginePackages = "PR (Peng-Robinson) or SRK (Soave-Redlich-Kwong)";

// BadInput naming the option, the text and the nearest package when package is not one the
// engine has (the names are case-sensitive, as the engine reads them).
void requireKnownPackage(const std::string& option, const std::string& package);

}  // namespace kovax::cli
