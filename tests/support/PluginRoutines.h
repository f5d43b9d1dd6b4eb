// The plug-in's exported routines, found by name in the loaded library exactly as a host
// finds them: dlsym of the plain names natively, GetProcAddress of the decorated stdcall
// names on Windows.
#pragma once

#include <cstdint>
#include <string>

#include "routines/KovaxRoutines.h"

namespace kovax::test {

// Each routine's type is its declaration's.
using TavbreFn = decltype(&KOVAX_TAVBRE);
using BreidlFn = decltype(&KOVAX_BREIDL);
using BreflshFn = decltype(&KOVAX_BREFLSH);
using GetCasFn = decltype(&KOVAX_GETCAS);
using TerminateFn = decltype(&KOVAX_TERMINATE);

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
