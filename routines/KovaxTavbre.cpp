// KOVAX_TAVBRE: hands the request to KOVAX_CALCULATE with the host's missing value and
// brings the engine's molar enthalpy, Gibbs energy, entropy and volume (IDs 3 to 6) to
// host units.
#include "common/FpGuard.h"
#include "interfaces/HostServices.h"
#include "properties/KovaxCalculate.h"
#include "routines/KovaxRoutines.h"
#include "routines/TavbreRequest.h"

namespace {

constexpr double kHostPerEngineUnit = 1000.0;

bool isScaledProperty(int32_t propertyId) { return propertyId >= 3 && propertyId <= 6; }

}  // namespace

namespace kovax {

void BreTavbreRequest(const char* name, const int32_t* propertyId, const int32_t* phase, const int32_t* flag,
                      const int32_t* list, const int32_t* n, const double* temperature, const double* pressure,
                      const double* x, const double* x2, const int32_t* mode, double* value, double* derivative,
                      int32_t* status) {
  // A request refused before anything was made leaves the host's outputs as they were.
  const bool refused = !BreLinkCanServe(*n);
  KOVAX_CALCULATE(name, propertyId, phase, flag, list, n, temperature, pressure, x, x2, mode, value, derivative,
                  &HOST_RGLOBALS[0], status);
  // Only the first element is scaled, whatever the status: a failed request's outputs are
  // scaled as they stand.
  if (refused || !isScaledProperty(*propertyId)) return;
  if (*mode == 1 || *mode == 3) value[0] *= kHostPerEngineUnit;
  if (*mode >= 2) derivative[0] *= kHostPerEngineUnit;
}

}  // namespace kovax

KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_TAVBRE(const char* name, const int32_t* propertyId,
                                                            const int32_t* phase, const int32_t* flag,
                                                            const int32_t* list, const int32_t* n,
                                                            const double* temperature, const double* pressure,
                                                            const double* x, const double* x2, const int32_t* mode,
                                                            double* value, double* derivative, int32_t* status) {
  const kovax::FpGuard fpGuard;
  try {
    kovax::BreTavbreRequest(name, propertyId, phase, flag, list, n, temperature, pressure, x, x2, mode, value,
                            derivative, status);
  } catch (...) {
    // Nothing is thrown into the host: a failure that got this far is a general failure.
    *status = kovax::kTavbreGeneralFailure;
  }
}
