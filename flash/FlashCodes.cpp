#include "flash/FlashCodes.h"

#include "flash/FlashArguments.h"
#include "interfaces/HostFlashCodes.h"

namespace kovax {

namespace {

using flashcode::Variable;

// A duty (codes 1, 4) or entropy flow (code 6) spread over the total flow is added to the
// feed's molar value; the engine takes the product's molar value per mol, not per kmol.
double productMolarValue(const double* stream, int32_t n, int specificSlot, double flowValue) {
  const double totalFlow = stream[n + streamslot::kTotalFlow];
  const double molecularWeight = stream[n + streamslot::kMolecularWeight];
  return (molecularWeight * stream[n + specificSlot] + flowValue / totalFlow) / 1000.0;
}

// One specified variable as Solve takes it: its type and its value.
struct SolveValue {
  int32_t type;
  double value;
};

SolveValue solveValue(Variable variable, double value, const double* stream, int32_t n) {
  using namespace solvetype;
  switch (variable) {
    case Variable::Temperature: return {kTemperature, value};
    case Variable::Pressure: return {kPressure, value};
    case Variable::VapourFraction: return {kVapourFraction, value};
    case Variable::HeatDuty:
      return {kMolarEnthalpy, productMolarValue(stream, n, streamslot::kSpecificEnthalpy, value)};
    default:  // the entropy flow; no supported code fixes the internal energy
      return {kMolarEntropy, productMolarValue(stream, n, streamslot::kSpecificEntropy, value)};
  }
}

FlashCodeLookup refused(const char* text) {
  FlashCodeLookup lookup;
  lookup.refusal = text;
  return lookup;
}

}  // namespace

FlashCodeLookup LookUpFlashCode(int32_t flashCode, double spec1, double spec2, const double* stream, int32_t n) {
  const flashcode::FlashCode* code = flashcode::FlashCodeOf(flashCode);
  if (!code) return refused("Error in KOVAX_FLASHCALCULATE: Invalid flash code");
  if (!code->supported) return refused("Error in KOVAX_FLASHCALCULATE: P,U flash not supported by BRE");
  const SolveValue first = solveValue(code->first, spec1, stream, n);
  const SolveValue second = solveValue(code->second, spec2, stream, n);
  FlashCodeLookup lookup;
  lookup.supported = true;
  lookup.spec = FlashSolveSpec{first.type, first.value, second.type, second.value,
                               code->second == Variable::VapourFraction};
  return lookup;
}

}  // namespace kovax
