/*
 * Prints the flash outcome's arrays and slots as JSON, a text table or CSV. The JSON and CSV pass
 * the values through unconverted, while the table can turn them into engineering units per kg.
 * Four phases are addressed by one index, 0 to 3, which ties together the name table, phase,
 * phaseFraction and the JSON suffixes. When the outcome is marked updated, the stream vector is
 * read as well: its named slots lie after the component flows, so they are found at the number of
 * flows plus the slot.
 */
#include "cli/FlashHostArrays.h"

#include <cstdio>
#include <string>

#include "interfaces/HostFlashCodes.h"
#include "interfaces/HostStreamLayout.h"

namespace kovax::cli {

namespace {

// The order is fixed by the switches in phase and phaseFraction and by the suffix list in
// hostArraysJson; change them together.
const char* const kPhaseNames[4] = {"vapour", "liquid", "liquid1", "liquid2"};

// Returns a reference into the outcome, valid as long as the outcome lives. An index other than 0,
// 1 or 2 yields the second liquid.
const PhaseOutputs& phase(const FlashOutcome& f, int i) {
  switch (i) {
    case 0: return f.vapour;
    case 1: return f.liquid;
    case 2: return f.liquid1;
    default: return f.liquid2;
  }
}

// Fractions of the feed: the vapour, then the first and second liquid's shares of the rest.
double phaseFraction(const FlashOutcome& f, int i) {
  // With a vapour fraction of 0.4 and beta 0.25 the four results are 0.4, 0.6, 0.15 and 0.45.
  // Entry 1 is the whole liquid, the sum of entries 2 and 3, so adding up all four would count the
  // liquid twice.
  switch (i) {
    case 0: return f.vapourFraction;
    case 1: return 1 - f.vapourFraction;
    case 2: return (1 - f.vapourFraction) * f.beta;
    default: return (1 - f.vapourFraction) * (1 - f.beta);
  }
}

// kg/kmol of a phase's composition; 0 for a phase that is absent (no composition).
double phaseMolarMass(const StreamInput& stream, const PhaseOutputs& p) {
  double m = 0;
  // Stops at the shorter of the two lists, so an empty composition gives 0. Equal parts of 16 and
  // 44 kg/kmol give 30.
  for (std::size_t i = 0; i < p.x.size() && i < stream.molecularWeights.size(); ++i)
    m += p.x[i] * stream.molecularWeights[i];
  return m;
}

// The phase lines in engineering units: per kg, and the density instead of the molar
// volume; a phase with no composition shows dashes.
void printEngineeringPhases(std::ostream& out, const StreamInput& stream, const FlashOutcome& f) {
  // The results are dereferenced at once, so both names must stay in the unit table exactly as
  // spelled here.
  const Unit& h = *findUnit("kJ/kg", Dimension::Energy);
  const Unit& s = *findUnit("kJ/(kg K)", Dimension::Entropy);
  char line[256];
  std::snprintf(line, sizeof line, "  %-8s %12s %16s %16s %16s %16s\n", "phase", "fraction", "H kJ/kg", "S kJ/(kg K)",
                "rho kg/m3", "value 11");
  out << line;
  for (int i = 0; i < 4; ++i) {
    const PhaseOutputs& p = phase(f, i);
    const double m = phaseMolarMass(stream, p);
    // Both values are divisors below. H and S per kmol divided by kg/kmol become per kg before the
    // unit change, and the density is molar mass over molar volume: 30 kg/kmol over 0.05 m3/kmol
    // is 600 kg/m3. Fraction and value 11 need neither, so they are printed in both cases.
    if (m > 0 && p.v > 0)
      std::snprintf(line, sizeof line, "  %-8s %12.8f %16.8g %16.8g %16.8g %16.8g\n", kPhaseNames[i],
                    phaseFraction(f, i), fromSi(h, p.h / m), fromSi(s, p.s / m), m / p.v, p.q);
    else
      std::snprintf(line, sizeof line, "  %-8s %12.8f %16s %16s %16s %16.8g\n", kPhaseNames[i], phaseFraction(f, i),
                    "-", "-", "-", p.q);
    out << line;
  }
}

std::string number(double v) {
  char text[32];
  // Ten significant digits, with trailing zeros dropped: 0.25 stays 0.25 and 1234567.891234
  // becomes 1234567.891.
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

}  // namespace

nlohmann::json hostArraysJson(const StreamInput& stream, const FlashOutcome& f) {
  nlohmann::json j;
  j["status"] = f.status;
  j["flashCode"] = f.code;
  j["components"] = stream.components;
  j["temperature"] = f.temperature;
  j["pressure"] = f.pressure;
  j["vapourFraction"] = f.vapourFraction;
  j["beta"] = f.beta;
  j["zFeed"] = f.zFeed;
  j["yVapour"] = f.vapour.x;
  j["xLiquid"] = f.liquid.x;
  j["xLiquid1"] = f.liquid1.x;
  j["xLiquid2"] = f.liquid2.x;
  j["kLiquid1"] = f.kLiquid1;
  j["kLiquid2"] = f.kLiquid2;
  // Joined to h, s, v and q below to form keys such as hVapour or qLiquid2; the order must match
  // the index that phase takes.
  const char* const suffix[4] = {"Vapour", "Liquid", "Liquid1", "Liquid2"};
  for (int i = 0; i < 4; ++i) {
    const PhaseOutputs& p = phase(f, i);
    j[std::string("h") + suffix[i]] = p.h;
    j[std::string("s") + suffix[i]] = p.s;
    j[std::string("v") + suffix[i]] = p.v;
    j[std::string("q") + suffix[i]] = p.q;
  }
  // The stream vector is read only for an updated outcome, so a reader of the JSON must expect
  // these keys to be missing.
  if (f.updated) {
    // The component flows fill the first n places and the named slots follow; with three
    // components a slot numbered k sits at index 3 + k. The named entries below repeat values
    // already in the full vector.
    const std::size_t n = stream.flows.size();
    j["stream"] = f.stream;
    j["nListed"] = f.nListed;
    j["componentList"] = f.componentList;
    j["streamTemperature"] = f.stream[n + streamslot::kTemperature];
    j["streamPressure"] = f.stream[n + streamslot::kPressure];
    j["streamSpecificEnthalpy"] = f.stream[n + streamslot::kSpecificEnthalpy];
    j["streamVapourFraction"] = f.stream[n + streamslot::kVapourFraction];
    j["streamLiquidFraction"] = f.stream[n + streamslot::kLiquidFraction];
    j["streamSpecificEntropy"] = f.stream[n + streamslot::kSpecificEntropy];
    j["streamDensity"] = f.stream[n + streamslot::kDensity];
  }
  return j;
}

void printHostArraysTable(std::ostream& out, const StreamInput& stream, const FlashOutcome& f, UnitSystem system) {
  const bool engineering = system == UnitSystem::Engineering;
  // Supplies the temperature and pressure units here and is handed on to the updated-stream line,
  // so both use the same unit system.
  const OutputUnits units{system, Basis::Mass};
  const Unit& t = units.of(Dimension::Temperature);
  const Unit& pressure = units.of(Dimension::Pressure);
  char line[256];
  std::snprintf(line, sizeof line, "flash code %d: status %d\n", f.code, f.status);
  out << line;
  if (engineering)
    std::snprintf(line, sizeof line, "  T = %.6f %s   P = %.8g %s   vapour fraction = %.8f   beta = %.8f\n",
                  fromSi(t, f.temperature), t.name, fromSi(pressure, f.pressure), pressure.name, f.vapourFraction,
                  f.beta);
  else
    std::snprintf(line, sizeof line, "  T = %.6f K   P = %.3f Pa   vapour fraction = %.8f   beta = %.8f\n",
                  f.temperature, f.pressure, f.vapourFraction, f.beta);
  out << line;
  std::snprintf(line, sizeof line, "  %-18s %14s %14s %14s %14s %14s %14s\n", "component", "zFeed", "yVapour",
                "xLiquid1", "xLiquid2", "kLiquid1", "kLiquid2");
  out << line;
  // The row index is shared by the component names, the feed, the compositions and both K arrays,
  // so they must all list the components in the same order.
  for (std::size_t i = 0; i < stream.components.size(); ++i) {
    std::snprintf(line, sizeof line, "  %-18s %14.8g %14.8g %14.8g %14.8g %14.8g %14.8g\n",
                  stream.components[i].c_str(), f.zFeed[i], f.vapour.x[i], f.liquid1.x[i], f.liquid2.x[i],
                  f.kLiquid1[i], f.kLiquid2[i]);
    out << line;
  }
  if (engineering) {
    printEngineeringPhases(out, stream, f);
  } else {
    // The SI branch prints the stored molar values as they are, which is why its headings are per
    // kmol and show a volume where the engineering table shows a density.
    std::snprintf(line, sizeof line, "  %-8s %12s %16s %16s %16s %16s\n", "phase", "fraction", "H J/kmol",
                  "S J/(kmol K)", "V m3/kmol", "value 11");
    out << line;
    for (int i = 0; i < 4; ++i) {
      const PhaseOutputs& p = phase(f, i);
      std::snprintf(line, sizeof line, "  %-8s %12.8f %16.8g %16.8g %16.8g %16.8g\n", kPhaseNames[i],
                    phaseFraction(f, i), p.h, p.s, p.v, p.q);
      out << line;
    }
  }
  if (f.updated) printUpdatedStream(out, stream, f, units);
}

void printUpdatedStream(std::ostream& out, const StreamInput& stream, const FlashOutcome& f, const OutputUnits& units) {
  const Unit& t = units.of(Dimension::Temperature);
  const Unit& pressure = units.of(Dimension::Pressure);
  const std::size_t n = stream.flows.size();
  char line[256];
  // The flash writes back the variable its code leaves free.
  const flashcode::FlashCode* entry = flashcode::FlashCodeOf(f.code);
  // An unknown code gives -1. In that case, or when the free slot is neither temperature nor
  // pressure, the text stays empty and the line starts with H.
  const int freeSlot = entry ? flashcode::FreeStreamSlot(*entry) : -1;
  std::string freeVariable;
  if (freeSlot == streamslot::kTemperature)
    freeVariable = "T " + number(fromSi(t, f.stream[n + streamslot::kTemperature])) + " " + t.name + ", ";
  else if (freeSlot == streamslot::kPressure)
    freeVariable = "P " + number(fromSi(pressure, f.stream[n + streamslot::kPressure])) + " " + pressure.name + ", ";
  // The enthalpy and entropy slots hold values per kg, so the mass basis is set here whatever
  // basis the caller's units carry; only the unit system is taken over.
  const OutputUnits perKg{units.system, Basis::Mass};
  const Unit& h = perKg.of(Dimension::Energy);
  const Unit& s = perKg.of(Dimension::Entropy);
  std::snprintf(line, sizeof line,
                "  updated stream: %sH %.8g %s, S %.8g %s, vapour %.8f, liquid %.8f, density %.8g kg/m3\n",
                freeVariable.c_str(), fromSi(h, f.stream[n + streamslot::kSpecificEnthalpy]), h.name,
                fromSi(s, f.stream[n + streamslot::kSpecificEntropy]), s.name,
                f.stream[n + streamslot::kVapourFraction], f.stream[n + streamslot::kLiquidFraction],
                f.stream[n + streamslot::kDensity]);
  out << line;
}

// Values are written in stored units, with no unit in the headings. The fractions come last
// because their number depends on the components.
void printHostArraysCsv(std::ostream& out, const StreamInput& stream, const FlashOutcome& f) {
  out << "phase,fraction,h,s,v,q";
  for (const auto& c : stream.components) out << ",x_" << c;
  out << '\n';
  for (int i = 0; i < 4; ++i) {
    const PhaseOutputs& p = phase(f, i);
    out << kPhaseNames[i] << ',' << number(phaseFraction(f, i)) << ',' << number(p.h) << ',' << number(p.s) << ','
        << number(p.v) << ',' << number(p.q);
    for (double x : p.x) out << ',' << number(x);
    out << '\n';
  }
}

}  // namespace kovax::cli
