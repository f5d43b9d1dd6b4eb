// The host's property routines: KOVAX_TAVBRE, one property by its ID, and KOVAX_BREIDL,
// the routine of 26 arguments the host calls for its ideal-gas properties. Host calling
// convention: every argument by address, no result.
#pragma once

#include <cstdint>

#include "common/KovaxCall.h"

// One property (value, derivative or both by mode 1, 2, 3) of one composition; the results
// of IDs 3 to 6 are in host units (1000 times the engine's). status: 0 success, else the
// calculation's failure status.
KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_TAVBRE(const char* name, const int32_t* propertyId,
                                                            const int32_t* phase, const int32_t* flag,
                                                            const int32_t* list, const int32_t* n,
                                                            const double* temperature, const double* pressure,
                                                            const double* x, const double* x2, const int32_t* mode,
                                                            double* value, double* derivative, int32_t* status);

namespace kovax {
// The status of a request that failed outside the calculation's own reporting, as the
// calculation's general handler gives it.
inline constexpr int32_t kTavbreGeneralFailure = 1;

// KOVAX_TAVBRE without its floating-point guard, for callers inside the plug-in that hold one.
void BreTavbreRequest(const char* name, const int32_t* propertyId, const int32_t* phase, const int32_t* flag,
                      const int32_t* list, const int32_t* n, const double* temperature, const double* pressure,
                      const double* x, const double* x2, const int32_t* mode, double* value, double* derivative,
                      int32_t* status);
}  // namespace kovax

// Up to six requests (37, 39, 38, twice over) at 100000 Pa in phase 0, each made when its
// mode is above 0. status: 0 when every request made succeeded; 1 when the link is not
// ready; otherwise the status of the last request that failed.
KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_BREIDL(
    const char* name, const double* temperature, const double* x, const double* x2, const int32_t* n,
    const int32_t* list, const void* unused, const int32_t* mode1, const int32_t* mode2, const int32_t* mode3,
    const int32_t* mode4, const int32_t* mode5, const int32_t* mode6, double* value1, double* value2,
    double* value3, double* derivative1, double* derivative2, double* derivative3, double* value4, double* value5,
    double* value6, double* derivative4, double* derivative5, double* derivative6, int32_t* status);
