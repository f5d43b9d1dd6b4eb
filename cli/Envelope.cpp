/*
 * Traces a phase envelope by calling a C function of the engine library directly, then writes the
 * result as CSV, JSON or a text summary. traceEnvelope passes two callbacks that fill the vector
 * of lines during the trace: one adds points, the other a line's own data. The special points in
 * the outputs are those of the boundary, which is requested first. Temperatures stay in kelvin and
 * pressures in pascal until the summary turns pressures into MPa. Bubble, dew or quality is
 * decided point by point, not once for a line.
 */
#include "cli/Envelope.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <stdexcept>

#include "cli/CliError.h"
#include "cli/PluginSession.h"
#include "engine/com/ZivAreEnvelope.h"

namespace kovax::cli {

namespace {

using TraceRoutine = decltype(&ZivAre_TraceEnvelope);

// The engine as installed beside the command; its envelope operation needs no registration.
TraceRoutine engineTraceRoutine() {
  const std::string path = PluginSession::libraryFolder() + "/zivare.so";
  // The handle is not closed, so the routine's address stays valid after this function returns.
  void* engine = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  if (!engine) {
    // dlerror clears the message it returns, so it is read once and kept; it may be null.
    const char* reason = dlerror();
    throw std::runtime_error("engine (ZivAre) library not found: " + path + " (" + (reason ? reason : "unknown") +
                             "); build the target zivare");
  }
  auto routine = reinterpret_cast<TraceRoutine>(dlsym(engine, "ZivAre_TraceEnvelope"));
  if (!routine) throw std::runtime_error(path + " does not export ZivAre_TraceEnvelope; rebuild the target zivare");
  return routine;
}

// Drops the dashes and reads the rest as one number: "74-82-8" becomes 74828. The digits must fit
// int32_t, and a text without digits makes stol throw.
int32_t casInteger(const std::string& cas) {
  std::string digits;
  for (char c : cas)
    if (c != '-') digits += c;
  return static_cast<int32_t>(std::stol(digits));
}

EnvelopeSpecialPoint special(const ZivAreEnvelopeSpecialPoint& s) {
  return {s.found != 0, s.fromDirectCalculation != 0, s.temperature, s.pressure};
}

void collectPoint(void* context, const ZivAreEnvelopePoint* p) {
  auto& lines = *static_cast<std::vector<EnvelopeLine>*>(context);
  if (lines.size() <= static_cast<std::size_t>(p->line)) lines.resize(static_cast<std::size_t>(p->line) + 1);
  lines[static_cast<std::size_t>(p->line)].points.push_back(
      {p->vapourFraction, p->temperature, p->pressure, p->vapourDensity, p->liquidDensity});
}

// Fills in the line's own data and leaves the points collected so far alone. The engine's texts
// are copied into strings, a null one as empty.
void collectLine(void* context, const ZivAreEnvelopeLine* l) {
  auto& lines = *static_cast<std::vector<EnvelopeLine>*>(context);
  if (lines.size() <= static_cast<std::size_t>(l->line)) lines.resize(static_cast<std::size_t>(l->line) + 1);
  EnvelopeLine& line = lines[static_cast<std::size_t>(l->line)];
  line.vapourFraction = l->beta;
  line.started = l->started != 0;
  line.backToStartPressure = l->backToStartPressure != 0;
  line.vapourPressureCurve = l->vapourPressureCurve != 0;
  line.critical = special(l->critical);
  line.cricondenbar = special(l->cricondenbar);
  line.cricondentherm = special(l->cricondentherm);
  line.endReason = l->endReason ? l->endReason : "";
  line.note = l->note ? l->note : "";
  line.solidAtStart = l->solidAtStart != 0;
}

// Seventeen significant digits let a double be read back exactly; 0.1 therefore appears as
// 0.10000000000000001.
std::string number(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

// The density of the phase of zero amount: none on a quality line or a vapour-pressure curve.
double incipientDensity(const EnvelopeLine& line, const EnvelopePoint& p) {
  // Comes before the comparisons, since a curve's point with a fraction of 0 or 1 would otherwise
  // pick a density.
  if (line.vapourPressureCurve) return NAN;
  if (p.vapourFraction == 0) return p.vapourDensity;
  if (p.vapourFraction == 1) return p.liquidDensity;
  return NAN;
}

// NaN marks a value that does not apply and becomes an empty CSV field.
std::string optionalNumber(double v) { return std::isnan(v) ? std::string() : number(v); }

// The comparisons with 0 and 1 are exact, so a fraction even slightly between them is a quality
// point. The point's fraction decides and not the line's, because the line requested as 1 holds
// both dew and bubble points.
const char* kindOf(const EnvelopeLine& line, const EnvelopePoint& p) {
  if (line.vapourPressureCurve) return "vapour-pressure";
  if (p.vapourFraction == 0) return "bubble";
  if (p.vapourFraction == 1) return "dew";
  return "quality";
}

// A point that was not found is null, so that zeros cannot pass for a result.
nlohmann::json specialJson(const EnvelopeSpecialPoint& s) {
  if (!s.found) return nullptr;
  return {{"temperature_k", s.temperature}, {"pressure_pa", s.pressure}};
}

std::string fixed(double v, int digits) {
  char text[40];
  std::snprintf(text, sizeof text, "%.*f", digits, v);
  return text;
}

// The caller words the missing case, as the reason differs between the points. A pressure of
// 4599200 Pa prints as 4.59920 MPa.
void writeSpecial(std::ostream& out, const char* name, const EnvelopeSpecialPoint& s, const char* ifMissing) {
  out << name << ": ";
  if (!s.found) {
    out << ifMissing << '\n';
    return;
  }
  out << "T = " << fixed(s.temperature, 3) << " K, P = " << fixed(s.pressure / 1e6, 5) << " MPa"
      << (s.fromDirectCalculation ? " (from the critical criteria directly)" : "") << '\n';
}

}  // namespace

std::vector<double> parseQualities(const std::string& option, const std::string& text) {
  std::vector<double> q = parseNumbers(option, text);
  if (q.empty()) throw BadInput(option + ": give a comma list of vapour fractions between 0 and 1, e.g. 0.25,0.5,0.75");
  for (std::size_t i = 0; i < q.size(); ++i) {
    // Written as a negated test so that NaN, for which both comparisons are false, is refused too.
    if (!(q[i] > 0 && q[i] < 1))
      throw BadInput(option + ": vapour fraction " + number(q[i]) +
                     " must lie strictly between 0 and 1 (the bubble and dew lines are always traced)");
    // Only exact repeats are refused. 0.25 together with 0.75 is allowed, and traceEnvelope then
    // traces one line for the two.
    for (std::size_t j = 0; j < i; ++j)
      if (q[j] == q[i]) throw BadInput(option + ": vapour fraction " + number(q[i]) + " is given twice");
  }
  return q;
}

// Fractions are rounded to four significant digits for the title: 0.123456 shows as 0.1235.
std::string envelopeTitle(const StreamInput& stream, const std::string& package) {
  const std::vector<double> z = stream.fractions();
  std::string title = "Phase envelope, " + package + ":";
  for (std::size_t i = 0; i < stream.components.size(); ++i) {
    char fraction[32];
    std::snprintf(fraction, sizeof fraction, " %.4g", z[i]);
    title += (i ? ", " : " ") + stream.components[i] + fraction;
  }
  return title;
}

const Unit* axisUnit(const std::string& option, const std::string& text, Dimension dimension) {
  const bool temperature = dimension == Dimension::Temperature;
  const char* const allowed[] = {"K", "degC", "Pa", "kPa", "bar", "MPa"};
  const Unit* u = findUnit(text, dimension);
  // A unit that is Celsius by its scale and offset is swapped for the one named degC, so that
  // another name for it passes the test below.
  if (u && temperature && u->offset == 273.15 && u->scale == 1) u = findUnit("degC", dimension);
  // Names are compared through std::string because == on two const char* compares addresses. A
  // known unit that is not in the list falls through to the same error as an unknown one.
  if (u)
    for (const char* name : allowed)
      if (std::string(u->name) == name) return u;
  throw BadInput(option + ": '" + text + "' is not a unit the picture's axis takes; give " +
                 (temperature ? "K or degC" : "Pa, kPa, bar or MPa"));
}

Envelope traceEnvelope(const StreamInput& stream, const std::string& package, const std::vector<double>& qualities,
                       double startPressure) {
  TraceRoutine trace = engineTraceRoutine();
  // The numbers and the fractions keep the stream's component order, since both arrays go to the
  // engine under one count.
  std::vector<int32_t> cas;
  for (const std::string& c : stream.cas) cas.push_back(casInteger(c));
  const std::vector<double> z = stream.fractions();
  // A line of quality q passes the critical point and comes back as the line of 1 - q: one
  // trace serves both when both are asked for.
  std::vector<double> betas = {1.0};
  // For 0.25, 0.5 and 0.75 the list becomes 1, 0.25, 0.5: 0.75 is skipped because 1 - 0.75 is
  // there already, while 0.5 finds no partner before it. The tolerance is needed because 1 - 0.9
  // is not exactly 0.1 in binary.
  for (double q : qualities)
    if (std::none_of(betas.begin(), betas.end(), [q](double b) { return std::fabs(b - (1 - q)) < 1e-12; }))
      betas.push_back(q);
  Envelope e;
  e.startPressure = startPressure;
  char message[512];
  const int32_t status = trace(package.c_str(), static_cast<int32_t>(cas.size()), cas.data(), z.data(),
                               static_cast<int32_t>(betas.size()), betas.data(), startPressure, collectPoint,
                               collectLine, &e.lines, message, sizeof message);
  // The message buffer starts without content, so it is read only after a failed status. Refused
  // input becomes BadInput, so that the user's mistakes stay apart from the engine's own failures.
  if (status == ZIVARE_ENVELOPE_BAD_INPUT) throw BadInput(std::string("the engine refuses the envelope: ") + message);
  if (status != ZIVARE_ENVELOPE_OK) throw std::runtime_error(message);
  // The writers call boundary() without checking for lines, so an envelope without one must not
  // leave here.
  if (e.lines.empty()) throw std::runtime_error("the engine traced no envelope line");
  return e;
}

void writeEnvelopeCsv(const std::string& path, const Envelope& envelope) {
  std::ofstream out(path);
  if (!out) throw BadInput("--csv: cannot write '" + path + "': check the folder exists and is writable");
  writeEnvelopeCsv(out, envelope);
}

void writeEnvelopeCsv(std::ostream& out, const Envelope& envelope) {
  out << "kind,line,vapour_fraction,temperature_k,pressure_pa,vapour_density_kg_m3,liquid_density_kg_m3,"
         "incipient_density_kg_m3\n";
  for (std::size_t l = 0; l < envelope.lines.size(); ++l) {
    const EnvelopeLine& line = envelope.lines[l];
    for (const EnvelopePoint& p : line.points)
      out << kindOf(line, p) << ',' << l << ',' << number(p.vapourFraction) << ',' << number(p.temperature) << ','
          << number(p.pressure) << ',' << number(p.vapourDensity) << ',' << number(p.liquidDensity) << ','
          << optionalNumber(incipientDensity(line, p)) << '\n';
  }
  const EnvelopeLine& b = envelope.boundary();
  const std::pair<const char*, const EnvelopeSpecialPoint*> specials[] = {{"critical", &b.critical},
                                                                          {"cricondenbar", &b.cricondenbar},
                                                                          {"cricondentherm", &b.cricondentherm}};
  for (const auto& [name, s] : specials)
    if (s->found) out << name << ",0,," << number(s->temperature) << ',' << number(s->pressure) << ",,,\n";
}

nlohmann::json envelopeJson(const Envelope& envelope) {
  nlohmann::json lines = nlohmann::json::array();
  for (const EnvelopeLine& line : envelope.lines) {
    // Made an array outright, so that a line without points gives [] and not null.
    nlohmann::json points = nlohmann::json::array();
    for (const EnvelopePoint& p : line.points)
      points.push_back({{"kind", kindOf(line, p)},
                        {"vapour_fraction", p.vapourFraction},
                        {"temperature_k", p.temperature},
                        {"pressure_pa", p.pressure},
                        {"vapour_density_kg_m3", p.vapourDensity},
                        {"liquid_density_kg_m3", p.liquidDensity},
                        {"incipient_density_kg_m3", std::isnan(incipientDensity(line, p))
                                                        ? nlohmann::json(nullptr)
                                                        : nlohmann::json(incipientDensity(line, p))}});
    lines.push_back({{"vapour_fraction", line.vapourFraction},
                     {"started", line.started},
                     {"back_to_start_pressure", line.backToStartPressure},
                     {"vapour_pressure_curve", line.vapourPressureCurve},
                     {"end_reason", line.endReason},
                     {"note", line.note},
                     {"solid_at_start", line.solidAtStart},
                     {"points", points}});
  }
  const EnvelopeLine& b = envelope.boundary();
  nlohmann::json critical = specialJson(b.critical);
  // Indexing a null json by key would turn it into an object, so a critical point that was not
  // found is left untouched.
  if (b.critical.found) critical["from_direct_calculation"] = b.critical.fromDirectCalculation;
  return {{"start_pressure_pa", envelope.startPressure},
          {"critical", critical},
          {"cricondenbar", specialJson(b.cricondenbar)},
          {"cricondentherm", specialJson(b.cricondentherm)},
          {"lines", lines}};
}

void writeEnvelopeSummary(std::ostream& out, const Envelope& envelope) {
  const EnvelopeLine& b = envelope.boundary();
  writeSpecial(out, "critical point", b.critical, "not found (the trace did not pass it)");
  writeSpecial(out, "cricondenbar", b.cricondenbar, "not found");
  writeSpecial(out, "cricondentherm", b.cricondentherm,
               b.critical.found ? "not refined (it lies within the step over the critical point)" : "not found");
  std::vector<std::string> notes;
  for (const EnvelopeLine& line : envelope.lines) {
    // The curve is tested first, whatever its fraction. 0.5 has its own branch because 1 - 0.5 is
    // 0.5 again and the bracket would add nothing; 0.25 reads "VF = 0.25 (past the critical point
    // VF = 0.75)".
    if (line.vapourPressureCurve)
      out << "vapour-pressure curve";
    else if (line.vapourFraction == 1)
      out << "dew and bubble lines";
    else if (line.vapourFraction == 0.5)
      out << "VF = 0.5";
    else
      out << "VF = " << line.vapourFraction << " (past the critical point VF = " << 1 - line.vapourFraction << ")";
    out << ": " << line.points.size() << " points";
    // The end reason serves three outcomes: why there was no start, how the line ended, or why it
    // ended early. A vapour-pressure curve is not called early even when it does not come back to
    // the start pressure.
    if (!line.started)
      out << "; no start at " << fixed(envelope.startPressure / 1e6, 5) << " MPa: " << line.endReason << '\n';
    else
      out << (line.backToStartPressure || line.vapourPressureCurve ? "; " : "; ended early: ") << line.endReason
          << '\n';
    // Under its line; a note every line shares (a second liquid) once.
    if (!line.note.empty() && std::find(notes.begin(), notes.end(), line.note) == notes.end()) {
      notes.push_back(line.note);
      out << "  " << line.note << '\n';
    }
  }
}

}  // namespace kovax::cli
