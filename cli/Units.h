// The units the command line reads and writes: one table of every unit it knows, with its
// conversion to the SI unit of its kind. Values the plug-in takes and gives are in host
// units: K, Pa, J/kmol, J/(kmol K), m3/kmol, kmol/s, W; the stream's own H and S per kg.
#pragma once

#include <string>
#include <vector>

namespace kovax::cli {

enum class Dimension {
  Temperature,     // K
  Pressure,        // Pa
  Energy,          // J/kmol or J/kg
  Entropy,         // J/(kmol K) or J/(kg K); heat capacities too
  Volume,          // m3/kmol or m3/kg
  Density,         // kg/m3
  Speed,           // m/s
  MolarFlow,       // kmol/s
  Power,           // W: a heat duty
  PowerPerKelvin,  // W/K: an entropy flow
  Fraction,        // 1
  Dimensionless,   // 1
};

// Per amount of substance (kmol) or per mass (kg); None for the intensive kinds.
enum class Basis { None, Molar, Mass };

struct Unit {
  const char* name;  // as written in output and the first spelling accepted
  Dimension dimension;
  Basis basis;
  double scale;  // SI value = value * scale + offset
  double offset;
};

double toSi(const Unit& unit, double value);
double fromSi(const Unit& unit, double si);

// The unit of that dimension spelt this way (case, blanks and brackets aside:
// "kJ/(kg K)", "kj/kg/K" and "kJ/kg K" are one unit), or nullptr.
const Unit* findUnit(const std::string& text, Dimension dimension);
// The SI unit of a dimension in a basis (Basis::None for the intensive kinds).
const Unit& siUnit(Dimension dimension, Basis basis);
// The spellings allowed for a dimension, "K, C, degC, F, R".
std::string unitNames(Dimension dimension);

// An SI value moved between the molar and the mass basis with the molar mass, kg/kmol
// (per kmol = per kg times it; a flow the other way round). Basis::None moves nothing.
double changeBasis(Dimension dimension, double si, Basis from, Basis to, double molarMass);

// What an option means: its dimension and the basis of the number the plug-in takes.
struct Quantity {
  Dimension dimension;
  Basis basis;
};

// A number with an optional unit suffix ("25C", "5 MPa", "-120kJ/kg"), converted to the
// SI unit of the quantity in its basis. A bare number is already in that unit. A value in
// the other basis is converted with the molar mass, kg/kmol; BadInput names the option,
// the text and the units allowed when the unit is unknown or of another kind.
double parseQuantity(const std::string& option, const std::string& text, Quantity quantity, double molarMass);
// The same for a comma list of numbers each with its own optional unit.
std::vector<double> parseQuantities(const std::string& option, const std::string& text, Quantity quantity,
                                    double molarMass);
// The number and the unit text after it ("" for a bare number); BadInput names the option
// when the text does not start with a finite number.
void splitNumberAndUnit(const std::string& option, const std::string& text, double* value, std::string* unit);
// Whether the number's suffix is a unit of this dimension (false for a bare number).
bool hasUnitOf(const std::string& text, Dimension dimension);

// Output units of tables: "si" keeps host units, "engineering" is degC, bar, kJ/kg,
// kJ/(kg K), kg/m3 and flows in kmol/h (per kmol where the molar basis is asked for).
enum class UnitSystem { Si, Engineering };
UnitSystem parseUnitSystem(const std::string& text);
struct OutputUnits {
  UnitSystem system = UnitSystem::Si;
  Basis basis = Basis::Molar;  // for the extensive kinds
  const Unit& of(Dimension dimension) const;
};

}  // namespace kovax::cli
