// ZivAre_TraceEnvelope: the phase envelope traced by the engine itself, for the command line.
// The mixture comes from the engine's database and package; each line is one call of the
// tracer, its points handed out with the densities of both phases at (T, P).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "engine/com/ZivAreEnvelope.h"
#include "engine/thermo/equilibrium/EnvelopeSolids.h"
#include "engine/thermo/equilibrium/EnvelopeTrace.h"
#include "engine/thermo/model/Component.h"
#include "engine/thermo/model/Mixture.h"
#include "engine/thermo/model/PropertyPackage.h"

namespace {

using namespace zivare::thermo;
using equilibrium::EnvelopeSpecialPoint;
using equilibrium::EnvelopeTrace;

// Input the caller can correct. It does not derive from std::exception, so the entry function
// needs its own handler to tell it from a failed calculation.
struct BadInput {
  std::string what;
};

void writeMessage(char* message, int32_t size, const std::string& text) {
  if (!message || size <= 0) return;
  // One byte is kept for the terminator: a size of 10 takes at most 9 characters of a longer text.
  // A null buffer or a size of zero or less drops the message.
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(message, text.data(), n);
  message[n] = '\0';
}

std::string number(double v) {
  char text[40];
  // Ten significant digits, with an exponent when needed, fit well within the 40 characters.
  std::snprintf(text, sizeof text, "%.10g", v);
  return text;
}

// kg/m3 of a phase of composition x (normalised or not) on one root.
double massDensity(const Mixture& m, double T, double P, const double* x, Root root) {
  double total = 0, mw = 0;
  for (std::size_t i = 0; i < m.size(); ++i) {
    total += x[i];
    mw += x[i] * m.component(i).mw;
  }
  const PhaseIdentity id = m.phaseIdentity(T, P, x, root);
  // Dividing by total makes the mean molar mass independent of the scale of x. The factor 1e-3
  // turns g/mol into kg/mol: a molar mass of 18 and a volume of 1.8e-5 m3/mol give 1000 kg/m3.
  return mw / total * 1e-3 / id.V;
}

ZivAreEnvelopeSpecialPoint special(const EnvelopeSpecialPoint& s) {
  ZivAreEnvelopeSpecialPoint out{};
  out.found = s.found ? 1 : 0;
  out.fromDirectCalculation = s.fromDirectCalculation ? 1 : 0;
  out.temperature = s.T;
  out.pressure = s.P;
  return out;
}

// Water beside hydrocarbons forms a liquid of its own: the lines stop where a third phase
// forms, and the three-phase region's boundary is not traced.
std::string secondLiquidNote(const Mixture& m, const std::vector<double>& z) {
  // The CAS number 7732-18-5 as an integer without its hyphens.
  constexpr long kWater = 7732185;
  // Only components with a fraction above zero count, so a feed that merely lists water at zero
  // gets no note.
  bool water = false, other = false;
  for (std::size_t i = 0; i < m.size(); ++i)
    if (z[i] > 0) (m.component(i).casInt == kWater ? water : other) = true;
  if (!water || !other) return "";
  return "The feed holds water, which forms a second liquid: the lines are the boundaries of one liquid with the "
         "vapour and stop where a third phase forms; the three-phase region's boundary is not traced.";
}

// The caller's callbacks with the context handed back to them. Either callback may be null and is
// then skipped.
struct Sinks {
  ZivAreEnvelopePointSink onPoint;
  ZivAreEnvelopeLineSink onLine;
  void* context;
};

// Returns the line's critical point, which the next lines of the feed check theirs against.
EnvelopeSpecialPoint traceMixtureLine(const Mixture& m, const std::vector<double>& z, int32_t line, double beta,
                                      double startPressure, const EnvelopeSpecialPoint& knownCritical,
                                      const Sinks& sinks) {
  equilibrium::EnvelopeOptions options;
  options.startPressure = startPressure;
  options.knownCritical = knownCritical;
  EnvelopeTrace trace;
  // The line is traced completely before its first point is handed out. When the trace did not
  // start, the summary still goes out, with started at 0 and the reason for the end.
  const bool started = equilibrium::traceEnvelope(m, z, beta, options, trace);
  for (const equilibrium::EnvelopePoint& p : trace.points) {
    ZivAreEnvelopePoint out{};
    out.line = line;
    out.vapourFraction = p.vapourFraction;
    out.temperature = p.T;
    out.pressure = p.P;
    // A trace point does not fix which of x and y is the vapour, so the flag decides. Swapping
    // them would pair each composition with the wrong root and give wrong densities.
    const std::vector<double>& vapour = p.yIsVapour ? p.y : p.x;
    const std::vector<double>& liquid = p.yIsVapour ? p.x : p.y;
    out.vapourDensity = massDensity(m, p.T, p.P, vapour.data(), Root::Vapour);
    out.liquidDensity = massDensity(m, p.T, p.P, liquid.data(), Root::Liquid);
    out.residual = p.residual;
    if (sinks.onPoint) sinks.onPoint(sinks.context, &out);
  }
  ZivAreEnvelopeLine summary{};
  summary.line = line;
  summary.beta = beta;
  summary.started = started ? 1 : 0;
  summary.backToStartPressure = trace.backToStartPressure ? 1 : 0;
  summary.points = static_cast<int32_t>(trace.points.size());
  summary.critical = special(trace.critical);
  summary.cricondenbar = special(trace.cricondenbar);
  summary.cricondentherm = special(trace.cricondentherm);
  // This pointer and the one for note refer to local strings, so the line sink must copy the texts
  // it wants to keep after it returns.
  summary.endReason = trace.endReason.c_str();
  std::string note = trace.solidStart.empty() ? "" : trace.solidStart + ".";
  const std::string second = secondLiquidNote(m, z);
  // Joins the two notes with one space only when the first is present.
  if (!second.empty()) note += (note.empty() ? "" : " ") + second;
  summary.note = note.c_str();
  summary.solidAtStart = trace.solidStart.empty() ? 0 : 1;
  if (sinks.onLine) sinks.onLine(sinks.context, &summary);
  return trace.critical;
}

// One component: bubble and dew coincide on the vapour-pressure curve (the engine's code 2),
// from the temperature where it reaches the start pressure up to the critical point.
void traceVapourPressureCurve(const Mixture& m, std::size_t i, double startPressure, const Sinks& sinks) {
  const Component& c = m.component(i);
  // The composition spans the whole mixture, with 1 at i, because components listed at zero
  // fraction are still part of it.
  std::vector<double> x(m.size(), 0.0);
  x[i] = 1;
  auto psat = [&](double T) { return m.pureProperty(2, 0, T, 1e5, i).value; };
  // The line number stays 0, since a pure component yields a single curve.
  ZivAreEnvelopeLine summary{};
  summary.vapourPressureCurve = 1;
  std::string reason, note;
  // The search starts at half of Tc or the model's lowest temperature, whichever is higher: Tc 300
  // K and a limit of 100 K give 150 K. It ends a billionth below Tc, so the vapour pressure is
  // never requested at the critical temperature itself.
  const double tLow = std::max(c.domainTmin, 0.5 * c.tc), tHigh = c.tc * (1 - 1e-9);
  // Written as a negation so that a critical pressure that is not a number also ends here.
  if (!(startPressure < c.pc)) {
    reason = "no vapour-pressure curve above the start pressure: " + c.name + " has Pc " + number(c.pc) +
             " Pa, at or below the start pressure " + number(startPressure) + " Pa";
  } else if (psat(tLow) > startPressure) {
    reason = "the vapour pressure of " + c.name + " is " + number(psat(tLow)) + " Pa already at " + number(tLow) +
             " K, the lowest temperature the model answers: lower the start pressure";
  } else {
    double lo = tLow, hi = tHigh;  // psat(lo) <= start < psat(hi)
    // Halves the bracket to a relative width of 1e-12. A bracket of 150 K near 300 K gets there in
    // about 39 steps; the limit of 200 guarantees an end if rounding stops the progress.
    for (int k = 0; k < 200 && hi - lo > 1e-12 * hi; ++k) {
      const double mid = 0.5 * (lo + hi);
      (psat(mid) > startPressure ? hi : lo) = mid;
    }
    // The upper end is taken, so the curve begins at or just above the start pressure, not below
    // it.
    double t0 = hi;
    // Below its triple point the component is a solid beside its vapour: no liquid's curve.
    if (const equilibrium::TriplePoint* tp = equilibrium::triplePointOf(c.casInt); tp && t0 < tp->T && tp->T < c.tc) {
      t0 = tp->T;
      note = "Below its triple point, " + number(tp->T) + " K and " + number(psat(tp->T)) + " Pa, " + c.name +
             " is a solid beside its vapour: the curve starts there, above the start pressure.";
    }
    // Gives 81 points, both ends included.
    const int n = 80;
    for (int k = 0; k <= n; ++k) {
      // Closer together toward Tc, where the curve bends the most.
      const double s = static_cast<double>(k) / n;
      // From 200 K to a Tc of 300 K, the halfway point k = 40 has s = 0.5 and lies at 275 K. The
      // final step covers only 1/6400 of the range. The last point takes Tc itself, free of
      // rounding.
      const double T = k == n ? c.tc : t0 + (c.tc - t0) * (1 - (1 - s) * (1 - s));
      // The last point uses the known Pc, and min keeps the others out of the gap between tHigh
      // and Tc.
      const double P = k == n ? c.pc : psat(std::min(T, tHigh));
      ZivAreEnvelopePoint out{};
      out.vapourFraction = 0;
      out.temperature = T;
      out.pressure = P;
      // Both densities are taken at the same T and P; only the root chosen tells the phases apart.
      out.vapourDensity = massDensity(m, T, P, x.data(), Root::Vapour);
      out.liquidDensity = massDensity(m, T, P, x.data(), Root::Liquid);
      if (sinks.onPoint) sinks.onPoint(sinks.context, &out);
      ++summary.points;
    }
    summary.started = 1;
    summary.critical = {1, 0, c.tc, c.pc};
    // Vapour pressure rises with temperature, so the highest pressure and the highest temperature
    // of the curve both lie at the critical point.
    summary.cricondenbar = summary.critical;
    summary.cricondentherm = summary.critical;
    reason = "the vapour-pressure curve of " + c.name + " ends at its critical point, T " + number(c.tc) + " K, P " +
             number(c.pc) + " Pa";
  }
  // The two branches without a curve also arrive here, with started and points still 0 and the
  // reason telling why.
  summary.endReason = reason.c_str();
  summary.note = note.c_str();
  if (sinks.onLine) sinks.onLine(sinks.context, &summary);
}

// Checks the whole request before it traces anything, so a BadInput means that no sink has been
// called. The numbers in the messages count components and lines from 1.
void traceAll(const char* packageName, int32_t nComponents, const int32_t* casNumbers, const double* fractions,
              int32_t nLines, const double* vapourFractions, double startPressure, const Sinks& sinks) {
  if (!packageName) throw BadInput{"no property package given: give PR or SRK"};
  const PropertyPackage* package = PropertyPackage::find(packageName);
  if (!package) {
    std::string names;
    for (const std::string& n : PropertyPackage::names()) names += (names.empty() ? "" : ", ") + n;
    throw BadInput{std::string("property package \"") + packageName + "\" is not known: the packages are " + names};
  }
  if (nComponents < 1 || !casNumbers || !fractions)
    throw BadInput{"no components given: give at least one CAS number with its mole fraction"};
  std::vector<const Component*> components;
  std::vector<double> z;
  double total = 0;
  for (int32_t i = 0; i < nComponents; ++i) {
    const Component* c = ComponentDatabase::instance().find(casNumbers[i]);
    if (!c)
      throw BadInput{"CAS number " + std::to_string(casNumbers[i]) + " (component " + std::to_string(i + 1) +
                     ") is not in the engine's component database"};
    // Compares record pointers, which finds a repeat because both lookups lead to the same
    // database record.
    if (std::find(components.begin(), components.end(), c) != components.end())
      throw BadInput{"component " + c->name + " (" + c->cas + ") is given twice: give each component once"};
    // NaN and infinity are refused here, before they could spoil the total.
    if (!std::isfinite(fractions[i]) || fractions[i] < 0)
      throw BadInput{"mole fraction of " + c->name + " is " + number(fractions[i]) +
                     ": give a finite fraction of zero or more"};
    components.push_back(c);
    z.push_back(fractions[i]);
    total += fractions[i];
  }
  if (!(total > 0)) throw BadInput{"every mole fraction is zero: give at least one above zero"};
  // The fractions need not add up to 1: amounts of 2 and 6 become 0.25 and 0.75.
  for (double& v : z) v /= total;
  if (nLines < 1 || !vapourFractions) throw BadInput{"no vapour fractions given: give at least one in [0, 1]"};
  // The negated range test also refuses NaN, which fails both comparisons.
  for (int32_t k = 0; k < nLines; ++k)
    if (!(vapourFractions[k] >= 0 && vapourFractions[k] <= 1))
      throw BadInput{"vapour fraction " + number(vapourFractions[k]) + " (line " + std::to_string(k + 1) +
                     ") is outside [0, 1]"};
  if (!(std::isfinite(startPressure) && startPressure > 0))
    throw BadInput{"start pressure " + number(startPressure) + " Pa: give a finite pressure above zero"};

  const Mixture mixture(*package, components);
  // Counts components really present, so a feed of 1 and 0 is treated as one pure component
  // although two were listed.
  const long present = std::count_if(z.begin(), z.end(), [](double v) { return v > 0; });
  if (present == 1) {
    const std::size_t i = static_cast<std::size_t>(std::find_if(z.begin(), z.end(), [](double v) { return v > 0; }) -
                                                   z.begin());
    // The curve goes out once however many vapour fractions were given, because they make no
    // difference for a pure component.
    traceVapourPressureCurve(mixture, i, startPressure, sinks);
    return;
  }
  EnvelopeSpecialPoint critical;
  for (int32_t k = 0; k < nLines; ++k) {
    const EnvelopeSpecialPoint c = traceMixtureLine(mixture, z, k, vapourFractions[k], startPressure, critical, sinks);
    // The first critical point found is kept for all later lines. Until one is found, each line
    // starts with an entry marked as not found.
    if (!critical.found) critical = c;
  }
}

}  // namespace

