/*
 * Sets the status to -1 before handing the texts to BreFail.
 */
#include "flash/FlashFailure.h"

#include "diagnostics/BreDiagnostics.h"

namespace kovax {

void FailFlash(const FlashArguments& args, std::initializer_list<const char*> texts) noexcept {
  *args.status = -1;
  BreFail(texts);
}

}  // namespace kovax
