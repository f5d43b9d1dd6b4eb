// KOVAX_INITIALIZE: the link started for a component list, kept while the list stays the
// same, its component map rebuilt when the list changes.
#include "routines/KovaxRoutines.h"

#include <exception>
#include <memory>
#include <new>

#include "common/ComCall.h"
#include "common/FpGuard.h"
#include "diagnostics/BreDiagnostics.h"
#include "interfaces/BreInterfaces.h"
#include "link/BreLinkState.h"
#include "link/BreObjectCreation.h"
#include "link/BreUtils.h"

namespace kovax {

namespace {

// The routine's status is the host error it raises.
constexpr int32_t kStatusNotInstalled = hosterror::kNotInstalled;
constexpr int32_t kStatusStartFailed = hosterror::kStartFailed;

// The address of the process-wide state once a start has asked for it, so that the
// unchanged-list path reads the link without a call. Constant-initialised: loading the
// library runs nothing.
const BreLinkState* knownState = nullptr;

void fetchWorkspace(BreLinkState& state) {
  ComPtr<bre::IBreWorkspace> workspace;
  comCall(state.breApplication, &bre::IBreApplication::GetWorkspace, workspace.put());
  state.breWorkspace = std::move(workspace);
}

// A text of a failing start. The start reports from its own handlers, so a writer that
// fails in turn is swallowed: nothing is thrown back into the host.
void note(const char* text) noexcept {
  try {
    BreWriteMessage(text);
  } catch (...) {
  }
}

// The routine's closing text, the link taken down, then the host error: the host sees the
// specific texts first and raises its error with the link already down. The status and
// the teardown hold even when the host's writers or error system fail.
void refuse(int32_t code, int32_t* status) noexcept {
  note("Error in KOVAX_INITIALIZE");
  *status = code;
  KOVAX_TERMINATE();
  BreFail({}, code);
}

// The installation check; one that cannot be made (no memory for the registry lookup, or
// a writer failing on its message) answers "not installed", as KOVAX_CHKBREINST does.
bool installed() noexcept {
  try {
    return BreCheckInstallation() >= 0;
  } catch (...) {
    return false;
  }
}

// Everything after the unchanged-list test: the start or rebuild of the link, under the
// floating-point guard because it runs engine code. Kept out of line so that the
// unchanged-list path stays a short frame.
[[gnu::noinline]] void startLink(int32_t n, const char* casTable, int32_t* status) {
  FpGuard guard;
  knownState = &breLinkState();
  if (!installed()) {
    refuse(kStatusNotInstalled, status);
    return;
  }
  BreLinkState& state = breLinkState();
  try {
    checkHr(BreInitializeCom());
    if (n < 0) {
      note(BreFormat("Error: Component count %d given to KOVAX_INITIALIZE is negative; the host's component "
                     "list must hold 0 or more components",
                     static_cast<int>(n))
               .text);
      refuse(kStatusStartFailed, status);
      return;
    }
    if (state.breLink) {
      // The list has changed: a new map and workspace on the same application object.
      state.breLink.reset();
      state.breWorkspace.reset();
      fetchWorkspace(state);
    } else {
      state.breApplication.reset();
      const HRESULT hr = TryCreateBreObject(bre::CLSID_BreApplication, bre::IID_IBreApplication,
                                            state.breApplication.putVoid());
      if (FAILED(hr)) {
        BreWriteMessage("Failed to CreateInstance of ZivAre in kovaxshim");
        throw ComError(hr);
      }
      fetchWorkspace(state);
    }
    state.breLink = std::make_unique<BreLink>(n, casTable);
  } catch (const ComError&) {
    // The HRESULT itself is not reported: a failing step writes its own text where it has
    // one (the application's creation); the others end with the refusal's text alone.
    refuse(kStatusStartFailed, status);
  } catch (const std::bad_alloc&) {
    note(BreFormat("Error: Out of memory while building the component map of %d components; free memory or "
                   "shorten the component list",
                   static_cast<int>(n))
             .text);
    refuse(kStatusStartFailed, status);
  } catch (const std::exception& e) {
    note(BreFormat("Error: Unexpected failure while starting the link to ZivAre: %.120s", e.what()).text);
    refuse(kStatusStartFailed, status);
  } catch (...) {
    note("Error: Unexpected failure while starting the link to ZivAre");
    refuse(kStatusStartFailed, status);
  }
}

}  // namespace

}  // namespace kovax

KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_INITIALIZE(const int32_t* nComp, const char* casTable,
                                                                int32_t* status) {
  using namespace kovax;
  // The unchanged list is the common case, answered by one integer compare and one memcmp.
  // While a link is up COM runs (comStarted = 1), so the installation check and the COM
  // start would both return at once without a call of their own: they are left to the
  // start proper. This path runs no engine code and no floating point: it needs no guard.
  *status = 0;
  const int32_t n = *nComp;
  const BreLink* link = knownState ? knownState->breLink.get() : nullptr;
  if (link && link->IsSameComponentList(n, casTable)) return;
  startLink(n, casTable, status);
}
