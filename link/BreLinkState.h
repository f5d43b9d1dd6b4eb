// The process-wide state of the engine link: the application and workspace objects and
// the one component map. Empty when the library is loaded.
#pragma once

#include <memory>

#include "common/ComPtr.h"
#include "interfaces/BreInterfaces.h"
#include "link/BreLink.h"

namespace kovax {

struct BreLinkState {
  ComPtr<bre::IBreApplication> breApplication;
  ComPtr<bre::IBreWorkspace> breWorkspace;
  std::unique_ptr<BreLink> breLink;
  // On unload: the workspace, then the application are released; the map is left.
  ~BreLinkState();
};

// The one instance, made on first use; inline because every request asks for it.
inline BreLinkState& breLinkState() {
  static BreLinkState state;
  return state;
}

}  // namespace kovax
