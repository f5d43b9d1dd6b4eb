/*
 * Reads numbers with units into SI and picks the units for output, all from the one table kUnits.
 * parseQuantity ties the steps together: splitNumber parts the number from the unit text, findUnit
 * looks that text up by its canonical spelling, toSi applies scale and offset, and changeBasis
 * then moves the value between per kmol and per kg. Bad input is thrown as BadInput; hasUnitOf
 * catches it and answers false instead. Units are handed out as pointers and references into the
 * constant table, so callers neither copy nor free them.
 */
#include "cli/Units.h"

#include <cctype>
#include <cmath>
#include <cstdlib>

#include "cli/CliError.h"
#include "cli/StreamInput.h"

namespace kovax::cli {

namespace {

using D = Dimension;
using B = Basis;

constexpr double kPsi = 6894.757293168361;   // Pa per lbf/in2
// Serves Btu/lbmol to J/kmol too, since lbmol to kmol has the same ratio as lb to kg.
constexpr double kBtuPerLb = 2326.0;         // J/kg per Btu/lb (international table)
// This is 2326 * 9/5: the same energy per mass, over a degree of 5/9 K.
constexpr double kBtuPerLbRankine = 4186.8;  // J/(kg K) per Btu/(lb R)
// Offsets in the table are in K, so Fahrenheit's 459.67 is scaled by this as well: 32 F is (32 +
// 459.67) * 5/9 = 273.15 K.
constexpr double kRankine = 5.0 / 9.0;       // K per R or F

// The first unit of each dimension and basis is its SI unit.
const Unit kUnits[] = {
    {"K", D::Temperature, B::None, 1, 0},
    {"degC", D::Temperature, B::None, 1, 273.15},
    {"C", D::Temperature, B::None, 1, 273.15},
    {"degF", D::Temperature, B::None, kRankine, 459.67 * kRankine},
    {"F", D::Temperature, B::None, kRankine, 459.67 * kRankine},
    {"R", D::Temperature, B::None, kRankine, 0},
    {"degR", D::Temperature, B::None, kRankine, 0},

    {"Pa", D::Pressure, B::None, 1, 0},
    {"kPa", D::Pressure, B::None, 1e3, 0},
    {"MPa", D::Pressure, B::None, 1e6, 0},
    {"bar", D::Pressure, B::None, 1e5, 0},
    {"bara", D::Pressure, B::None, 1e5, 0},
    {"mbar", D::Pressure, B::None, 1e2, 0},
    {"atm", D::Pressure, B::None, 101325, 0},
    {"psia", D::Pressure, B::None, kPsi, 0},
    {"psi", D::Pressure, B::None, kPsi, 0},

    {"J/kmol", D::Energy, B::Molar, 1, 0},
    {"kJ/kmol", D::Energy, B::Molar, 1e3, 0},
    {"MJ/kmol", D::Energy, B::Molar, 1e6, 0},
    {"J/mol", D::Energy, B::Molar, 1e3, 0},
    {"kJ/mol", D::Energy, B::Molar, 1e6, 0},
    {"Btu/lbmol", D::Energy, B::Molar, kBtuPerLb, 0},
    {"J/kg", D::Energy, B::Mass, 1, 0},
    {"kJ/kg", D::Energy, B::Mass, 1e3, 0},
    {"MJ/kg", D::Energy, B::Mass, 1e6, 0},
    {"J/g", D::Energy, B::Mass, 1e3, 0},
    {"Btu/lb", D::Energy, B::Mass, kBtuPerLb, 0},

    {"J/(kmol K)", D::Entropy, B::Molar, 1, 0},
    {"kJ/(kmol K)", D::Entropy, B::Molar, 1e3, 0},
    {"J/(mol K)", D::Entropy, B::Molar, 1e3, 0},
    {"kJ/(mol K)", D::Entropy, B::Molar, 1e6, 0},
    {"Btu/(lbmol R)", D::Entropy, B::Molar, kBtuPerLbRankine, 0},
    {"J/(kg K)", D::Entropy, B::Mass, 1, 0},
    {"kJ/(kg K)", D::Entropy, B::Mass, 1e3, 0},
    {"J/(g K)", D::Entropy, B::Mass, 1e3, 0},
    {"Btu/(lb R)", D::Entropy, B::Mass, kBtuPerLbRankine, 0},

    {"m3/kmol", D::Volume, B::Molar, 1, 0},
    {"L/mol", D::Volume, B::Molar, 1, 0},
    {"cm3/mol", D::Volume, B::Molar, 1e-3, 0},
    {"m3/kg", D::Volume, B::Mass, 1, 0},
    {"cm3/g", D::Volume, B::Mass, 1e-3, 0},

    {"kg/m3", D::Density, B::None, 1, 0},
    {"g/cm3", D::Density, B::None, 1e3, 0},
    {"lb/ft3", D::Density, B::None, 16.018463373960138, 0},

    {"m/s", D::Speed, B::None, 1, 0},
    {"ft/s", D::Speed, B::None, 0.3048, 0},

    {"kmol/s", D::MolarFlow, B::Molar, 1, 0},
    {"kmol/min", D::MolarFlow, B::Molar, 1.0 / 60, 0},
    {"kmol/h", D::MolarFlow, B::Molar, 1.0 / 3600, 0},
    {"mol/s", D::MolarFlow, B::Molar, 1e-3, 0},
    {"kg/s", D::MolarFlow, B::Mass, 1, 0},
    {"kg/h", D::MolarFlow, B::Mass, 1.0 / 3600, 0},
    {"t/h", D::MolarFlow, B::Mass, 1000.0 / 3600, 0},

    {"W", D::Power, B::None, 1, 0},
    {"kW", D::Power, B::None, 1e3, 0},
    {"MW", D::Power, B::None, 1e6, 0},
    {"W/K", D::PowerPerKelvin, B::None, 1, 0},
    {"kW/K", D::PowerPerKelvin, B::None, 1e3, 0},

    {"", D::Fraction, B::None, 1, 0},
    {"%", D::Fraction, B::None, 0.01, 0},
    {"", D::Dimensionless, B::None, 1, 0},
};

// Words for parseQuantity's message. The default serves Dimensionless, and would also take a new
// dimension that has no case of its own.
const char* dimensionName(Dimension d) {
  switch (d) {
    case D::Temperature: return "temperature";
    case D::Pressure: return "pressure";
    case D::Energy: return "enthalpy";
    case D::Entropy: return "entropy";
    case D::Volume: return "volume";
    case D::Density: return "density";
    case D::Speed: return "speed";
    case D::MolarFlow: return "flow";
    case D::Power: return "heat duty";
    case D::PowerPerKelvin: return "entropy flow";
    case D::Fraction: return "fraction";
    default: return "number without unit";
  }
}

// One spelling for a unit: lower case, no degree sign or brackets, and a product in the
// denominator written as further divisions ("kJ/(kg K)" is "kj/kg/k").
std::string canonical(const std::string& text) {
  // findUnit puts both the text and the table's names through this, so two units of one dimension
  // must differ in more than case, brackets or blanks; otherwise the earlier entry wins.
  std::string out;
  bool divided = false;
  bool pendingSeparator = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // In UTF-8 the degree sign is the two bytes C2 B0; with both skipped, a degree sign followed
    // by C matches "C".
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xB0) {
      ++i;  // the degree sign
      continue;
    }
    if (c == '(' || c == ')') continue;
    // The separator is only remembered here, because what it becomes depends on the next
    // character. One at the very start is dropped.
    if (c == ' ' || c == '*' || c == '.' || c == '\t') {
      pendingSeparator = !out.empty();
      continue;
    }
    // In "kJ/(kg K)" the slash sets divided, the blank after kg is held, and K then adds "/k".
    // Before the first slash a separator simply vanishes.
    if (pendingSeparator && divided && c != '/') out += '/';
    pendingSeparator = false;
    if (c == '/') divided = true;
    out += static_cast<char>(std::tolower(c));
  }
  return out;
}

