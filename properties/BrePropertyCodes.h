// Which engine operations answer a property code for a list of several components (or
// none). A one-component request goes to the pure operations whatever its code.
#pragma once

#include <cstdint>

namespace kovax {

enum class BreCalcFamily {
  Component,   // 1, 9, 22: one double per component
  Mixture,     // 3 to 8: one double
  InterPhase,  // 10: one double between two compositions
  Invalid,     // every other code
};

inline BreCalcFamily BreCalcFamilyOf(int32_t code) {
  if (code == 1 || code == 9 || code == 22) return BreCalcFamily::Component;
  if (code >= 3 && code <= 8) return BreCalcFamily::Mixture;
  if (code == 10) return BreCalcFamily::InterPhase;
  return BreCalcFamily::Invalid;
}

}  // namespace kovax
