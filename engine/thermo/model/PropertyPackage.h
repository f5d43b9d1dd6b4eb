// The property packages: which cubic equation of state and which interaction table.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace zivare::thermo {

enum class EosKind { PR78, SRK };

// A named property package: which cubic and which binary interaction table.
class PropertyPackage {
 public:
  static const PropertyPackage* find(const std::string& name);  // "PR", "SRK"; nullptr otherwise
  static std::vector<std::string> names();                      // the known names, for messages
  const std::string& name() const { return name_; }
  EosKind kind() const { return kind_; }
  double kij(long casA, long casB) const;  // symmetric, 0 where the table has none

 private:
  PropertyPackage(std::string name, EosKind kind, const char* kijCsv);
  std::string name_;
  EosKind kind_;
  std::vector<std::array<long, 2>> pairs_;
  std::vector<double> values_;
};

}  // namespace zivare::thermo
