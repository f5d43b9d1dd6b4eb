/*
 * Answers property queries straight from the engine's thermodynamic model, giving tests a figure
 * to hold against the plug-in's. The constructor resolves a package name and CAS numbers into one
 * mixture, and a name or number that is not found throws there, before any query. Each query then
 * goes to that mixture unchanged, so scaling to host units is left to the caller.
 */
#include "tests/properties/EngineValues.h"

#include <stdexcept>

namespace kovax::test {
namespace {

using namespace zivare::thermo;

const PropertyPackage& packageNamed(const std::string& name) {
  const PropertyPackage* p = PropertyPackage::find(name);
  if (!p) throw std::runtime_error("the engine has no property package " + name);
  return *p;
}

// Keeps the order of casNumbers, so position in pure() is a zero-based index into that list.
std::vector<const Component*> componentsOf(const std::vector<long>& casNumbers) {
  std::vector<const Component*> out;
  for (long cas : casNumbers) {
    const Component* c = ComponentDatabase::instance().find(cas);
    if (!c) throw std::runtime_error("the engine's database has no component " + std::to_string(cas));
    out.push_back(c);
  }
  return out;
}

}  // namespace

EngineValues::EngineValues(const std::string& package, const std::vector<long>& casNumbers)
    : mixture_(packageNamed(package), componentsOf(casNumbers)) {}

ValueWithDerivative EngineValues::pure(int code, int phase, double T, double P, std::size_t position) const {
  return mixture_.pureProperty(code, phase, T, P, position);
}

ValueWithDerivative EngineValues::mixture(int code, int phase, double T, double P, const std::vector<double>& x) const {
  return mixture_.mixtureProperty(code, phase, T, P, x.data());
}

ValueWithDerivative EngineValues::interPhase(int code, int phase, double T, double P, const std::vector<double>& x,
                                             const std::vector<double>& x2) const {
  return mixture_.interPhaseProperty(code, phase, T, P, x.data(), x2.data());
}

void EngineValues::component(int code, int phase, double T, double P, const std::vector<double>& x,
                             std::vector<double>& values, std::vector<double>& derivatives) const {
  // The model writes through bare pointers, so both vectors need one slot per component before
  // data() is taken.
  values.assign(mixture_.size(), 0.0);
  derivatives.assign(mixture_.size(), 0.0);
  mixture_.componentProperty(code, phase, T, P, x.data(), values.data(), derivatives.data());
}

}  // namespace kovax::test
