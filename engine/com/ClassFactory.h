// The class factories of the engine's three creatable classes.
#pragma once

#include "common/ComPtr.h"
#include "common/KovaxCom.h"

namespace zivare::com {

// A new factory (one reference) for CLSID_BreApplication, CLSID_BreStream or
// CLSID_BreFlash; empty for any other class. Throws std::bad_alloc when out of memory.
kovax::ComPtr<IClassFactory> classFactoryFor(REFCLSID clsid);

}  // namespace zivare::com
