// The properties `kovax props --property` knows by name, each mapped to the host's
// property code, with the unit it is shown in.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/Units.h"

namespace kovax::cli {

struct NamedProperty {
  const char* name;
  int32_t code;          // the host's property code the request is made with
  Dimension dimension;   // of the value shown
  Basis hostBasis;       // Basis::Molar where the value is extensive (per kmol from the host)
  double hostToSi;       // SI value per kmol (or intensive) = host value * hostToSi
  bool perComponent;     // one value per component
  bool fromMolarVolume;  // rho: the molar mass over the host's molar volume
  const char* meaning;
};

const std::vector<NamedProperty>& namedProperties();
// The properties of a comma list of names (case aside); BadInput names an unknown one and
// the names there are.
std::vector<const NamedProperty*> findNamedProperties(const std::string& list);
// The unit of a host property code's value as the plug-in returns it ("-" for a pure
// number), or "" for a code the command does not know; its derivative is that per K.
const char* hostUnitOfCode(int32_t code);
// What --list shows: name, code, units and meaning.
void printNamedPropertyList(std::ostream& out);

}  // namespace kovax::cli
