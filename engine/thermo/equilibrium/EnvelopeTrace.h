// The phase envelope of a feed at one vapour fraction beta, traced by continuation in
// ln K_i, ln T and ln P (Michelsen's method): from a boundary point at low pressure up over
// the cricondenbar, through the critical point (where every ln K passes through zero and
// the branch of amount beta changes from bubble to dew, beta to 1 - beta, on its own), over
// the cricondentherm and down the other branch, retrograde parts included, with no restart.
#pragma once

#include <string>
#include <vector>

#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo::equilibrium {

struct EnvelopePoint {
  double T = 0, P = 0;
  double vapourFraction = 0;  // of the feed: beta while the phase of amount beta is the vapour, else 1 - beta
  std::vector<double> x, y;   // y: the phase of amount beta (normalised), x the other
  bool yIsVapour = true;
  double residual = 0;  // largest |ln f_i(y) - ln f_i(x)| and material-balance error
  int iterations = 0;   // Newton steps of the corrector
};

// A special point of the trace: its state, found by refinement, not just a traced point.
struct EnvelopeSpecialPoint {
  bool found = false;
  double T = 0, P = 0;
  // The critical point only: from the direct calculation of the criteria (CriticalPoint.h),
  // not the trace's extrapolation, where the corrector failed close to the point.
  bool fromDirectCalculation = false;
};

struct EnvelopeOptions {
  double startPressure = 1e5;  // Pa: the trace starts here and ends when it comes back below it
  int maxPoints = 2000;
  // The feed's critical point where already found by the direct calculation or a trace the
  // calculation confirmed (another line of the same feed): the checks of this line's critical
  // point use it instead of computing it again.
  EnvelopeSpecialPoint knownCritical;
};

struct EnvelopeTrace {
  double beta = 0;
  std::vector<EnvelopePoint> points;
  EnvelopeSpecialPoint critical;                                          // where every ln K passes through zero
  EnvelopeSpecialPoint cricondenbar;                                      // highest P (dP/dT = 0), exact
  EnvelopeSpecialPoint cricondentherm;                                    // highest T (dT/dP = 0), exact
  std::vector<EnvelopeSpecialPoint> pressureExtrema, temperatureExtrema;  // every stationary point
  // Where every K passed through 1 with the phases apart (the feed's azeotropes on the
  // line): not critical points, the phase of amount beta stays what it was.
  std::vector<EnvelopeSpecialPoint> azeotropes;
  bool backToStartPressure = false;  // ended on the other branch at the start pressure
  // Where a solid is likely (EnvelopeSolids.h) no point is given: solidStart says where the
  // line begins past such a stretch from the start, solidLimit that it ended at one.
  std::string solidStart;
  bool solidLimit = false;
  std::string endReason;  // why and where the trace ended
};

// Traces the envelope of the feed z (mole fractions, at least two components present) at
// vapour fraction beta in [0, 1]. The start is the bubble (beta 0, and beta in (0, 1)) or dew
// (beta 1) temperature at options.startPressure. Returns false, with endReason saying why,
// when there is no start; otherwise the points traced and endReason for the end.
bool traceEnvelope(const Mixture& mixture, const std::vector<double>& z, double beta, const EnvelopeOptions& options,
                   EnvelopeTrace& trace);

}  // namespace zivare::thermo::equilibrium
