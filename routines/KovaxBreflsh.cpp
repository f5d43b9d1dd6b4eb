#include <cstring>

#include "common/FpGuard.h"
#include "diagnostics/BreDiagnostics.h"
#include "flash/KovaxFlashCalculate.h"
#include "interfaces/HostFlashCodes.h"
#include "interfaces/HostServices.h"
#include "interfaces/HostWorkAreaLayout.h"
#include "routines/KovaxRoutines.h"

namespace {

using namespace kovax::hostlayout;

char* bytesOf(int32_t* area) { return reinterpret_cast<char*>(area); }
int32_t integerAt(int32_t* area, int byteOffset) {
  int32_t value;
  std::memcpy(&value, bytesOf(area) + byteOffset, sizeof value);
  return value;
}
double* realAt(int32_t* area, int byteOffset) { return reinterpret_cast<double*>(bytesOf(area) + byteOffset); }
int32_t* integerAddress(int32_t* area, int byteOffset) {
  return reinterpret_cast<int32_t*>(bytesOf(area) + byteOffset);
}

// RB(k) and IB(k) of the pool, 1-based.
double* poolReal(int32_t k) { return reinterpret_cast<double*>(bytesOf(HOST_POOL) + 8 * (k - 1)); }
int32_t* poolInteger(int32_t k) { return &HOST_POOL[k - 1]; }

// The four phase slots of one property, in the flash's order: whole liquid, first
// liquid, second liquid, vapour (the area holds vapour first).
struct PhaseSlots {
  double* liquid;
  double* liquid1;
  double* liquid2;
  double* vapour;
};
PhaseSlots phaseSlots(int vapourByteOffset) {
  return {realAt(HOST_FLASHWORK, vapourByteOffset + 8), realAt(HOST_FLASHWORK, vapourByteOffset + 16),
          realAt(HOST_FLASHWORK, vapourByteOffset + 24), realAt(HOST_FLASHWORK, vapourByteOffset)};
}

// The value of the flash code that is a pressure takes the stream's when it is not above 0.
void applyDefaultPressure(int32_t flashCode, double* spec1, double* spec2) {
  const kovax::flashcode::FlashCode* code = kovax::flashcode::FlashCodeOf(flashCode);
  if (!code) return;
  const int pressureValue = kovax::flashcode::PressureValue(*code);
  if (pressureValue == 0) return;
  double* pressure = pressureValue == 1 ? spec1 : spec2;
  if (!(*pressure > 0.0)) *pressure = *realAt(HOST_STREAMWORK, kStreamPressure);
}

// Argument 5 names a block the host does not have: no package can be named, so the flash
// is refused with the flash's failure status and host error, and nothing else is touched.
void refuseMissingNameBlock(int32_t blockId, int32_t* status) {
  *status = -1;
  const kovax::BreText text = kovax::BreFormat(
      "Error in KOVAX_BREFLSH: the host has no block with ID %d to name the property package; pass the ID of the "
      "block that holds the package name",
      static_cast<int>(blockId));
  kovax::BreFail({text.text});
}

}  // namespace

KOVAX_EXTERN_C KOVAX_EXPORT void KOVAX_STDCALL KOVAX_BREFLSH(double* stream, const void*, const void*, const void*,
                                                             const int32_t* nameBlockId, const int32_t* flashCode,
                                                             const void*, const void*, const void*, const void*,
                                                             const void*, const void*, const int32_t* updateStream,
                                                             double* kValueArray, const void*, int32_t* status,
                                                             const double* spec1, const double* spec2) {
  kovax::FpGuard fpGuard;
  if (*nameBlockId == 0) return;

  const int32_t nameLocation = HOST_FINDBLOCK(nameBlockId);
  if (nameLocation <= 0) {
    refuseMissingNameBlock(*nameBlockId, status);
    return;
  }
  char name[8];
  std::memcpy(name, poolInteger(nameLocation), sizeof name);
  double firstValue = *spec1;
  double secondValue = *spec2;
  applyDefaultPressure(*flashCode, &firstValue, &secondValue);

  // The work areas are read now: the host may have moved its arrays since the last flash.
  const int32_t s1 = integerAt(HOST_STREAMWORK, kStreamS1);
  const int32_t s2 = integerAt(HOST_STREAMWORK, kStreamS2);
  double* compositions[5];
  for (int a = 0; a < 5; ++a) compositions[a] = poolReal(s1 + integerAt(HOST_FLASHWORK, kFlashZFeedOffset + 4 * a));
  int32_t* componentList = poolInteger(s2 + integerAt(HOST_FLASHWORK, kFlashListOffset));
  double* kLiquid1 = kValueArray + (integerAt(HOST_FLASHWORK, kFlashK1Position) - 1);
  double* kLiquid2 = kValueArray + (integerAt(HOST_FLASHWORK, kFlashK2Position) - 1);
  const PhaseSlots volume = phaseSlots(kFlashVapourVolume);
  const PhaseSlots enthalpy = phaseSlots(kFlashVapourEnthalpy);
  const PhaseSlots entropy = phaseSlots(kFlashVapourEntropy);
  const PhaseSlots value11 = phaseSlots(kFlashVapourValue11);

  KOVAX_FLASHCALCULATE(name, HOST_COMPCOUNTS, stream, flashCode, &firstValue, &secondValue,
                       realAt(HOST_STREAMWORK, kStreamTemperature), realAt(HOST_STREAMWORK, kStreamPressure),
                       compositions[0], compositions[1], compositions[2], compositions[3], compositions[4], kLiquid1,
                       kLiquid2, volume.liquid, volume.liquid1, volume.liquid2, volume.vapour, enthalpy.liquid,
                       enthalpy.liquid1, enthalpy.liquid2, enthalpy.vapour, entropy.liquid, entropy.liquid1,
                       entropy.liquid2, entropy.vapour, value11.liquid, value11.liquid1, value11.liquid2,
                       value11.vapour, realAt(HOST_STREAMWORK, kStreamBeta),
                       realAt(HOST_STREAMWORK, kStreamVapourFraction), HOST_RGLOBALS,
                       integerAddress(HOST_STREAMWORK, kStreamListed), componentList, updateStream, status);
}
