// The phase envelope of a mixture from P-VF flashes through the plug-in: the bubble
// (VF = 0) and dew (VF = 1) lines, and optionally lines of quality between them.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/PluginSession.h"
#include "cli/StreamInput.h"

namespace kovax::cli {

struct EnvelopePoint {
  double pressure, temperature;
};

struct EnvelopeLine {
  double vapourFraction;
  std::vector<EnvelopePoint> points;  // ascending pressure, up to the last that converged
};

struct Envelope {
  std::vector<EnvelopeLine> lines;
  // Where the bubble and dew lines stop converging as they approach each other: the
  // critical region lies between their last points.
  bool hasCriticalRegion = false;
  EnvelopePoint critical{0, 0};
  EnvelopePoint bubbleEnd{0, 0}, dewEnd{0, 0};
};

// Marches each line upward in pressure from `pMin` by `growth` until the flash stops
// converging, then closes in on that pressure by bisection.
Envelope traceEnvelope(PluginSession& plugin, const StreamInput& stream, const std::string& package,
                       const std::vector<double>& vapourFractions, double pMin, double pMax);

// The envelope as CSV rows: vapour fraction, pressure, temperature.
void writeEnvelopeCsv(const std::string& path, const Envelope& envelope);
void writeEnvelopeCsv(std::ostream& out, const Envelope& envelope);

}  // namespace kovax::cli
