// KOVAX_BREIDL: makes sure the link serves the host's component list, then makes the
// host's ideal-gas requests (enthalpy 37, entropy 39, Gibbs energy 38, twice over) at the
// fixed pressure and phase.
#include "common/FpGuard.h"
#include "routines/KovaxRoutines.h"
#include "routines/TavbreRequest.h"

namespace {

constexpr int32_t kLinkNotReady = 1;
constexpr double kRequestPressure = 100000.0;
constexpr int32_t kRequestPhase = 0;

struct PropertyRequest {
  const int32_t* mode;
  int32_t propertyId;
  int32_t flag;
  double* value;
  double* derivative;
};

}  // namespace

KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_BREIDL(
    const char* name, const double* temperature, const double* x, const double* x2, const int32_t* n,
    const int32_t* list, const void* /*unused*/, const int32_t* mode1, const int32_t* mode2, const int32_t* mode3,
    const int32_t* mode4, const int32_t* mode5, const int32_t* mode6, double* value1, double* value2, double* value3,
    double* derivative1, double* derivative2, double* derivative3, double* value4, double* value5, double* value6,
    double* derivative4, double* derivative5, double* derivative6, int32_t* status) {
  const kovax::FpGuard fpGuard;
  *status = 0;
  try {
    int32_t ready = 0;
    KOVAX_GETCAS(&ready);
    if (ready != 1) {
      *status = kLinkNotReady;
      return;
    }
    const PropertyRequest requests[] = {
        {mode1, 37, 0, value1, derivative1}, {mode2, 39, 0, value2, derivative2}, {mode3, 38, 0, value3, derivative3},
        {mode4, 37, 1, value4, derivative4}, {mode5, 39, 1, value5, derivative5}, {mode6, 38, 1, value6, derivative6},
    };
    // The request's ID, phase, flag and pressure go by reference from these variables.
    int32_t propertyId = 0;
    int32_t phase = 0;
    int32_t flag = 0;
    double pressure = 0.0;
    // A request that failed is not hidden by a later one that succeeded: the routine answers
    // 0 only when every request made succeeded, else the status of the last failed one.
    int32_t lastFailure = 0;
    for (const PropertyRequest& request : requests) {
      if (*request.mode <= 0) continue;
      propertyId = request.propertyId;
      phase = kRequestPhase;
      flag = request.flag;
      pressure = kRequestPressure;
      int32_t requestStatus = 0;
      // KOVAX_TAVBRE's request; this routine's own guard covers it.
      kovax::BreTavbreRequest(name, &propertyId, &phase, &flag, list, n, temperature, &pressure, x, x2, request.mode,
                              request.value, request.derivative, &requestStatus);
      if (requestStatus != 0) lastFailure = requestStatus;
    }
    *status = lastFailure;
  } catch (...) {
    // Nothing is thrown into the host: a failure that got this far is a general failure.
    *status = kovax::kTavbreGeneralFailure;
  }
}