// These have the amount in the denominator, so they convert the opposite way to a flow, which is
// itself an amount per time.
bool isPerAmount(Dimension d) { return d == D::Energy || d == D::Entropy || d == D::Volume; }

std::string trimmed(const std::string& s) {
  const auto a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// The number and the unit text after it.
void splitNumber(const std::string& option, const std::string& text, double* value, std::string* unit) {
  const std::string t = trimmed(text);
  const char* begin = t.c_str();
  char* end = nullptr;
  *value = std::strtod(begin, &end);
  // end == begin means strtod read no number. It does accept "inf" and "nan" and gives infinity
  // for 1e999, so isfinite has to refuse those.
  if (t.empty() || end == begin || !std::isfinite(*value))
    throw BadInput(option + ": '" + text + "' is not a finite number");
  *unit = trimmed(std::string(end));
}

}  // namespace

// The molar mass is used unchecked; parseQuantity tests it before calling.
double changeBasis(Dimension d, double si, Basis from, Basis to, double molarMass) {
  if (from == to || from == B::None || to == B::None) return si;
  const bool toMolar = to == B::Molar;
  // At 18 kg/kmol, 100 J/kg becomes 1800 J/kmol, while by the line below 36 kg/s becomes 2 kmol/s.
  if (isPerAmount(d)) return toMolar ? si * molarMass : si / molarMass;
  return toMolar ? si / molarMass : si * molarMass;
}

// For absolute values only: a temperature difference takes the scale without the offset, as in
// stepOf.
double toSi(const Unit& unit, double value) { return value * unit.scale + unit.offset; }
double fromSi(const Unit& unit, double si) { return (si - unit.offset) / unit.scale; }

