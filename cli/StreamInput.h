// The stream a command works on: components of the host's catalogue and their flows.
#pragma once

#include <string>
#include <vector>

namespace kovax::cli {

struct StreamInput {
  std::vector<std::string> components;  // as the user named them
  std::vector<std::string> cas;         // the catalogue's CAS texts
  std::vector<double> flows;            // kmol/s, host order
  std::vector<double> molecularWeights;
  double totalFlow() const;
  std::vector<double> fractions() const;
  double molecularWeight() const;  // of the mixture, kg/kmol
};

// Splits "a,b,c" into its items, blanks trimmed.
std::vector<std::string> splitList(const std::string& text);
// A number, or BadInput naming the option and the text.
double parseNumber(const std::string& option, const std::string& text);
std::vector<double> parseNumbers(const std::string& option, const std::string& text);

// Resolves names or CAS numbers (with or without hyphens) against the host's catalogue and
// checks the flows: as many as components, finite, none negative, not all zero.
StreamInput makeStreamInput(const std::vector<std::string>& components, const std::vector<double>& flows);
// Loads the stream into the simulated host as its current component list.
void loadIntoHost(const StreamInput& stream);

}  // namespace kovax::cli
