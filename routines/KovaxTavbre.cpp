// KOVAX_TAVBRE: the general property request under the floating-point guard; the request
// itself is routines/TavbreRequest.h.
#include "common/FpGuard.h"
#include "routines/KovaxRoutines.h"
#include "routines/TavbreRequest.h"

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
