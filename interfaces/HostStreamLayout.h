// The host's stream vector: n component flows, then nine values at fixed slots after them.
// The flash routine reads and updates it; the simulated host and the command line fill it
// and read it back.
#pragma once

namespace kovax::streamslot {

// Positions after the n component flows: stream[n + slot].
inline constexpr int kTotalFlow = 0;
inline constexpr int kTemperature = 1;
inline constexpr int kPressure = 2;
inline constexpr int kSpecificEnthalpy = 3;
inline constexpr int kVapourFraction = 4;
inline constexpr int kLiquidFraction = 5;
inline constexpr int kSpecificEntropy = 6;
inline constexpr int kDensity = 7;
inline constexpr int kMolecularWeight = 8;
// Values after the flows: the vector holds n + kValues doubles.
inline constexpr int kValues = 9;

}  // namespace kovax::streamslot
