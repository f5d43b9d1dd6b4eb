// The mixtures of the thermodynamic reference data (tests/data/thermo-reference/mixtures.csv,
// embedded in the support library), read once through the engine's own CSV reader. Every
// suite takes its mixtures from here and builds what it needs from them.
#pragma once

#include <string>
#include <vector>

namespace kovax::test {

struct ReferenceMixture {
  std::vector<std::string> cas;  // with hyphens, as a host holds them
  std::vector<long> casInts;
  std::vector<double> z;  // feed mole fractions, in the same order
};

// "ng10", "sour7", "water-hc", ...; throws for a mixture the data does not have.
const ReferenceMixture& referenceMixture(const std::string& id);

}  // namespace kovax::test
