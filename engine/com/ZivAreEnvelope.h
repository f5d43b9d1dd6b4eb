/* The engine's own phase-envelope operation: plain C, exported from the zivare library
 * beside the COM classes the plug-in uses, and called directly by the command line.
 *
 * ZivAre_TraceEnvelope builds the mixture from the engine's component database and one of
 * its property packages, traces one envelope line per vapour fraction asked, and hands
 * every traced point and every line's summary to the caller's functions during the call.
 * Nothing throws out of it: every failure is a status and a message. */
#pragma once

#include <stdint.h>

#include "common/KovaxCall.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Statuses. */
#define ZIVARE_ENVELOPE_OK 0
#define ZIVARE_ENVELOPE_BAD_INPUT (-1) /* an argument the engine refuses; the message names it */
#define ZIVARE_ENVELOPE_FAILED (-2)    /* the calculation failed (out of memory, model error) */

typedef struct ZivAreEnvelopePoint {
  int32_t line;          /* which of the vapour fractions asked (0 based) */
  double vapourFraction; /* of the feed here: the line's beta, or 1 - beta past the critical point */
  double temperature;    /* K */
  double pressure;       /* Pa */
  double vapourDensity;  /* kg/m3, the vapour phase at (T, P) */
  double liquidDensity;  /* kg/m3, the liquid phase at (T, P) */
  double residual;       /* largest fugacity and material-balance error of the point */
} ZivAreEnvelopePoint;

typedef struct ZivAreEnvelopeSpecialPoint {
  int32_t found;
  int32_t fromDirectCalculation; /* the critical point from its criteria, not the trace */
  double temperature;            /* K */
  double pressure;               /* Pa */
} ZivAreEnvelopeSpecialPoint;

typedef struct ZivAreEnvelopeLine {
  int32_t line;
  double beta;                 /* the vapour fraction asked */
  int32_t started;             /* 0: no start point at the start pressure; endReason says why */
  int32_t backToStartPressure; /* ended on the other branch at the start pressure */
  /* 1 for a feed of one component: the line is its vapour-pressure curve up to Tc (no
   * quality lines exist; bubble and dew coincide). */
  int32_t vapourPressureCurve;
  int32_t points;
  ZivAreEnvelopeSpecialPoint critical, cricondenbar, cricondentherm;
  const char* endReason; /* why and where the line ended; valid during the call only */
  /* What the line leaves out, or an empty text: a stretch from the start where a solid is
   * likely, a second liquid's region that is not traced. Valid during the call only. */
  const char* note;
  int32_t solidAtStart; /* the first point ends a stretch from the start where a solid is likely */
} ZivAreEnvelopeLine;

/* Called once per traced point, in traced order, and once per line after its points. They
 * must not throw or unwind. */
typedef void (*ZivAreEnvelopePointSink)(void* context, const ZivAreEnvelopePoint* point);
typedef void (*ZivAreEnvelopeLineSink)(void* context, const ZivAreEnvelopeLine* line);

/* package: "PR" or "SRK". casNumbers: CAS digits as integers (7732185 for 7732-18-5).
 * fractions: one per component, finite, none negative, not all zero (normalised here).
 * vapourFractions: nLines values in [0, 1]; 1 starts on the dew line, anything below on the
 * bubble side. startPressure (Pa): every line starts there and ends when it comes back
 * below it. Either sink may be null. message (messageSize bytes, may be null) receives the
 * reason of a failure, cut to fit and always terminated; an empty text on success. */
KOVAX_EXPORT int32_t ZivAre_TraceEnvelope(const char* package, int32_t nComponents, const int32_t* casNumbers,
                                          const double* fractions, int32_t nLines, const double* vapourFractions,
                                          double startPressure, ZivAreEnvelopePointSink onPoint,
                                          ZivAreEnvelopeLineSink onLine, void* context, char* message,
                                          int32_t messageSize);

#ifdef __cplusplus
}
#endif
