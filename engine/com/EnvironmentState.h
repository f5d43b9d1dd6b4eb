// What an environment is, shared by the environment's objects and by the calculators and
// streams made on it: its property package and its components in order. The mixture of
// the two is made once per change and shared by everyone who calculates on it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/thermo/model/Mixture.h"

namespace zivare::com {

using ComponentList = std::vector<const thermo::Component*>;

class EnvironmentState {
 public:
  explicit EnvironmentState(std::string name) : name_(std::move(name)) {}

  const std::string& name() const { return name_; }
  const thermo::PropertyPackage* package() const { return package_; }
  const ComponentList& components() const { return components_; }
  // Changes with every Load and AddComponents, so that users see when to rebuild.
  uint64_t version() const { return version_; }

  void load(const thermo::PropertyPackage& package);
  void addComponents(const ComponentList& more);  // EngineError for one already present

  // The mixture of the package and all components; EngineError(kNoPackage) before Load.
  std::shared_ptr<const thermo::Mixture> mixture();
  // A mixture of the package and the given components.
  std::shared_ptr<const thermo::Mixture> mixtureOf(const ComponentList& components) const;

 private:
  std::string name_;
  const thermo::PropertyPackage* package_ = nullptr;
  ComponentList components_;
  uint64_t version_ = 0;
  std::shared_ptr<const thermo::Mixture> mixture_;
  uint64_t mixtureVersion_ = ~uint64_t{0};
};

// "methane (74-82-8)" for messages.
std::string describe(const thermo::Component& c);

}  // namespace zivare::com
