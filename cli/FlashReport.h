// A flash's answer for people and machines: the phases that are there, named, with their
// amounts and properties in the units asked for (docs/output.md). The host's own arrays
// are in cli/FlashHostArrays.h.
#pragma once

#include <ostream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/FlashPhases.h"
#include "cli/Units.h"

namespace kovax::cli {

// What a report says besides the flash's own outputs.
struct FlashContext {
  std::string package;
  std::string reason;  // the engine's words when the flash failed
  OutputUnits units;
};

// Header (specification, package, feed, T, P, vapour fraction), a block of the phases'
// properties with a column per phase, and the compositions with the K-values; a failed
// flash gives its header line only.
void printFlashTable(std::ostream& out, const StreamInput& stream, const FlashOutcome& flash,
                     const FlashContext& context);
// The same as one object; absent values are null, and "units" names the unit of each field.
nlohmann::json flashJson(const StreamInput& stream, const FlashOutcome& flash, const FlashContext& context);
// One row per phase there, with T and P; the header names each column's unit.
void printFlashCsv(std::ostream& out, const StreamInput& stream, const FlashOutcome& flash,
                   const FlashContext& context);

// "12.5" in %.10g, or "" for no value.
std::string csvNumber(const std::optional<double>& v);
// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string csvField(const std::string& text);

}  // namespace kovax::cli
