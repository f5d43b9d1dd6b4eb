// The host's flash codes: which two variables each fixes and how they reach the engine's
// Solve (types 0 temperature, 1 pressure, 2 vapour fraction, 26 molar enthalpy, 29 molar
// entropy; engine molar values are 1/1000 of the host's).
#pragma once

#include <cstdint>

namespace kovax {

namespace solvetype {
inline constexpr int32_t kTemperature = 0;
inline constexpr int32_t kPressure = 1;
inline constexpr int32_t kVapourFraction = 2;
inline constexpr int32_t kMolarEnthalpy = 26;
inline constexpr int32_t kMolarEntropy = 29;
}  // namespace solvetype

struct FlashSolveSpec {
  int32_t type1 = 0;
  double value1 = 0;
  int32_t type2 = 0;
  double value2 = 0;
  bool vapourFractionSpec = false;  // codes 3 and 5: both phases are read even when one is absent
};

struct FlashCodeLookup {
  bool supported = false;
  FlashSolveSpec spec;            // when supported
  const char* refusal = nullptr;  // the text when not
};

// stream: the host's stream vector of n + 9 values; its total flow, specific enthalpy,
// specific entropy and molecular weight enter the energy specifications.
FlashCodeLookup LookUpFlashCode(int32_t flashCode, double spec1, double spec2, const double* stream, int32_t n);

}  // namespace kovax
