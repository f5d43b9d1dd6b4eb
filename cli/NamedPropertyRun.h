// A property request by name: the host's code it maps to, made through KOVAX_TAVBRE, and
// its value and temperature derivative in the units asked for.
#pragma once

#include <ostream>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/NamedProperties.h"
#include "cli/PropsRun.h"

namespace kovax::cli {

struct NamedPropertyOutcome {
  const NamedProperty* property = nullptr;
  const Unit* unit = nullptr;  // of the values; the derivatives are per K
  int32_t status = 0;
  std::vector<double> values, derivatives;
};

// request gives package, mode, phase, T and P; its code is the property's.
NamedPropertyOutcome runNamedProperty(PluginSession& plugin, const StreamInput& stream, PropertyRequest request,
                                      const NamedProperty& property, const OutputUnits& units);

// A header line per property, then one line per component or for the mixture; T and P in
// the output units.
void printNamedProperty(std::ostream& out, const StreamInput& stream, const PropertyRequest& request,
                        const NamedPropertyOutcome& o, const OutputUnits& units);
nlohmann::json namedPropertiesJson(const StreamInput& stream, const PropertyRequest& request,
                                   const std::vector<NamedPropertyOutcome>& outcomes, const OutputUnits& units);

}  // namespace kovax::cli
