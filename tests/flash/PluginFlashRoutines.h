// The plug-in's routines a flash needs, found by name in the loaded library as a host
// finds them: dlsym of the plain names natively, GetProcAddress of the decorated stdcall
// names on Windows.
#pragma once

#include <cstdint>
#include <string>

#include "common/KovaxCall.h"

namespace kovax::test {

using BreflshFn = void(KOVAX_STDCALL*)(double*, const void*, const void*, const void*, const int32_t*,
                                       const int32_t*, const void*, const void*, const void*, const void*,
                                       const void*, const void*, const int32_t*, double*, const void*, int32_t*,
                                       const double*, const double*);
using GetCasFn = void(KOVAX_STDCALL*)(int32_t*);
using TerminateFn = void(KOVAX_STDCALL*)();

struct PluginFlashRoutines {
  BreflshFn breflsh = nullptr;
  GetCasFn getcas = nullptr;
  TerminateFn terminate = nullptr;
};

// Loads the plug-in once per process; a missing name is reported in `error` and left null.
const PluginFlashRoutines& pluginFlashRoutines(std::string* error = nullptr);

}  // namespace kovax::test
