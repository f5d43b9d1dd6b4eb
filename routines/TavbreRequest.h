// KOVAX_TAVBRE's request without its floating-point guard, for the routines that hold one.
#pragma once

#include <cstdint>

namespace kovax {

// The status of a request that failed outside the calculation's own reporting, as the
// calculation's general handler gives it.
inline constexpr int32_t kTavbreGeneralFailure = 1;

void BreTavbreRequest(const char* name, const int32_t* propertyId, const int32_t* phase, const int32_t* flag,
                      const int32_t* list, const int32_t* n, const double* temperature, const double* pressure,
                      const double* x, const double* x2, const int32_t* mode, double* value, double* derivative,
                      int32_t* status);

}  // namespace kovax
