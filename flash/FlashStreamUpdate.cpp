/*
 * Blends the vapour and whole-liquid molar values of a solved flash by the vapour fraction and
 * stores them after the n component flows of the host's stream. The volume, enthalpy, entropy and
 * fraction in args must be filled beforehand. Both divisors are tested before the first write, so
 * a refusal changes nothing.
 */
#include "flash/FlashStreamUpdate.h"

#include <cstdio>

#include "flash/FlashFailure.h"
#include "interfaces/HostFlashCodes.h"

namespace kovax {

bool UpdateHostStream(const FlashArguments& args) {
  using namespace streamslot;
  double* const tail = args.stream + args.n;
  const double v = *args.vapourFraction;
  const double molecularWeight = tail[kMolecularWeight];
  // With v = 0.5 and molar volumes 0.9 and 0.1 this is 0.5; a molecular weight of 18 then gives a
  // density of 36 below.
  const double molarVolume = v * *args.volume.vapour + (1.0 - v) * *args.volume.liquid;

  char text[256];
  if (molecularWeight == 0.0) {
    std::snprintf(text, sizeof text,
                  "Error in KOVAX_FLASHCALCULATE: stream not updated: its molecular weight (stream value %d) is 0; "
                  "give the stream its molecular weight",
                  static_cast<int>(args.n + kMolecularWeight + 1));
    FailFlash(args, {text});
    return false;
  }
  if (molarVolume == 0.0) {
    std::snprintf(text, sizeof text,
                  "Error in KOVAX_FLASHCALCULATE: stream not updated: the flash result has a molar volume of 0 "
                  "(vapour fraction %g), so the density is not defined",
                  v);
    FailFlash(args, {text});
    return false;
  }

  // Only a solved flash gets here: its code is one of the table's.
  const int freeSlot = flashcode::FreeStreamSlot(*flashcode::FlashCodeOf(args.flashCode));
  // A temperature or pressure that is not the free slot keeps the value the host put there.
  if (freeSlot == kTemperature) tail[kTemperature] = *args.temperature;
  if (freeSlot == kPressure) tail[kPressure] = *args.pressure;
  // Enthalpy and entropy on the same basis: molar value per unit of molecular weight.
  tail[kSpecificEnthalpy] = (v * *args.enthalpy.vapour + (1.0 - v) * *args.enthalpy.liquid) / molecularWeight;
  tail[kSpecificEntropy] = (v * *args.entropy.vapour + (1.0 - v) * *args.entropy.liquid) / molecularWeight;
  tail[kVapourFraction] = v;
  tail[kLiquidFraction] = 1.0 - v;
  tail[kDensity] = molecularWeight / molarVolume;
  *args.nListed = args.n;
  // Component numbers are one-based: n = 3 gives 1, 2, 3.
  for (int32_t i = 0; i < args.n; ++i) args.componentList[i] = i + 1;
  return true;
}

}  // namespace kovax
