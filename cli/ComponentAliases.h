// Short names engineers write for components: the formulas of the small molecules and the
// carbon-number names of the hydrocarbons (C1, nC4, iC5), each for one catalogue name.
#pragma once

#include <string>
#include <vector>

namespace kovax::cli {

struct ComponentAlias {
  const char* alias;
  const char* name;  // as the host's catalogue names it
};

const std::vector<ComponentAlias>& componentAliases();
// The catalogue name an alias stands for (case aside), or "".
std::string nameOfAlias(const std::string& alias);

}  // namespace kovax::cli
