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

// The mixture codes, 3 to 8, in one unsigned compare: the common request asks for one.
inline bool BreIsMixtureCode(int32_t code) { return static_cast<uint32_t>(code) - 3u <= 5u; }

inline BreCalcFamily BreCalcFamilyOf(int32_t code) {
  if (BreIsMixtureCode(code)) return BreCalcFamily::Mixture;
  if (code == 1 || code == 9 || code == 22) return BreCalcFamily::Component;
  if (code == 10) return BreCalcFamily::InterPhase;
  return BreCalcFamily::Invalid;
}

}  // namespace kovax
