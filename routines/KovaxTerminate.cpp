// KOVAX_TERMINATE: the link taken down, then COM stopped.
#include "common/FpGuard.h"
#include "link/BreLinkState.h"
#include "link/BreUtils.h"
#include "routines/KovaxRoutines.h"

KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_TERMINATE() {
  using namespace kovax;
  FpGuard guard;
  BreLinkState& state = breLinkState();
  state.breLink.reset();
  state.breWorkspace.reset();
  state.breApplication.reset();
  BreUninitializeCom();
}
