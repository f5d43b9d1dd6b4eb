// The host's flash routine of this property method: KOVAX_BREFLSH, 18 arguments, host
// calling convention (every argument by address, no result).
#pragma once

#include <cstdint>

#include "common/KovaxCall.h"

// stream: the host's stream vector of n + 9 values (written back when updateStream is 1).
// nameBlockId: the pool block whose first two words hold the property package name; 0
// means nothing to do. kValueArray receives the two K-value arrays at the positions the
// flash work area names. spec1, spec2: the flash code's two values; a pressure of 0 or
// less is replaced by the stream work area's pressure. Arguments 2-4, 7-12 and 15 are
// accepted and never read.
KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_BREFLSH(
    double* stream, const void* unused2, const void* unused3, const void* unused4, const int32_t* nameBlockId,
    const int32_t* flashCode, const void* unused7, const void* unused8, const void* unused9, const void* unused10,
    const void* unused11, const void* unused12, const int32_t* updateStream, double* kValueArray,
    const void* unused15, int32_t* status, const double* spec1, const double* spec2);
