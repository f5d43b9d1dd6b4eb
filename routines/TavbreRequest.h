// KOVAX_TAVBRE's request without its floating-point guard, for the routines that hold one.
// Inline, as the calculation it makes: KOVAX_TAVBRE and KOVAX_BREIDL make the whole request
// in their own bodies, without a call of fourteen or fifteen arguments on every request.
#pragma once

#include <cstdint>

#include "interfaces/HostServices.h"
#include "properties/KovaxCalculate.h"

namespace kovax {

// The status of a request that failed outside the calculation's own reporting, as the
// calculation's general handler gives it.
inline constexpr int32_t kTavbreGeneralFailure = 1;

// Makes KOVAX_CALCULATE's request with the host's missing value and brings the
// engine's molar enthalpy, Gibbs energy, entropy and volume (IDs 3 to 6) to host units.
inline void BreTavbreRequest(const char* name, const int32_t* propertyId, const int32_t* phase, const int32_t* /*flag*/,
                             const int32_t* list, const int32_t* n, const double* temperature, const double* pressure,
                             const double* x, const double* x2, const int32_t* mode, double* value, double* derivative,
                             int32_t* status) {
  constexpr double kHostPerEngineUnit = 1000.0;
  // The flag is KOVAX_CALCULATE's argument it does not use.
  BreCalculate(name, propertyId, phase, list, n, temperature, pressure, x, x2, mode, value, derivative,
               &HOST_RGLOBALS[0], status);
  // Only the first element is scaled, whatever the status: a failed request's outputs are
  // scaled as they stand. A request refused before anything was made leaves them as they
  // were; a refused request has failed, and it is told after the call, as the calculation
  // neither starts nor stops the link.
  if (*propertyId < 3 || *propertyId > 6 || (*status != 0 && !BreLinkCanServe(*n))) return;
  if (*mode == 1 || *mode == 3) value[0] *= kHostPerEngineUnit;
  if (*mode >= 2) derivative[0] *= kHostPerEngineUnit;
}

}  // namespace kovax
