// The gas constant and the reference state of every enthalpy and entropy the engine gives:
// the ideal gas at 298.15 K and 101325 Pa has H = 0 and S = 0 for every component.
#pragma once

namespace zivare::thermo {

inline constexpr double kGasConstant = 8.31446261815324;  // J/(mol K)
inline constexpr double kReferenceT = 298.15;             // K
inline constexpr double kReferenceP = 101325.0;           // Pa

}  // namespace zivare::thermo
