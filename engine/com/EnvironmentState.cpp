/*
 * Records an environment's package and components, counts each change, and rebuilds the shared
 * mixture only when that count has moved.
 */
#include "engine/com/EnvironmentState.h"

#include "engine/com/EngineErrors.h"

namespace zivare::com {

std::string describe(const thermo::Component& c) { return c.name + " (" + c.cas + ")"; }

void EnvironmentState::load(const thermo::PropertyPackage& package) {
  // Only the address is kept, so the package must outlive this state.
  package_ = &package;
  ++version_;
}

void EnvironmentState::addComponents(const ComponentList& more) {
  // All checks come before the insert, so a rejected array changes nothing: with A present, {B, A}
  // throws at i = 1 and B is not added. Components are compared by address.
  for (std::size_t i = 0; i < more.size(); ++i) {
    for (const thermo::Component* c : components_)
      if (c == more[i])
        invalidArgument("component " + describe(*c) + " is already in environment \"" + name_ +
                        "\"; add each component once");
    for (std::size_t j = 0; j < i; ++j)
      if (more[j] == more[i])
        invalidArgument("component " + describe(*more[i]) + " appears twice in the array; add each component once");
  }
  components_.insert(components_.end(), more.begin(), more.end());
  ++version_;
}

std::shared_ptr<const thermo::Mixture> EnvironmentState::mixture() {
  // mixtureVersion_ starts at the largest uint64_t, so the first call builds even at version 0.
  if (mixtureVersion_ != version_) {
    mixture_ = mixtureOf(components_);
    mixtureVersion_ = version_;
  }
  return mixture_;
}

std::shared_ptr<const thermo::Mixture> EnvironmentState::mixtureOf(const ComponentList& components) const {
  if (!package_)
    throw EngineError(kNoPackage,
                      "environment \"" + name_ + "\" has no property package: load one with Load before calculating");
  return std::make_shared<const thermo::Mixture>(*package_, components);
}

}  // namespace zivare::com
