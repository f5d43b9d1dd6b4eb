// Component constants and the database the engine ships (its own copy of the data file).
#pragma once

#include <array>
#include <string>
#include <vector>

namespace zivare::thermo {

struct Component {
  long casInt = 0;  // CAS digits as an integer: the database key
  std::string cas;  // with hyphens
  std::string name;
  std::string formula;
  double mw = 0;          // g/mol
  double tc = 0, pc = 0;  // K, Pa
  double omega = 0;
  std::array<double, 5> cp{};     // ideal-gas Cp/R = a0 + a1 T + ... + a4 T^4
  double cpTmin = 0, cpTmax = 0;  // K: the range the Cp polynomial was fitted over
  // K: the temperatures the model answers for this component (Domain.cpp derives them from
  // the fit's range when the database is read).
  double domainTmin = 0, domainTmax = 0;
};

// The component constants the engine ships (its own copy of the data file).
class ComponentDatabase {
 public:
  static const ComponentDatabase& instance();
  const Component* find(long casInt) const;  // nullptr when absent
  const std::vector<Component>& components() const { return components_; }

 private:
  ComponentDatabase();
  std::vector<Component> components_;
};

}  // namespace zivare::thermo
