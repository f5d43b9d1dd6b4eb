// Registration of the host's component list with the engine link.
#pragma once

#include <cstdint>

#include "common/KovaxCall.h"

// ready = 1 when the engine link serves the host's current component list, else 0. The
// CAS table is built once per host context in the host's pool.
KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_GETCAS(int32_t* ready);
