#include "flash/FlashFailure.h"

#include "host/BreDiagnostics.h"

namespace kovax {

void FailFlash(const FlashArguments& args, std::initializer_list<const char*> texts) noexcept {
  *args.status = -1;
  try {
    for (const char* text : texts) BreWriteMessage(text);
    BreRaiseHostError(4);
  } catch (...) {
    // The host's writers do not throw; nothing may leave towards the host regardless.
  }
}

}  // namespace kovax
