#include "link/BreLinkState.h"

namespace kovax {

BreLinkState::~BreLinkState() {
  // The library is being unloaded: engine objects still held are released, workspace
  // first; the component map is left as it is.
  breWorkspace.reset();
  breApplication.reset();
  static_cast<void>(breLink.release());
}

}  // namespace kovax
