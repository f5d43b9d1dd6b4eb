// `kovax table`: one flash per state of a grid or a list, each row the state's T and P,
// whether it was solved, the engine's reason when not, and the properties asked for. Large
// tables are split over worker processes, each with a plug-in session of its own (the
// engine is single-threaded); the rows come back in order and are the same as one
// worker's.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/StreamInput.h"
#include "cli/Units.h"

namespace kovax::cli {

// A flash's two specifications, SI (J/kg and J/(kg K) for H and S); NaN where not given.
struct TableState {
  double t, p, h, s, vf;
};

// What a row may hold beside T, P, status and reason (`kovax table --property`).
struct TableProperty {
  const char* name;
  Dimension dimension;
  const char* fixedUnit;  // for the kinds the unit table does not hold; "" for none
  const char* meaning;
};
const std::vector<TableProperty>& tableProperties();
// The properties of a comma list of names (case aside); BadInput names an unknown one.
std::vector<const TableProperty*> findTableProperties(const std::string& list);

struct TableRow {
  bool solved = false;
  std::string reason;   // the engine's words, or why the state is no flash
  double t = 0, p = 0;  // the flash's, or the state's when it failed (NaN when not given)
  std::string phases;   // the phases there, "vapour+liquid"
  // Per property of tableProperties(), SI per kmol; none where there is no value.
  std::vector<std::optional<double>> values;
};

// The states of every value of the first option against every value of the second (the
// first's values the outer loop), from the options' texts (ranges, lists, single values).
std::vector<TableState> gridStates(const std::vector<std::pair<std::string, std::string>>& options,
                                   const StreamInput& stream);
// The states of a CSV whose header names two or more of T, P, H, S, VF, each with an
// optional unit ("T [C]"); a cell may carry its own unit. BadInput names the line and column.
std::vector<TableState> csvStates(const std::string& text, const std::string& source, const StreamInput& stream);

// Runs every state; workers > 1 splits them over that many processes. progress: draw a
// bar on standard error.
std::vector<TableRow> runTable(const StreamInput& stream, const std::string& package,
                               const std::vector<TableState>& states, int workers, bool progress);

void writeTableCsv(std::ostream& out, const std::vector<TableRow>& rows,
                   const std::vector<const TableProperty*>& columns, const OutputUnits& units, double molarMass);
nlohmann::json tableJson(const StreamInput& stream, const std::string& package, const std::vector<TableRow>& rows,
                         const std::vector<const TableProperty*>& columns, const OutputUnits& units);

}  // namespace kovax::cli
