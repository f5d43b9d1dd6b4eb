#include "cli/Envelope.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include "cli/FlashRun.h"
#include "hostsim/HostControl.h"

namespace kovax::cli {

namespace {

bool flashAt(PluginSession& plugin, const StreamInput& stream, const std::string& package, double p, double vf,
             double* t) {
  FlashRequest r;
  r.package = package;
  r.code = 3;
  r.spec1 = p;
  r.spec2 = vf;
  HostSim_ClearCaptures();
  FlashOutcome o = runFlash(plugin, stream, r);
  if (o.status != 0 || !std::isfinite(o.temperature)) return false;
  *t = o.temperature;
  return true;
}

EnvelopeLine traceLine(PluginSession& plugin, const StreamInput& stream, const std::string& package, double vf,
                       double pMin, double pMax) {
  EnvelopeLine line{vf, {}};
  double p = pMin, t = 0;
  double lastGood = 0;
  const double growth = 1.12;
  while (p <= pMax) {
    if (!flashAt(plugin, stream, package, p, vf, &t)) break;
    line.points.push_back({p, t});
    lastGood = p;
    p *= growth;
  }
  if (lastGood > 0 && p <= pMax) {
    // Close in on the highest pressure where the line still exists.
    double low = lastGood, high = p;
    for (int i = 0; i < 12; ++i) {
      double mid = 0.5 * (low + high);
      // A point far from the line's last one lies on another branch of the boundary.
      if (flashAt(plugin, stream, package, mid, vf, &t) &&
          std::fabs(t - line.points.back().temperature) < 0.02 * line.points.back().temperature) {
        line.points.push_back({mid, t});
        low = mid;
      } else {
        high = mid;
      }
    }
  }
  return line;
}

}  // namespace

Envelope traceEnvelope(PluginSession& plugin, const StreamInput& stream, const std::string& package,
                       const std::vector<double>& vapourFractions, double pMin, double pMax) {
  Envelope e;
  for (double vf : vapourFractions) e.lines.push_back(traceLine(plugin, stream, package, vf, pMin, pMax));
  const EnvelopeLine* bubble = nullptr;
  const EnvelopeLine* dew = nullptr;
  for (const auto& l : e.lines) {
    if (l.vapourFraction == 0.0) bubble = &l;
    if (l.vapourFraction == 1.0) dew = &l;
  }
  if (bubble && dew && !bubble->points.empty() && !dew->points.empty()) {
    const EnvelopePoint& b = bubble->points.back();
    const EnvelopePoint& d = dew->points.back();
    // Both lines stop short of the highest pressure searched where they close in on each other.
    if (b.pressure < pMax && d.pressure < pMax) {
      e.hasCriticalRegion = true;
      e.bubbleEnd = b;
      e.dewEnd = d;
      e.critical = {0.5 * (b.pressure + d.pressure), 0.5 * (b.temperature + d.temperature)};
    }
  }
  return e;
}

void writeEnvelopeCsv(const std::string& path, const Envelope& envelope) {
  std::ofstream out(path);
  if (!out) throw std::runtime_error("cannot write " + path + ": check the folder exists and is writable");
  writeEnvelopeCsv(out, envelope);
}

void writeEnvelopeCsv(std::ostream& out, const Envelope& envelope) {
  out << "vapour_fraction,pressure_pa,temperature_k\n";
  out.precision(12);
  for (const auto& line : envelope.lines)
    for (const auto& p : line.points) out << line.vapourFraction << ',' << p.pressure << ',' << p.temperature << '\n';
}

}  // namespace kovax::cli
