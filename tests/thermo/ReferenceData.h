// The thermodynamic reference tables (embedded) and what the tests build from them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/thermo/model/Csv.h"
#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo::test {

const CsvTable& purePropertiesTable();
const CsvTable& pureVapourPressureTable();
const CsvTable& mixturePropertiesTable();
const CsvTable& mixtureLnPhiTable();

// "PR78"/"SRK" of the tables to the engine's package.
const PropertyPackage& packageOfEos(const std::string& eos);
Root rootOfName(const std::string& root);  // "vapour", "liquid"
int phaseOfRoot(const std::string& root);  // 0 or 1

// A mixture of the reference data as the engine's components and the feed.
struct ReferenceComponents {
  std::vector<const Component*> components;
  std::vector<double> z;
};
const ReferenceComponents& referenceComponents(const std::string& id);  // ng10, sour7, ...
Mixture pureMixture(const std::string& eos, long casInt);

// Worst relative error per property. Values below 0.01 in magnitude count as 0.01, so
// a relative bound of 1e-8 is 1e-10 absolute near zero.
class ErrorLedger {
 public:
  // True when within tolerance; the worst case of each property is kept with its label.
  bool check(const std::string& property, double computed, double reference, const std::string& label,
             double tolerance = 1e-8);
  double worst(const std::string& property) const;
  std::string report(const std::string& title) const;

 private:
  struct Worst {
    double error = 0;
    std::string label;
    int count = 0;
  };
  std::map<std::string, Worst> worst_;
};

double relativeError(double computed, double reference);

}  // namespace zivare::thermo::test
