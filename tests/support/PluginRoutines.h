// The plug-in's exported routines, found by name in the loaded library exactly as a host
// finds them: dlsym of the plain names natively, GetProcAddress of the decorated stdcall
// names on Windows.
#pragma once

#include <cstdint>
#include <string>

#include "routines/RoutineTable.h"

namespace kovax::test {

using PluginRoutines = KovaxRoutineTable;

// Loads the plug-in once per process and resolves the routines; a name that is missing
// is reported in `error` and left null.
const PluginRoutines& pluginRoutines(std::string* error = nullptr);

}  // namespace kovax::test
