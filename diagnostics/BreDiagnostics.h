// The plug-in's diagnostics: free texts to the host's history file and terminal, and
// numbered errors through the host's error system.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "common/KovaxCall.h"
#include "diagnostics/HostErrorLines.h"

// Writes one zero-terminated text, whole and unchanged, to the history file, then the terminal.
void BreWriteMessage(const char* text);

// Raises host error `code` (kovax::hosterror: 2 not installed, 3 link start failed, 4
// calculation failed).
KOVAX_EXTERN_C void KOVAX_STDCALL KOVAX_BREERR(const int32_t* code);

// Convenience for callers holding the code in a variable of their own.
inline void BreRaiseHostError(int32_t code) { KOVAX_BREERR(&code); }

#if defined(__GNUC__)
#define KOVAX_PRINTF_FORMAT(formatIndex, firstArgument) __attribute__((format(printf, formatIndex, firstArgument)))
#else
#define KOVAX_PRINTF_FORMAT(formatIndex, firstArgument)
#endif

namespace kovax {

// A failure as the host hears it: the texts in order, then host error `code`. Never
// throws: a text that cannot be written is dropped with the rest, the host error is still
// raised. The texts are the caller's (literals or buffers of its own), so that reporting
// needs no memory.
void BreFail(std::initializer_list<const char*> texts, int32_t code = hosterror::kCalculation) noexcept;

// A text made with printf's rules in a buffer of its own (no allocation, never throws);
// longer texts are cut at the buffer's end.
struct BreText {
  char text[320];
};
BreText BreFormat(const char* format, ...) noexcept KOVAX_PRINTF_FORMAT(1, 2);

}  // namespace kovax
