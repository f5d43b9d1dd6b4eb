// KOVAX_CHKBREINST: whether the engine is installed, as the host asks it.
#include "common/FpGuard.h"
#include "diagnostics/BreDiagnostics.h"
#include "link/BreUtils.h"
#include "routines/KovaxRoutines.h"

KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_CHKBREINST(int32_t* flag) {
  kovax::FpGuard fpGuard;
  *flag = 0;
  try {
    if (SUCCEEDED(kovax::BreCheckInstallation())) {
      *flag = 1;
      return;
    }
  } catch (...) {
    // A check that could not be made (no memory for the registry lookup) answers "not
    // installed"; nothing is thrown into the host.
  }
  try {
    BreWriteMessage("Error in KOVAX_CHKBREINST");
  } catch (...) {
  }
}
