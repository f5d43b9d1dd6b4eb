/*
 * Reports a flash to the user as a table, JSON or CSV in the chosen units. All three take their
 * phases from viewOfFlash and walk the same list of property rows, so a row added there appears in
 * each format. shownValue does the conversion for them, from SI per kmol to the output basis and
 * unit, and passes a missing value on as empty for the format to render: blank, null or an empty
 * field. A failed flash still gets its heading, but its phases are not read.
 */
#include "cli/FlashReport.h"

#include <algorithm>
#include <cstdio>
#include <functional>

#include "cli/FlashHostArrays.h"

#include "interfaces/HostStreamLayout.h"

namespace kovax::cli {

namespace {

// One property of a phase: its JSON key, its label in tables, its dimension and the value
// in SI per kmol (converted to the output basis with the phase's own molar mass).
struct PhaseRow {
  const char* key;
  const char* label;
  Dimension dimension;
  const char* fixedUnit;  // for the kinds the unit table does not hold; "" for none
  // Optional so that a property without a number, as Cp may be, stays distinct from zero.
  std::function<std::optional<double>(const PhaseView&)> value;
};

const std::vector<PhaseRow>& phaseRows() {
  using D = Dimension;
  // Built once, on the first call. The order sets the order of the table's rows and of the CSV
  // columns, in heading and data alike.
  static const std::vector<PhaseRow> rows = {
      {"moleShare", "mole share", D::Dimensionless, "mol/mol", [](const PhaseView& p) { return p.moleShare; }},
      {"massShare", "mass share", D::Dimensionless, "kg/kg", [](const PhaseView& p) { return p.massShare; }},
      {"amount", "amount", D::MolarFlow, "", [](const PhaseView& p) { return p.amount; }},
      {"molarMass", "molar mass", D::Dimensionless, "kg/kmol", [](const PhaseView& p) { return p.molarMass; }},
      {"density", "density", D::Density, "", [](const PhaseView& p) { return p.density; }},
      {"Z", "Z", D::Dimensionless, "-", [](const PhaseView& p) { return p.z; }},
      {"H", "H", D::Energy, "", [](const PhaseView& p) { return p.h; }},
      {"S", "S", D::Entropy, "", [](const PhaseView& p) { return p.s; }},
      {"V", "V", D::Volume, "", [](const PhaseView& p) { return p.v; }},
      {"Cp", "Cp", D::Entropy, "", [](const PhaseView& p) { return p.cp; }},
  };
  return rows;
}

// The basis of a value per amount; the phase's amount itself and its density have none.
Basis amountBasis(Dimension d) {
  return d == Dimension::Energy || d == Dimension::Entropy || d == Dimension::Volume ? Basis::Molar : Basis::None;
}

std::string unitName(const PhaseRow& row, const OutputUnits& units) {
  // A non-empty fixed unit wins; otherwise the name depends on the output units.
  return *row.fixedUnit ? row.fixedUnit : units.of(row.dimension).name;
}

std::optional<double> shownValue(const PhaseRow& row, const PhaseView& p, const OutputUnits& units) {
  const std::optional<double> si = row.value(p);
  if (!si) return std::nullopt;
  // A fixed unit means the number is shown as it stands, with neither basis nor unit changed.
  if (*row.fixedUnit) return si;
  // The basis changes first, while the value is still in SI, and the unit after that. On a mass
  // basis 3e7 J/kmol at 30 kg/kmol becomes 1e6 J/kg, which is 1000 in kJ/kg.
  const double v = changeBasis(row.dimension, *si, amountBasis(row.dimension), units.basis, p.molarMass);
  return fromSi(units.of(row.dimension), v);
}

std::string shown(const std::optional<double>& v) {
  // An empty text still gets padded by the caller, so the column stays blank and the ones after it
  // keep their place.
  if (!v) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.8g", *v);
  return text;
}

// Text that fills or exceeds the width still gets one space, so neighbouring columns cannot run
// together; the cell then comes out wider than asked.
std::string padLeft(const std::string& s, std::size_t width) {
  return s.size() >= width ? " " + s : std::string(width - s.size(), ' ') + s;
}

std::string padRight(const std::string& s, std::size_t width) {
  return s.size() >= width ? s + " " : s + std::string(width - s.size(), ' ');
}

// Used for the heading and again to work out the width of the values beneath it, so the two stay
// in step.
std::string kHeader(const PhaseView& liquid) { return "K " + liquid.name; }

const char* outcomeWord(const FlashOutcome& f) { return f.status == 0 ? "solved" : "failed"; }

}  // namespace

std::string csvNumber(const std::optional<double>& v) {
  // A missing value becomes an empty field, not a zero. Numbers carry ten digits here against
  // eight in the table's cells.
  if (!v) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", *v);
  return text;
}

std::string csvField(const std::string& text) {
  // Text without a comma, quote or line break is written bare. Otherwise it is wrapped in quotes
  // and inner quotes are doubled, so a"b,c becomes "a""b,c".
  if (text.find_first_of(",\"\n\r") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

void printFlashTable(std::ostream& out, const StreamInput& stream, const FlashOutcome& f, const FlashContext& c) {
  const OutputUnits& u = c.units;
  const Unit& t = u.of(Dimension::Temperature);
  const Unit& p = u.of(Dimension::Pressure);
  const Unit& flow = u.of(Dimension::MolarFlow);
  char line[320];
  std::snprintf(line, sizeof line, "flash %s (host flash code %d), package %s: %s\n", specificationPair(f.code).c_str(),
                f.code, c.package.c_str(), outcomeWord(f));
  out << line;
  // Temperature, pressure and phases have meaning only after a solved flash, and viewOfFlash
  // requires one.
  if (f.status != 0) return;
  const std::size_t n = stream.components.size();
  std::snprintf(line, sizeof line, "  feed: %.8g %s of %zu component%s, molar mass %.8g kg/kmol\n",
                fromSi(flow, stream.totalFlow()), flow.name, n, n == 1 ? "" : "s", stream.molecularWeight());
  out << line;
  std::snprintf(line, sizeof line, "  T = %.10g %s   P = %.10g %s   vapour fraction (molar) = %.8f\n",
                fromSi(t, f.temperature), t.name, fromSi(p, f.pressure), p.name, f.vapourFraction);
  out << line;
  const FlashView view = viewOfFlash(stream, f);
  const std::size_t label = 22, column = 16;
  std::string text = "  " + padRight("phase", label);
  for (const PhaseView& phase : view.phases) text += padLeft(phase.name, column);
  out << text << '\n';
  for (const PhaseRow& row : phaseRows()) {
    const std::string unit = unitName(row, u);
    // Units that are plain ratios are left off the label: the row reads mole share, while the
    // molar mass row reads molar mass kg/kmol.
    const bool pureNumber = unit.empty() || unit == "-" || unit == "mol/mol" || unit == "kg/kg";
    text = "  " + padRight(std::string(row.label) + (pureNumber ? "" : " " + unit), label);
    for (const PhaseView& phase : view.phases) text += padLeft(shown(shownValue(row, phase, u)), column);
    out << text << '\n';
  }
  text = "  " + padRight("mole fractions", label) + padLeft("feed", column);
  for (const PhaseView& phase : view.phases) text += padLeft(phase.name, column);
  // The K columns follow the last composition column. The rows below run the same two loops in the
  // same order, which keeps values under their headings.
  for (const PhaseView& phase : view.phases)
    if (!phase.k.empty()) text += padLeft(kHeader(phase), column);
  out << text << '\n';
  const std::vector<double> z = stream.fractions();
  for (std::size_t i = 0; i < stream.components.size(); ++i) {
    text = "  " + padRight(stream.components[i], label) + padLeft(shown(z[i]), column);
    for (const PhaseView& phase : view.phases) text += padLeft(shown(phase.x[i]), column);
    // A long heading overflows its column. K aqueous liquid has 16 characters, so padLeft makes it
    // 17 wide, and max(16, 16 + 1) gives the value the same 17; the shorter K liquid keeps 16.
    for (const PhaseView& phase : view.phases)
      if (!phase.k.empty()) text += padLeft(shown(phase.k[i]), std::max(column, kHeader(phase).size() + 1));
    out << text << '\n';
  }
  for (const PhaseView& phase : view.phases)
    if (phase.incipient)
      out << "  " << phase.name << ": incipient, none of the feed in it (the first "
          << (phase.name == "vapour" ? "bubble at this bubble point" : "drop at this dew point") << ")\n";
  if (f.updated) printUpdatedStream(out, stream, f, u);
}

nlohmann::json flashJson(const StreamInput& stream, const FlashOutcome& f, const FlashContext& c) {
  const OutputUnits& u = c.units;
  nlohmann::json j;
  j["status"] = outcomeWord(f);
  // An empty reason is written as null, so the key is there in either case.
  j["reason"] = c.reason.empty() ? nlohmann::json() : nlohmann::json(c.reason);
  j["specification"] = specificationPair(f.code);
  j["flashCode"] = f.code;
  j["package"] = c.package;
  nlohmann::json units = {{"T", u.of(Dimension::Temperature).name},
                          {"P", u.of(Dimension::Pressure).name},
                          {"vapourFraction", "mol/mol"},
                          {"x", "mol/mol"},
                          {"K", "-"},
                          {"feed.flow", u.of(Dimension::MolarFlow).name},
                          {"feed.molarMass", "kg/kmol"}};
  // Adds one unit per property under the same key the phases use, so a reader can look up the unit
  // of a value by its name.
  for (const PhaseRow& row : phaseRows()) units[row.key] = unitName(row, u);
  j["units"] = units;
  j["feed"] = {{"components", stream.components},
               {"x", stream.fractions()},
               {"flow", fromSi(u.of(Dimension::MolarFlow), stream.totalFlow())},
               {"molarMass", stream.molecularWeight()}};
  // Stays an empty array when the flash failed, so readers can loop over it without a check.
  nlohmann::json phases = nlohmann::json::array();
  if (f.status == 0) {
    j["T"] = fromSi(u.of(Dimension::Temperature), f.temperature);
    j["P"] = fromSi(u.of(Dimension::Pressure), f.pressure);
    j["vapourFraction"] = f.vapourFraction;
    for (const PhaseView& phase : viewOfFlash(stream, f).phases) {
      nlohmann::json one = {{"name", phase.name}, {"incipient", phase.incipient}};
      for (const PhaseRow& row : phaseRows()) {
        const std::optional<double> v = shownValue(row, phase, u);
        // A property without a value is written as null and keeps its key. Numbers go in
        // unrounded, unlike in the table and the CSV.
        one[row.key] = v ? nlohmann::json(*v) : nlohmann::json();
      }
      one["x"] = phase.x;
      // The K key is left out when the phase has no K values; inside the array, null stands for a
      // component without one, so positions still match the components.
      if (!phase.k.empty()) {
        nlohmann::json k = nlohmann::json::array();
        for (const auto& value : phase.k) k.push_back(value ? nlohmann::json(*value) : nlohmann::json());
        one["K"] = k;
      }
      phases.push_back(one);
    }
  } else {
    // Written as null so that a failed flash has the same top-level keys for its state as a solved
    // one.
    j["T"] = nullptr, j["P"] = nullptr, j["vapourFraction"] = nullptr;
  }
  j["phases"] = phases;
  if (f.updated) {
    const std::size_t n = stream.flows.size();
    // The stream vector holds H and S per kg, so they are labelled per kg even when the phases are
    // reported per kmol. That is why this object carries its own units.
    const OutputUnits perKg{u.system, Basis::Mass};
    const Unit& h = perKg.of(Dimension::Energy);
    const Unit& s = perKg.of(Dimension::Entropy);
    j["updatedStream"] = {{"T", fromSi(u.of(Dimension::Temperature), f.stream[n + streamslot::kTemperature])},
                          {"P", fromSi(u.of(Dimension::Pressure), f.stream[n + streamslot::kPressure])},
                          {"H", fromSi(h, f.stream[n + streamslot::kSpecificEnthalpy])},
                          {"S", fromSi(s, f.stream[n + streamslot::kSpecificEntropy])},
                          {"vapourFraction", f.stream[n + streamslot::kVapourFraction]},
                          {"liquidFraction", f.stream[n + streamslot::kLiquidFraction]},
                          {"density", f.stream[n + streamslot::kDensity]},
                          {"units",
                           {{"T", u.of(Dimension::Temperature).name},
                            {"P", u.of(Dimension::Pressure).name},
                            {"H", h.name},
                            {"S", s.name},
                            {"density", "kg/m3"}}}};
  }
  return j;
}

void printFlashCsv(std::ostream& out, const StreamInput& stream, const FlashOutcome& f, const FlashContext& c) {
  const OutputUnits& u = c.units;
  out << "phase,incipient,T [" << u.of(Dimension::Temperature).name << "],P [" << u.of(Dimension::Pressure).name << "]";
  // The inner parentheses matter: they build a std::string first, which the key, a plain char
  // pointer, can then be added to.
  for (const PhaseRow& row : phaseRows()) out << ',' << csvField(row.key + (" [" + unitName(row, u) + "]"));
  for (const auto& name : stream.components) out << ',' << csvField("x " + name + " [mol/mol]");
  for (const auto& name : stream.components) out << ',' << csvField("K " + name + " [-]");
  out << '\n';
  // The heading is already out, so a failed flash gives a file with column names and no rows.
  if (f.status != 0) return;
  // One row per phase; temperature and pressure belong to the whole flash and are repeated so that
  // a row can be read by itself.
  for (const PhaseView& phase : viewOfFlash(stream, f).phases) {
    out << csvField(phase.name) << ',' << (phase.incipient ? "true" : "false") << ','
        << csvNumber(fromSi(u.of(Dimension::Temperature), f.temperature)) << ','
        << csvNumber(fromSi(u.of(Dimension::Pressure), f.pressure));
    for (const PhaseRow& row : phaseRows()) out << ',' << csvNumber(shownValue(row, phase, u));
    for (double x : phase.x) out << ',' << csvNumber(x);
    // Counts over the components, not over k, so a phase without K values still writes its empty
    // fields and fills the K columns of the heading.
    for (std::size_t i = 0; i < stream.components.size(); ++i)
      out << ',' << (i < phase.k.size() ? csvNumber(phase.k[i]) : std::string());
    out << '\n';
  }
}

}  // namespace kovax::cli
