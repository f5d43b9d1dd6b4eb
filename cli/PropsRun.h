// Property requests through the plug-in's property routines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/PluginSession.h"
#include "cli/StreamInput.h"
#include "cli/Units.h"

namespace kovax::cli {

// One KOVAX_TAVBRE request on the whole component list (values per component for the
// per-component codes, else one value).
struct PropertyRequest {
  std::string package = "PR";
  int32_t code = 3;
  int32_t mode = 3;  // 1 value, 2 derivative, 3 both
  int32_t phase = 0;
  double temperature = 300, pressure = 101325;
};

struct PropertyOutcome {
  int32_t status = 0;
  std::vector<double> values, derivatives;
};

PropertyOutcome runTavbre(PluginSession& plugin, const StreamInput& stream, const PropertyRequest& request);

// The six ideal-gas requests of KOVAX_BREIDL (H, S, G per kmol and their derivatives at
// 100000 Pa) for each component alone.
struct IdealGasOutcome {
  std::string component;
  int32_t status = 0;
  double h = 0, s = 0, g = 0, dh = 0, ds = 0, dg = 0;
};

std::vector<IdealGasOutcome> runBreidl(PluginSession& plugin, const StreamInput& stream, const std::string& package,
                                       double temperature);

nlohmann::json propertyJson(const StreamInput& stream, const PropertyRequest& request, const PropertyOutcome& o);
nlohmann::json idealGasJson(const std::vector<IdealGasOutcome>& outcomes, double temperature);
// The header gives T and P in the output units; the values are as the host gave them.
void printProperty(std::ostream& out, const StreamInput& stream, const PropertyRequest& request,
                   const PropertyOutcome& o, const OutputUnits& units = OutputUnits{});
// One line per component (or "mixture" for one value): value and/or d/dT as the mode asks.
void printValueRows(std::ostream& out, const StreamInput& stream, int32_t mode, const std::vector<double>& values,
                    const std::vector<double>& derivatives);
void printIdealGas(std::ostream& out, const std::vector<IdealGasOutcome>& outcomes, double temperature);

}  // namespace kovax::cli
