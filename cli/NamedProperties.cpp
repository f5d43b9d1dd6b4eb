/*
 * Holds the table that ties each property name to its host code, scaling and dimension, and
 * answers questions from it. findNamedProperties turns the user's list into pointers to table
 * rows, and printNamedPropertyList shows the rows with their units. hostUnitOfCode stands apart
 * from the table: it goes by code and gives the unit before any scaling.
 */
#include "cli/NamedProperties.h"

#include <cctype>
#include <cstdio>

#include "cli/CliError.h"
#include "cli/StreamInput.h"

namespace kovax::cli {

namespace {

using D = Dimension;
using B = Basis;

// The cast matters because tolower is undefined for negative values, which a plain char can hold
// for non-ASCII bytes.
std::string lowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

// Built once on first use and never changed, so pointers to its rows stay valid while the program
// runs. The number after the basis is the factor to SI per kmol: a Cp of 29.1 J/(mol K) times 1000
// is 29100 J/(kmol K). V and rho share code 6, and the last flag makes rho the inverse of it.
const std::vector<NamedProperty>& namedProperties() {
  // The host's codes 3 to 6 arrive per kmol; its code 11 arrives unscaled, per mol, and is
  // answered for one component only, as is the vapour pressure (code 2).
  static const std::vector<NamedProperty> properties = {
      {"H", 3, D::Energy, B::Molar, 1, false, false, "enthalpy"},
      {"S", 5, D::Entropy, B::Molar, 1, false, false, "entropy"},
      {"G", 4, D::Energy, B::Molar, 1, false, false, "Gibbs energy"},
      {"V", 6, D::Volume, B::Molar, 1, false, false, "volume"},
      {"Z", 7, D::Dimensionless, B::None, 1, false, false, "compressibility factor"},
      {"Cp", 11, D::Entropy, B::Molar, 1000, false, false, "isobaric heat capacity (one component only)"},
      {"rho", 6, D::Density, B::None, 1, false, true, "density: molar mass / V"},
      {"w", 8, D::Speed, B::None, 1, false, false, "speed of sound"},
      {"lnphi", 9, D::Dimensionless, B::None, 1, true, false, "ln fugacity coefficient, per component"},
      {"phi", 1, D::Dimensionless, B::None, 1, true, false, "fugacity coefficient, per component"},
      {"f", 22, D::Pressure, B::None, 1, true, false, "fugacity, per component"},
      {"Psat", 2, D::Pressure, B::None, 1, false, false,
       "vapour pressure of the equation of state (one component only)"},
  };
  return properties;
}

// Keeps the order of the list and any repeats, so "h,H" gives the same row twice. One unknown name
// fails the whole list.
std::vector<const NamedProperty*> findNamedProperties(const std::string& list) {
  std::vector<const NamedProperty*> found;
  for (const std::string& item : splitList(list)) {
    const NamedProperty* match = nullptr;
    // The names differ even in lower case, so at most one row matches; a new row must keep it that
    // way.
    for (const NamedProperty& p : namedProperties())
      if (lowerCase(p.name) == lowerCase(item)) match = &p;
    if (!match) {
      std::string names;
      for (const NamedProperty& p : namedProperties()) names += (names.empty() ? "" : ",") + std::string(p.name);
      throw BadInput("--property: unknown property '" + item + "'; use one or more of " + names +
                     " (see 'kovax props --list')");
    }
    found.push_back(match);
  }
  return found;
}

// Codes 37, 38 and 39 have a unit here though no named property uses them.
const char* hostUnitOfCode(int32_t code) {
  switch (code) {
    case 1:
    case 7:
    case 9: return "-";
    case 2:
    case 22: return "Pa";
    case 3:
    case 4:
    case 37:
    case 38: return "J/kmol";
    case 5:
    case 39: return "J/(kmol K)";
    case 6: return "m3/kmol";
    case 8: return "m/s";
    case 11: return "J/(mol K)";  // passed on unscaled: per mol, not per kmol
    default: return "";
  }
}

void printNamedPropertyList(std::ostream& out) {
  char line[256];
  std::snprintf(line, sizeof line, "  %-6s %5s  %-16s %-16s %-16s %s\n", "name", "code", "si, molar", "si, mass",
                "engineering", "meaning");
  out << line;
  const OutputUnits si{UnitSystem::Si, Basis::Molar}, siMass{UnitSystem::Si, Basis::Mass},
      engineering{UnitSystem::Engineering, Basis::Mass};
  for (const NamedProperty& p : namedProperties()) {
    // A pure number has an empty unit name, shown as "-" so that the column is not left blank.
    auto shown = [&](const OutputUnits& u) {
      const std::string name = u.of(p.dimension).name;
      return name.empty() ? std::string("-") : name;
    };
    // snprintf cuts a row longer than the buffer instead of overrunning it, so a very long meaning
    // would lose its end and the line break.
    std::snprintf(line, sizeof line, "  %-6s %5d  %-16s %-16s %-16s %s\n", p.name, p.code, shown(si).c_str(),
                  shown(siMass).c_str(), shown(engineering).c_str(), p.meaning);
    out << line;
  }
}

}  // namespace kovax::cli