// The C entry point: no exception crosses it, and the result is a status code with a text for
// failures. Points and lines delivered before a failure are not withdrawn, so on a failure status
// the caller may already hold part of the envelope.
KOVAX_EXTERN_C int32_t ZivAre_TraceEnvelope(const char* package, int32_t nComponents, const int32_t* casNumbers,
                                            const double* fractions, int32_t nLines, const double* vapourFractions,
                                            double startPressure, ZivAreEnvelopePointSink onPoint,
                                            ZivAreEnvelopeLineSink onLine, void* context, char* message,
                                            int32_t messageSize) {
  // Cleared first, so a successful call leaves an empty message, not old buffer contents.
  writeMessage(message, messageSize, "");
  try {
    traceAll(package, nComponents, casNumbers, fractions, nLines, vapourFractions, startPressure,
             Sinks{onPoint, onLine, context});
    return ZIVARE_ENVELOPE_OK;
  } catch (const BadInput& e) {
    writeMessage(message, messageSize, e.what);
    return ZIVARE_ENVELOPE_BAD_INPUT;
  } catch (const ThermoError& e) {
    writeMessage(message, messageSize, std::string("the envelope could not be traced: ") + e.what());
    // Only the InvalidInput kind is blamed on the input; a state outside the model's domain or a
    // calculation that did not converge counts as a failed trace.
    return e.kind() == ThermoError::Kind::InvalidInput ? ZIVARE_ENVELOPE_BAD_INPUT : ZIVARE_ENVELOPE_FAILED;
  } catch (const std::bad_alloc&) {
    writeMessage(message, messageSize, "the envelope could not be traced: out of memory");
  } catch (const std::exception& e) {
    writeMessage(message, messageSize, std::string("the envelope could not be traced: ") + e.what());
  } catch (...) {
    writeMessage(message, messageSize, "the envelope could not be traced: an unknown failure");
  }
  // Reached from the last three handlers, which only write their message.
  return ZIVARE_ENVELOPE_FAILED;
}
