/*
 * Compares a package name exactly with a fixed list and returns silently on a match; otherwise it
 * throws with the nearest name, or with the full choice when none is near.
 */
#include "cli/PackageName.h"

#include <algorithm>
#include <vector>

#include "cli/CliError.h"
#include "cli/Suggestion.h"

namespace kovax::cli {

void requireKnownPackage(const std::string& option, const std::string& package) {
  static const std::vector<std::string> packages = {"PR", "SRK"};
  if (std::find(packages.begin(), packages.end(), package) != packages.end()) return;
  const std::string near = nearestName(package, packages);
  // "pr" fails the exact comparison but gets "did you mean 'PR'?", since the suggestion ignores
  // case.
  throw BadInput(option + ": '" + package + "' is not a property package; " +
                 (near.empty() ? std::string("use ") + kEnginePackages : "did you mean '" + near + "'?"));
}

}  // namespace kovax::cli
