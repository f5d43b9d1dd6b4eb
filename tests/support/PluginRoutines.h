// The plug-in's exported routines, found by name in the loaded library exactly as a host
// finds them: dlsym of the plain names natively, GetProcAddress of the decorated stdcall
// names on Windows.
#pragma once

#include <cstdint>
#include <string>

#include "routines/KovaxRoutines.h"

namespace kovax::test {

// Each routine's type is its declaration's.
struct PluginRoutines {
  decltype(&KOVAX_TAVBRE) tavbre = nullptr;
  decltype(&KOVAX_BREIDL) breidl = nullptr;
  decltype(&KOVAX_BREFLSH) breflsh = nullptr;
  decltype(&KOVAX_GETCAS) getcas = nullptr;
  decltype(&KOVAX_TERMINATE) terminate = nullptr;
};

// Loads the plug-in once per process and resolves the routines; a name that is missing
// is reported in `error` and left null.
const PluginRoutines& pluginRoutines(std::string* error = nullptr);

}  // namespace kovax::test