const Unit* findUnit(const std::string& text, Dimension dimension) {
  const std::string wanted = canonical(text);
  // The dimension must match as well, since the empty name belongs to both Fraction and
  // Dimensionless.
  for (const Unit& u : kUnits)
    if (u.dimension == dimension && canonical(u.name) == wanted) return &u;
  return nullptr;
}

const Unit& siUnit(Dimension dimension, Basis basis) {
  // Relies on the order of kUnits: the first match is the SI unit only while that stands first in
  // its group. Energy with Basis::None matches nothing and ends in the logic_error, a caller's
  // mistake rather than a user's.
  for (const Unit& u : kUnits)
    if (u.dimension == dimension && (u.basis == basis || u.basis == B::None)) return u;
  throw std::logic_error("no SI unit for this dimension and basis");
}

std::string unitNames(Dimension dimension) {
  std::string names;
  // Empty names are left out, so Dimensionless yields "" and parseQuantity then words its message
  // as "a number without unit".
  for (const Unit& u : kUnits)
    if (u.dimension == dimension && *u.name) names += (names.empty() ? "" : ", ") + std::string(u.name);
  return names;
}

void splitNumberAndUnit(const std::string& option, const std::string& text, double* value, std::string* unit) {
  splitNumber(option, text, value, unit);
}

bool hasUnitOf(const std::string& text, Dimension dimension) {
  double value = 0;
  std::string unit;
  try {
    // The option is left blank because the message is never shown.
    splitNumber("", text, &value, &unit);
  } catch (const BadInput&) {
    return false;
  }
  // Without the empty test, a bare number would match the nameless Fraction entry and count as
  // having a unit.
  return !unit.empty() && findUnit(unit, dimension) != nullptr;
}

double parseQuantity(const std::string& option, const std::string& text, Quantity quantity, double molarMass) {
  double value = 0;
  std::string unitText;
  splitNumber(option, text, &value, &unitText);
  const Unit& bare = siUnit(quantity.dimension, quantity.basis);
  // The unit in bare has scale 1 and offset 0, so nothing is left to convert: "300" for a
  // temperature is 300 K.
  if (unitText.empty()) return value;
  const Unit* unit = findUnit(unitText, quantity.dimension);
  if (!unit) {
    const std::string bareText = *bare.name ? std::string("a bare number is in ") + bare.name : "a bare number";
    const std::string allowed = unitNames(quantity.dimension);
    throw BadInput(option + ": '" + unitText + "' in '" + text + "' is not a " + dimensionName(quantity.dimension) +
                   " unit; use " + (allowed.empty() ? std::string("a number without unit") : "one of " + allowed) +
                   " (" + bareText + ")");
  }
  // Scale first, basis second, as the scale leads to SI in the unit's own basis: "-120kJ/kg" is
  // -120000 J/kg, and at 18 kg/kmol -2160000 J/kmol if the quantity is molar.
  const double si = toSi(*unit, value);
  // The molar mass matters only when a mass basis meets a molar one, so temperatures and pressures
  // can be read while it is unknown.
  if (unit->basis != quantity.basis && unit->basis != B::None && quantity.basis != B::None &&
      !(molarMass > 0 && std::isfinite(molarMass)))
    throw BadInput(option + ": '" + text + "' needs the stream's molar mass, which is not known here");
  return changeBasis(quantity.dimension, si, unit->basis, quantity.basis, molarMass);
}

std::vector<double> parseQuantities(const std::string& option, const std::string& text, Quantity quantity,
                                    double molarMass) {
  std::vector<double> values;
  // Each item stands alone: in "25C,300" the second is 300 K, as the unit of the first does not
  // carry over.
  for (const auto& item : splitList(text)) values.push_back(parseQuantity(option, item, quantity, molarMass));
  return values;
}

UnitSystem parseUnitSystem(const std::string& text) {
  // Matched exactly, so "SI" is refused.
  if (text == "si") return UnitSystem::Si;
  if (text == "engineering") return UnitSystem::Engineering;
  throw BadInput("--units: '" + text + "' is not a unit system; use si or engineering");
}

const Unit& OutputUnits::of(Dimension dimension) const {
  // Kinds without a case here, density among them, fall through to their SI unit. The findUnit
  // results are dereferenced at once, so these spellings must stay in kUnits.
  if (system == UnitSystem::Engineering) {
    switch (dimension) {
      case D::Temperature: return *findUnit("degC", dimension);
      case D::Pressure: return *findUnit("bar", dimension);
      // A basis other than Mass is shown per kmol.
      case D::Energy: return *findUnit(basis == B::Mass ? "kJ/kg" : "kJ/kmol", dimension);
      case D::Entropy: return *findUnit(basis == B::Mass ? "kJ/(kg K)" : "kJ/(kmol K)", dimension);
      case D::MolarFlow: return *findUnit("kmol/h", dimension);
      default: break;
    }
  }
  // Flows are shown as amounts per time whatever the basis of the values per amount.
  return siUnit(dimension, dimension == D::MolarFlow ? B::Molar : basis);
}

}  // namespace kovax::cli
