// One two-specification flash of a host stream in the engine: feed check, flash-code
// table, Solve, read-back into the host's outputs and, on request, the stream update.
// Internal: its only caller is the host flash routine KOVAX_BREFLSH.
#pragma once

#include <cstdint>

#include "common/KovaxCall.h"

// Every argument by address, host calling convention. Within each group of four phase
// values the order is whole liquid, first liquid, second liquid, vapour.
KOVAX_EXTERN_C void KOVAX_STDCALL KOVAX_FLASHCALCULATE(
    const char* packageName, const int32_t* nComp, double* stream, const int32_t* flashCode, const double* spec1,
    const double* spec2, double* temperature, double* pressure, double* zFeed, double* xLiquid, double* xLiquid1,
    double* xLiquid2, double* yVapour, double* kLiquid1, double* kLiquid2, double* vLiquid, double* vLiquid1,
    double* vLiquid2, double* vVapour, double* hLiquid, double* hLiquid1, double* hLiquid2, double* hVapour,
    double* sLiquid, double* sLiquid1, double* sLiquid2, double* sVapour, double* qLiquid, double* qLiquid1,
    double* qLiquid2, double* qVapour, double* beta, double* vapourFraction, const double* missing, int32_t* nListed,
    int32_t* componentList, const int32_t* updateStream, int32_t* status);
