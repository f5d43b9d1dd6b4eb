#include "flash/FlashCodes.h"

#include "flash/FlashArguments.h"

namespace kovax {

namespace {

// A duty (codes 1, 4) or entropy flow (code 6) spread over the total flow is added to the
// feed's molar value; the engine takes the product's molar value per mol, not per kmol.
double productMolarValue(const double* stream, int32_t n, int specificSlot, double flowValue) {
  const double totalFlow = stream[n + streamslot::kTotalFlow];
  const double molecularWeight = stream[n + streamslot::kMolecularWeight];
  return (molecularWeight * stream[n + specificSlot] + flowValue / totalFlow) / 1000.0;
}

FlashCodeLookup supported(int32_t type1, double value1, int32_t type2, double value2, bool vapourFractionSpec) {
  FlashCodeLookup lookup;
  lookup.supported = true;
  lookup.spec = FlashSolveSpec{type1, value1, type2, value2, vapourFractionSpec};
  return lookup;
}

FlashCodeLookup refused(const char* text) {
  FlashCodeLookup lookup;
  lookup.refusal = text;
  return lookup;
}

}  // namespace

FlashCodeLookup LookUpFlashCode(int32_t flashCode, double spec1, double spec2, const double* stream, int32_t n) {
  using namespace solvetype;
  switch (flashCode) {
    case 1:  // pressure, heat duty
      return supported(kPressure, spec1, kMolarEnthalpy,
                       productMolarValue(stream, n, streamslot::kSpecificEnthalpy, spec2), false);
    case 2:  // temperature, pressure
      return supported(kTemperature, spec1, kPressure, spec2, false);
    case 3:  // pressure, vapour fraction
      return supported(kPressure, spec1, kVapourFraction, spec2, true);
    case 4:  // temperature, heat duty
      return supported(kTemperature, spec1, kMolarEnthalpy,
                       productMolarValue(stream, n, streamslot::kSpecificEnthalpy, spec2), false);
    case 5:  // temperature, vapour fraction
      return supported(kTemperature, spec1, kVapourFraction, spec2, true);
    case 6:  // pressure, entropy flow
      return supported(kPressure, spec1, kMolarEntropy,
                       productMolarValue(stream, n, streamslot::kSpecificEntropy, spec2), false);
    case 7:
      return refused("Error in KOVAX_FLASHCALCULATE: P,U flash not supported by BRE");
    default:
      return refused("Error in KOVAX_FLASHCALCULATE: Invalid flash code");
  }
}

}  // namespace kovax
