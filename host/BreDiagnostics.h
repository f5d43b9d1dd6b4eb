// The plug-in's diagnostics: free texts to the host's history file and terminal, and
// numbered errors through the host's error system.
#pragma once

#include <cstdint>

#include "common/KovaxCall.h"

// Writes one zero-terminated text, whole and unchanged, to the history file, then the terminal.
void BreWriteMessage(const char* text);

// Raises host error `code` (2 not installed, 3 link start failed, 4 calculation failed).
KOVAX_EXTERN_C void KOVAX_STDCALL KOVAX_BREERR(const int32_t* code);

// Convenience for callers holding the code in a variable of their own.
inline void BreRaiseHostError(int32_t code) { KOVAX_BREERR(&code); }
