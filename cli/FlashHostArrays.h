// A flash's outputs as the plug-in wrote them into the host's work areas (--host-arrays):
// every array and slot under the plug-in's own names, in host units.
#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

#include "cli/FlashRun.h"
#include "cli/Units.h"

namespace kovax::cli {

nlohmann::json hostArraysJson(const StreamInput& stream, const FlashOutcome& flash);
// In host units (si), or in degC, bar, kJ/kg, kJ/(kg K) and kg/m3 (engineering).
void printHostArraysTable(std::ostream& out, const StreamInput& stream, const FlashOutcome& flash,
                          UnitSystem system = UnitSystem::Si);
// The stream vector's line after an update: the free variable, H and S per kg, the
// vapour and liquid fractions and the density.
void printUpdatedStream(std::ostream& out, const StreamInput& stream, const FlashOutcome& flash,
                        const OutputUnits& units);
// One row per phase: phase, fraction of the feed, H, S, V, value 11, then the mole fractions.
void printHostArraysCsv(std::ostream& out, const StreamInput& stream, const FlashOutcome& flash);

}  // namespace kovax::cli
