/*
 * Asks the plug-in for a named property and turns the host's numbers into the units to be shown.
 * runNamedProperty converts in a fixed order: host scaling, density if asked for, basis, then
 * unit. The printing and JSON functions take its outcome as already converted, so they must be
 * given the same units it was run with.
 */
#include "cli/NamedPropertyRun.h"

#include <cstdio>

namespace kovax::cli {

// The request is taken by value, so setting the code leaves the caller's copy alone and one
// request can serve several properties.
NamedPropertyOutcome runNamedProperty(PluginSession& plugin, const StreamInput& stream, PropertyRequest request,
                                      const NamedProperty& property, const OutputUnits& units) {
  request.code = property.code;
  const PropertyOutcome host = runTavbre(plugin, stream, request);
  NamedPropertyOutcome out;
  // Both are pointers, not copies: the property and the unit must outlive the outcome.
  out.property = &property;
  out.unit = &units.of(property.dimension);
  out.status = host.status;
  const double molarMass = stream.molecularWeight();
  for (std::size_t i = 0; i < host.values.size(); ++i) {
    double value = host.values[i] * property.hostToSi, derivative = host.derivatives[i] * property.hostToSi;
    if (property.fromMolarVolume) {
      // rho = M / V, d rho/dT = -M / V^2 dV/dT.
      derivative = -molarMass / (value * value) * derivative;
      value = molarMass / value;
    }
    // The molar mass does not depend on temperature, so value and derivative change basis in the
    // same way.
    value = changeBasis(property.dimension, value, property.hostBasis, units.basis, molarMass);
    derivative = changeBasis(property.dimension, derivative, property.hostBasis, units.basis, molarMass);
    out.values.push_back(fromSi(*out.unit, value));
    // A derivative per K has no offset: only the unit's scale applies.
    out.derivatives.push_back(derivative / out.unit->scale);
  }
  return out;
}

void printNamedProperty(std::ostream& out, const StreamInput& stream, const PropertyRequest& r,
                        const NamedPropertyOutcome& o, const OutputUnits& units) {
  const Unit& t = units.of(Dimension::Temperature);
  const Unit& p = units.of(Dimension::Pressure);
  // The leading space is added only when there is a unit, so a pure number's name is followed
  // directly by its code.
  const std::string unit = *o.unit->name ? std::string(" ") + o.unit->name : std::string();
  char line[256];
  std::snprintf(line, sizeof line, "%s%s (code %d), phase %d, mode %d at T = %.6g %s, P = %.6g %s: status %d\n",
                o.property->name, unit.c_str(), o.property->code, r.phase, r.mode, fromSi(t, r.temperature), t.name,
                fromSi(p, r.pressure), p.name, o.status);
  out << line;
  printValueRows(out, stream, r.mode, o.values, o.derivatives);
}

// Temperature and pressure are written as the request holds them, without the unit conversion that
// the printed table applies.
nlohmann::json namedPropertiesJson(const StreamInput& stream, const PropertyRequest& r,
                                   const std::vector<NamedPropertyOutcome>& outcomes, const OutputUnits& units) {
  nlohmann::json j;
  j["components"] = stream.components;
  j["zFeed"] = stream.fractions();
  j["package"] = r.package;
  j["mode"] = r.mode;
  j["phase"] = r.phase;
  j["temperature"] = r.temperature;
  j["pressure"] = r.pressure;
  j["basis"] = units.basis == Basis::Mass ? "mass" : "molar";
  nlohmann::json list = nlohmann::json::array();
  for (const auto& o : outcomes) {
    nlohmann::json one;
    one["property"] = o.property->name;
    one["code"] = o.property->code;
    one["unit"] = o.unit->name;
    one["status"] = o.status;
    // Mode 1 gives values, 2 derivatives and 3 both; a field that was not asked for is left out
    // rather than written as null.
    if (r.mode == 1 || r.mode == 3) one["value"] = o.values;
    if (r.mode == 2 || r.mode == 3) one["derivative"] = o.derivatives;
    list.push_back(one);
  }
  j["properties"] = list;
  return j;
}

}  // namespace kovax::cli
