// How a flash's outputs are shown: a table for people, JSON and CSV for machines. Field
// names are those of the plug-in's outputs; values are in host units.
#pragma once

#include <ostream>

#include <nlohmann/json.hpp>

#include "cli/FlashRun.h"
#include "cli/Units.h"

namespace kovax::cli {

nlohmann::json flashJson(const StreamInput& stream, const FlashOutcome& flash);
// In host units (si), or in degC, bar, kJ/kg, kJ/(kg K) and kg/m3 (engineering).
void printFlashTable(std::ostream& out, const StreamInput& stream, const FlashOutcome& flash,
                     UnitSystem system = UnitSystem::Si);
// One row per phase: phase, fraction of the feed, H, S, V, value 11, then the mole fractions.
void printFlashCsv(std::ostream& out, const StreamInput& stream, const FlashOutcome& flash);

}  // namespace kovax::cli
