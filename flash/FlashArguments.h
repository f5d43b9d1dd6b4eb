// The flash routine's arguments gathered in one place, so that each stage of the flash
// takes them as one value. Nothing here is owned: every pointer is the caller's.
#pragma once

#include <cstdint>

#include "interfaces/HostStreamLayout.h"

namespace kovax {

// The four values of one property for the phases of a flash.
struct FlashPhaseValues {
  double* liquid;  // whole liquid: both liquids mixed by beta
  double* liquid1;
  double* liquid2;
  double* vapour;
};

struct FlashArguments {
  const char* packageName;  // 8 characters, no terminating zero
  int32_t n;                // host components
  double* stream;           // n + 9 values
  int32_t flashCode;
  double spec1, spec2;
  double* temperature;
  double* pressure;
  double* zFeed;
  double* xLiquid;
  double* xLiquid1;
  double* xLiquid2;
  double* yVapour;
  double* kLiquid1;
  double* kLiquid2;
  FlashPhaseValues volume, enthalpy, entropy, value11;
  double* beta;
  double* vapourFraction;
  double missing;
  int32_t* nListed;
  int32_t* componentList;
  int32_t updateStream;
  int32_t* status;
};

}  // namespace kovax
