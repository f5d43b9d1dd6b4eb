// The states of a table: a grid of two options' values, or the rows of a CSV.
#include <cctype>
#include <cmath>
#include <limits>
#include <sstream>

#include "cli/CliError.h"
#include "cli/TableRun.h"
#include "cli/TableValues.h"

namespace kovax::cli {

namespace {

// NaN marks a slot that no option or cell has filled. It compares unequal to everything, itself
// included, so a test for it needs std::isnan, not ==.
const double kNotGiven = std::numeric_limits<double>::quiet_NaN();

// The specifications a state may give, in the order the grid's loops take them.
struct Field {
  const char* name;
  Quantity quantity;
  double TableState::*slot;
};

// H and S are held per mass: a bare H is J/kg, and one written in kJ/kmol is divided by the
// stream's molar mass on the way in.
const Field kFields[] = {
    {"T", {Dimension::Temperature, Basis::None}, &TableState::t},
    {"P", {Dimension::Pressure, Basis::None}, &TableState::p},
    {"H", {Dimension::Energy, Basis::Mass}, &TableState::h},
    {"S", {Dimension::Entropy, Basis::Mass}, &TableState::s},
    {"VF", {Dimension::Fraction, Basis::None}, &TableState::vf},
};

// Case counts here, unlike in unit names: "vf" finds nothing. The pointer goes into the static
// kFields, so each specification has one address and csvStates can spot a repeated column by
// comparing pointers.
const Field* fieldNamed(const std::string& name) {
  for (const Field& f : kFields)
    if (name == f.name) return &f;
  return nullptr;
}

// One NaN per member of TableState. A member added there without a value here would be
// zero-initialised and so look like a given specification.
TableState emptyState() { return {kNotGiven, kNotGiven, kNotGiven, kNotGiven, kNotGiven}; }

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

std::vector<std::string> csvCells(const std::string& line) {
  // One cell is open from the start and each unquoted comma opens another, so "300,1e5," gives
  // three cells, the last one empty.
  std::vector<std::string> cells(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    // A doubled quote inside quotes stands for one literal quote. It must be tested before the
    // plain quote below, which would end the quoting instead.
    if (c == '"' && quoted && i + 1 < line.size() && line[i + 1] == '"') {
      cells.back() += '"', ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == ',' && !quoted) {
      cells.emplace_back();
    } else {
      cells.back() += c;
    }
  }
  // Also drops the carriage return that getline leaves on a CRLF line, which would otherwise stick
  // to the last cell.
  for (auto& cell : cells) cell = trimmed(cell);
  return cells;
}

}  // namespace

std::vector<TableState> gridStates(const std::vector<std::pair<std::string, std::string>>& options,
                                   const StreamInput& stream) {
  if (options.size() != 2)
    throw BadInput("give two of --T, --P, --H, --S, --VF (each a range, a list or one value), or --states FILE; got " +
                   std::to_string(options.size()));
  const Field* outer = fieldNamed(options[0].first);
  const Field* inner = fieldNamed(options[1].first);
  const double m = stream.molecularWeight();
  const std::vector<double> a = tableValues("--" + options[0].first, options[0].second, outer->quantity, m);
  const std::vector<double> b = tableValues("--" + options[1].first, options[1].second, inner->quantity, m);
  // Multiplied as doubles so that two long lists cannot wrap the product, and checked before any
  // state is stored.
  if (static_cast<double>(a.size()) * static_cast<double>(b.size()) > static_cast<double>(kMaxTableRows))
    throw BadInput("--" + options[0].first + " and --" + options[1].first + ": " + std::to_string(a.size()) + " x " +
                   std::to_string(b.size()) + " rows is more than " + std::to_string(kMaxTableRows) +
                   "; take coarser steps");
  std::vector<TableState> states;
  // T 300,310 against P 1e5,2e5 gives (300, 1e5), (300, 2e5), (310, 1e5), (310, 2e5).
  for (double x : a)
    for (double y : b) {
      TableState s = emptyState();
      s.*(outer->slot) = x;
      s.*(inner->slot) = y;
      states.push_back(s);
    }
  return states;
}

std::vector<TableState> csvStates(const std::string& text, const std::string& source, const StreamInput& stream) {
  std::istringstream in(text);
  std::string line;
  std::size_t number = 0;
  std::vector<const Field*> columns;
  std::vector<std::string> units;
  std::vector<TableState> states;
  const double m = stream.molecularWeight();
  while (std::getline(in, line)) {
    // Blank and '#' lines count too, so the number in a message is the one an editor shows.
    ++number;
    const std::string where = source + ": line " + std::to_string(number);
    if (trimmed(line).empty() || trimmed(line)[0] == '#') continue;
    const std::vector<std::string> cells = csvCells(line);
    // No columns yet means the header is still to come. csvCells returns at least one cell, and
    // each is either stored or refused, so this branch is taken for one line only.
    if (columns.empty()) {
      // The header: a name with an optional unit in brackets, "T [C]" or "P (bar)".
      for (const std::string& cell : cells) {
        const std::size_t open = cell.find_first_of("[(");
        const std::string name = trimmed(cell.substr(0, open));
        const Field* f = fieldNamed(name);
        if (!f)
          throw BadInput(where + ": column '" + cell + "' is none of T, P, H, S, VF; the header names the " +
                         "specifications, each with an optional unit, e.g. T [C],P [bar]");
        for (const Field* known : columns)
          if (known == f) throw BadInput(where + ": column " + name + " is named twice");
        std::string unit = open == std::string::npos ? "" : trimmed(cell.substr(open + 1));
        // Just the last bracket goes, since a unit may hold its own: "S [kJ/(kg K)]" leaves
        // "kJ/(kg K)".
        if (!unit.empty() && (unit.back() == ']' || unit.back() == ')')) unit.pop_back();
        columns.push_back(f);
        units.push_back(trimmed(unit));
      }
      continue;
    }
    if (cells.size() != columns.size())
      throw BadInput(where + ": " + std::to_string(cells.size()) + " cells under a header of " +
                     std::to_string(columns.size()) + " columns");
    TableState s = emptyState();
    for (std::size_t c = 0; c < cells.size(); ++c) {
      // The slot stays NaN, so rows under one header may give different specifications.
      if (cells[c].empty()) continue;
      // A bare cell takes the header's unit.
      const bool bare = !cells[c].empty() &&
                        (std::isdigit(static_cast<unsigned char>(cells[c].back())) || cells[c].back() == '.');
      // Under "T [C]", "25" becomes "25C" and is read as 298.15 K, while "300 K" ends in a letter
      // and keeps its own unit. "1e5" ends in a digit and counts as bare.
      const std::string text = bare && !units[c].empty() ? cells[c] + units[c] : cells[c];
      s.*(columns[c]->slot) = parseQuantity(where + ", column " + columns[c]->name, text, columns[c]->quantity, m);
    }
    states.push_back(s);
    // Tested after the push, so exactly kMaxTableRows states pass and the next one stops the
    // reading.
    if (states.size() > kMaxTableRows)
      throw BadInput(source + ": more than " + std::to_string(kMaxTableRows) + " states");
  }
  if (columns.empty()) throw BadInput(source + ": no header; the first line names the columns, e.g. T [K],P [Pa]");
  if (states.empty()) throw BadInput(source + ": a header and no states below it");
  return states;
}

}  // namespace kovax::cli
