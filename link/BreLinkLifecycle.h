// Start, keep, rebuild and stop of the engine link.
#pragma once

#include <cstdint>

#include "common/KovaxCall.h"

KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_INITIALIZE(const int32_t* nComp, const char* casTable,
                                                                int32_t* status);
KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_TERMINATE();
