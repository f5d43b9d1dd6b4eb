// The phase envelope of a mixture traced by the engine itself (ZivAre_TraceEnvelope, beside
// the interfaces the plug-in uses): the bubble and dew lines as one trace through the
// critical point, lines of quality between them, and the special points, as CSV or JSON.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cli/StreamInput.h"
#include "cli/Units.h"

namespace kovax::cli {

struct EnvelopePoint {
  double vapourFraction = 0;  // of the feed: the line's own, or 1 minus it past the critical point
  double temperature = 0, pressure = 0;
  double vapourDensity = 0, liquidDensity = 0;  // kg/m3
};

struct EnvelopeSpecialPoint {
  bool found = false;
  bool fromDirectCalculation = false;
  double temperature = 0, pressure = 0;
};

struct EnvelopeLine {
  double vapourFraction = 0;  // as asked: 1 is the dew line, which the trace follows round to the bubble line
  bool started = false;
  bool backToStartPressure = false;
  bool vapourPressureCurve = false;  // one component: bubble and dew are its vapour-pressure curve
  EnvelopeSpecialPoint critical, cricondenbar, cricondentherm;
  std::string endReason;
  std::string note;                   // what the line does not show (a second liquid's region), or empty
  bool solidAtStart = false;          // its first point ends a stretch from the start where a solid is likely
  std::vector<EnvelopePoint> points;  // in traced order
};

struct Envelope {
  double startPressure = 0;
  std::vector<EnvelopeLine> lines;  // lines[0]: the dew and bubble lines
  const EnvelopeLine& boundary() const { return lines.front(); }
};

// The vapour fractions of --quality: a comma list, each strictly between 0 and 1, none twice.
std::vector<double> parseQualities(const std::string& option, const std::string& text);

// Traces the dew and bubble lines (from the dew point at startPressure) and one line per
// quality, in the engine loaded from the executable's folder. BadInput for what the engine
// refuses, std::runtime_error when the engine cannot be loaded or the trace fails.
Envelope traceEnvelope(const StreamInput& stream, const std::string& package, const std::vector<double>& qualities,
                       double startPressure);

// "Phase envelope, PR: methane 0.9, ethane 0.1": the package and the feed's composition.
std::string envelopeTitle(const StreamInput& stream, const std::string& package);

// The unit of a picture axis: K or degC for temperature, Pa, kPa, bar or MPa for pressure;
// BadInput naming the option and the units allowed otherwise.
const Unit* axisUnit(const std::string& option, const std::string& text, Dimension dimension);

// One row per traced point (kind bubble, dew, quality or vapour-pressure) and one per
// special point (critical, cricondenbar, cricondentherm), numbers to 17 digits. The
// incipient phase's density is the vapour's on the bubble line, the liquid's on the dew line.
void writeEnvelopeCsv(const std::string& path, const Envelope& envelope);
void writeEnvelopeCsv(std::ostream& out, const Envelope& envelope);
nlohmann::json envelopeJson(const Envelope& envelope);

// What a person reads: the special points with their values, each line's points and where
// and why it ended.
void writeEnvelopeSummary(std::ostream& out, const Envelope& envelope);

}  // namespace kovax::cli
