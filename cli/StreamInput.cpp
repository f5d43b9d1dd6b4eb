/*
 * Builds a checked stream from the user's component texts and flows, and hands it to the simulated
 * host. Text goes through splitList and parseNumbers, then makeStreamInput looks up each component
 * in the host's catalogue and fills the parallel vectors, where one index means the same component
 * throughout. A stream made this way has a positive total flow, which the fractions and the
 * mixture's molecular weight depend on. Wrong input ends in BadInput naming the option.
 */
#include "cli/StreamInput.h"

#include <cmath>
#include <cstdlib>

#include "cli/CliError.h"
#include "cli/ComponentAliases.h"
#include "cli/Suggestion.h"
#include "hostsim/HostControl.h"

namespace kovax::cli {

namespace {

std::string trim(const std::string& s) {
  auto a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  auto b = s.find_last_not_of(" \t");
  return s.substr(a, b - a + 1);
}

// The catalogue index of a name, a CAS text, CAS digits without hyphens, or an alias.
int findComponent(const std::string& item) {
  int index = HostSim_FindCatalogue(item.c_str());
  if (index >= 0) return index;
  const std::string aliased = nameOfAlias(item);
  // An alias counts only if its target is in the catalogue; otherwise the comparison of digits
  // below still gets its turn.
  if (!aliased.empty() && (index = HostSim_FindCatalogue(aliased.c_str())) >= 0) return index;
  std::string digits;
  for (char c : item)
    if (c != '-') digits += c;
  for (int i = 0; i < HostSim_CatalogueSize(); ++i) {
    std::string cas;
    for (const char* c = HostSim_CatalogueCas(i); *c; ++c)
      if (*c != '-') cas += *c;
    // Hyphens are dropped on both sides, so "74828" finds "74-82-8". The test for empty digits
    // keeps "" or "-" from matching an entry without a CAS text.
    if (!digits.empty() && cas == digits) return i;
  }
  return -1;
}

}  // namespace

double StreamInput::totalFlow() const {
  double f = 0;
  for (double v : flows) f += v;
  return f;
}

std::vector<double> StreamInput::fractions() const {
  std::vector<double> z(flows.size());
  double f = totalFlow();
  // The division needs a total above zero; makeStreamInput refuses a stream without one.
  for (std::size_t i = 0; i < flows.size(); ++i) z[i] = flows[i] / f;
  return z;
}

double StreamInput::molecularWeight() const {
  double mw = 0;
  auto z = fractions();
  // Mole fractions weight the sum: flows 1 and 3 with weights 16 and 44 give 0.25 x 16 + 0.75 x 44
  // = 37.
  for (std::size_t i = 0; i < z.size(); ++i) mw += z[i] * molecularWeights[i];
  return mw;
}

std::vector<std::string> splitList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  // The comparison includes the end of the text, so "a,b," yields a third, empty item and ""
  // yields one empty item. Empty items are kept for the callers to refuse.
  while (start <= text.size()) {
    std::size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    items.push_back(trim(text.substr(start, comma - start)));
    start = comma + 1;
  }
  return items;
}

double parseNumber(const std::string& option, const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  double value = std::strtod(begin, &end);
  // The whole text must be used up: "12abc" stops at the a and is refused, as are "nan" and
  // "1e999", which overflows to infinity.
  if (text.empty() || end == begin || *end != '\0' || !std::isfinite(value))
    throw BadInput(option + ": '" + text + "' is not a finite number");
  return value;
}

std::vector<double> parseNumbers(const std::string& option, const std::string& text) {
  std::vector<double> values;
  for (const auto& item : splitList(text)) values.push_back(parseNumber(option, item));
  return values;
}

StreamInput makeStreamInput(const std::vector<std::string>& components, const std::vector<double>& flows) {
  if (components.empty()) throw BadInput("--components: give at least one component (name or CAS number)");
  if (flows.size() != components.size())
    throw BadInput("--flows: " + std::to_string(flows.size()) + " values for " + std::to_string(components.size()) +
                   " components; give one flow per component");
  StreamInput s;
  for (std::size_t i = 0; i < components.size(); ++i) {
    int index = findComponent(components[i]);
    if (index < 0) {
      // The list of names is built only on failure, to find a suggestion.
      std::vector<std::string> catalogue;
      for (int c = 0; c < HostSim_CatalogueSize(); ++c) catalogue.push_back(HostSim_CatalogueName(c));
      const std::string near = nearestName(components[i], catalogue);
      throw BadInput("--components: unknown component '" + components[i] + "'; " +
                     (near.empty() ? "use a name or CAS number of the host's catalogue (see 'kovax check --list')"
                                   : "did you mean '" + near + "'?"));
    }
    // The host keeps one slot per component: a second mention of one would share it.
    for (std::size_t j = 0; j < s.components.size(); ++j)
      if (s.components[j] == HostSim_CatalogueName(index))
        throw BadInput("--components: '" + components[i] + "' is given twice" +
                       (components[i] == components[j] ? "" : " (as '" + components[j] + "' before)") +
                       "; give each component once");
    if (flows[i] < 0 || !std::isfinite(flows[i]))
      throw BadInput("--flows: flow of " + components[i] + " is " + std::to_string(flows[i]) +
                     "; flows must be finite and not negative");
    // The catalogue's own name is stored, not the user's text, so the check above recognises a
    // component given once by name and once by CAS number.
    s.components.push_back(HostSim_CatalogueName(index));
    s.cas.push_back(HostSim_CatalogueCas(index));
    s.molecularWeights.push_back(HostSim_CatalogueMolecularWeight(index));
    s.flows.push_back(flows[i]);
  }
  // No flow is negative by now, so a zero total means that each one is zero.
  if (s.totalFlow() <= 0) throw BadInput("--flows: all flows are zero; give at least one positive flow");
  return s;
}

void loadIntoHost(const StreamInput& stream) {
  std::vector<const char*> texts;
  // These pointers borrow the strings in stream.cas, which must outlive the call below.
  for (const auto& c : stream.cas) texts.push_back(c.c_str());
  HostSim_Reset();
  HostSim_SetComponents(static_cast<int32_t>(texts.size()), texts.data());
}

}  // namespace kovax::cli
