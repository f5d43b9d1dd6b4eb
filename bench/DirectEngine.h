// The engine opened directly over COM, the way the plug-in's link opens it: the baseline
// that the plug-in's requests are timed against.
#pragma once

#include <cstdint>
#include <vector>

#include "common/ComPtr.h"
#include "interfaces/BreInterfaces.h"

namespace kovax::bench {

struct DirectEngine {
  ComPtr<bre::IBreApplication> application;
  ComPtr<bre::IBreWorkspace> workspace;
  ComPtr<bre::IBreEnvironment> environment;
  std::vector<ComPtr<bre::IBreComponent>> components;  // in the order asked for
  ComPtr<bre::IPhysProp> calculator;                   // of all of them
};

// An environment named after `package` with that package loaded and the components of
// `cas` added, through the tests' engine session. Throws when a step fails.
DirectEngine openDirectEngine(const char* package, const std::vector<int32_t>& cas);

}  // namespace kovax::bench
