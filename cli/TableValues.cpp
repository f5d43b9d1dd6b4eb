/*
 * Turns one option's text into the list of SI numbers a table loops over. tableValues splits the
 * text at colons: a single part goes to parseQuantities as a value or comma list, three parts make
 * a range, and other numbers of parts are refused. The third part is tried as a count first; when
 * countOf returns 0, stepOf reads it as a step. Both size limits are tested on doubles, before the
 * cast to long and before a range's values are stored.
 */
#include "cli/TableValues.h"

#include <cmath>
#include <cstdlib>

#include "cli/CliError.h"
#include "cli/StreamInput.h"

namespace kovax::cli {

namespace {

// Empty parts are kept, so "1::5" has three parts and the empty one is refused later as no finite
// number.
std::vector<std::string> splitColons(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t colon; (colon = text.find(':', start)) != std::string::npos; start = colon + 1)
    parts.push_back(text.substr(start, colon - start));
  parts.push_back(text.substr(start));
  return parts;
}

// "10pts" or "10points": the count of a range, or 0 when the text is a step.
long countOf(const std::string& option, const std::string& text) {
  double value = 0;
  std::string unit;
  splitNumberAndUnit(option, text, &value, &unit);
  if (unit != "pts" && unit != "points") return 0;
  // Refusing a count of 0 here leaves 0 free to mean "this is a step".
  if (value < 1 || value != std::floor(value) || value > static_cast<double>(kMaxTableRows))
    throw BadInput(option + ": '" + text + "' is not a count of values; give a whole number from 1, e.g. 10pts");
  return static_cast<long>(value);
}

// A step as a difference: the unit's scale without its offset, the start's unit when bare.
double stepOf(const std::string& option, const std::string& text, const std::string& startText, Quantity quantity,
              double molarMass) {
  double value = 0, start = 0;
  std::string unit, startUnit;
  splitNumberAndUnit(option, text, &value, &unit);
  splitNumberAndUnit(option, startText, &start, &startUnit);
  const std::string unitText = unit.empty() ? startUnit : unit;
  if (unitText.empty()) return value;
  const Unit* u = findUnit(unitText, quantity.dimension);
  if (!u) {
    parseQuantity(option, text, quantity, molarMass);  // names the unit that is wrong
    throw BadInput(option + ": '" + text + "' is not a step");
  }
  // In "32F:212F:18" the step is 18 * 5/9 = 10 K; toSi would add the Fahrenheit offset as well.
  return changeBasis(quantity.dimension, value * u->scale, u->basis, quantity.basis, molarMass);
}

}  // namespace

std::vector<double> tableValues(const std::string& option, const std::string& text, Quantity quantity,
                                double molarMass) {
  const std::vector<std::string> parts = splitColons(text);
  if (parts.size() == 1) return parseQuantities(option, text, quantity, molarMass);
  if (parts.size() != 3)
    throw BadInput(option + ": '" + text + "' is not a range; write start:stop:step or start:stop:Npts (e.g. " +
                   "200:400:5 or 1bar:100bar:10pts)");
  const double start = parseQuantity(option, parts[0], quantity, molarMass);
  const double stop = parseQuantity(option, parts[1], quantity, molarMass);
  std::vector<double> values;
  if (const long count = countOf(option, parts[2])) {
    // The loop below divides by count - 1, which would be 0 here.
    if (count == 1) return {start};
    for (long i = 0; i < count; ++i) values.push_back(start + (stop - start) * static_cast<double>(i) / (count - 1));
    return values;
  }
  const double step = stepOf(option, parts[2], parts[0], quantity, molarMass);
  // Equal start and stop pass with a step of either sign and give one value.
  if (step == 0 || (stop - start) * step < 0)
    throw BadInput(option + ": the step '" + parts[2] + "' of '" + text + "' does not lead from " + parts[0] + " to " +
                   parts[1] + "; give a step of the sign of stop - start, or a count such as 10pts");
  const double steps = (stop - start) / step;
  if (steps > static_cast<double>(kMaxTableRows))
    throw BadInput(option + ": '" + text + "' makes more than " + std::to_string(kMaxTableRows) + " values");
  // The stop is reached when it lies on the grid within rounding.
  const long last = static_cast<long>(std::floor(steps + 1e-9));
  // Each value is worked out from start, not from the one before, so rounding does not pile up.
  // "200:410:50" has 4.2 steps, floored to 4, and ends at 400.
  for (long i = 0; i <= last; ++i) values.push_back(start + step * static_cast<double>(i));
  return values;
}

}  // namespace kovax::cli
