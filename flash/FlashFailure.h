// How the flash reports a failure: status -1, its texts to the host in order, then host
// error 4.
#pragma once

#include <initializer_list>

#include "flash/FlashArguments.h"

namespace kovax {

inline constexpr const char* kFlashRoutineText = "Error in KOVAX_FLASHCALCULATE";

// Never throws: a text that cannot be written is dropped, the status and host error stand.
// The texts are the caller's (literals or buffers of its own), so that reporting needs no memory.
void FailFlash(const FlashArguments& args, std::initializer_list<const char*> texts) noexcept;

}  // namespace kovax
