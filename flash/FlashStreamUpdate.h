// The host's stream vector after a solved flash, on request: the temperature or pressure
// the flash code leaves free, specific enthalpy and entropy, phase fractions, density, and
// the component list.
#pragma once

#include "flash/FlashArguments.h"

namespace kovax {

// Returns false after reporting a result that would divide by zero; the stream, nListed
// and the component list are then left as they are.
bool UpdateHostStream(const FlashArguments& args);

}  // namespace kovax
