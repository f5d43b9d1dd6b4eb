// The plug-in's exported routines, found by name in the loaded library exactly as a host
// finds them: dlsym of the plain names natively, GetProcAddress of the decorated stdcall
// names on Windows.
#pragma once

#include <cstdint>
#include <string>

#include "common/KovaxCall.h"

namespace kovax::test {

using TavbreFn = void(KOVAX_STDCALL*)(const char*, const int32_t*, const int32_t*, const int32_t*, const int32_t*,
                                      const int32_t*, const double*, const double*, const double*, const double*,
                                      const int32_t*, double*, double*, int32_t*);
using BreidlFn = void(KOVAX_STDCALL*)(const char*, const double*, const double*, const double*, const int32_t*,
                                      const int32_t*, const void*, const int32_t*, const int32_t*, const int32_t*,
                                      const int32_t*, const int32_t*, const int32_t*, double*, double*, double*,
                                      double*, double*, double*, double*, double*, double*, double*, double*,
                                      double*, int32_t*);
using BreflshFn = void(KOVAX_STDCALL*)(double*, const void*, const void*, const void*, const int32_t*,
                                       const int32_t*, const void*, const void*, const void*, const void*,
                                       const void*, const void*, const int32_t*, double*, const void*, int32_t*,
                                       const double*, const double*);
using GetCasFn = void(KOVAX_STDCALL*)(int32_t*);
using TerminateFn = void(KOVAX_STDCALL*)();

struct PluginRoutines {
  TavbreFn tavbre = nullptr;
  BreidlFn breidl = nullptr;
  BreflshFn breflsh = nullptr;
  GetCasFn getcas = nullptr;
  TerminateFn terminate = nullptr;
};

// Loads the plug-in once per process and resolves the routines; a name that is missing
// is reported in `error` and left null.
const PluginRoutines& pluginRoutines(std::string* error = nullptr);

}  // namespace kovax::test
