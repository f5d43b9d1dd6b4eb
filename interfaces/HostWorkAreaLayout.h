// Where the host keeps a flash's inputs and results: byte offsets in its stream work area
// (HOST_STREAMWORK) and flash work area (HOST_FLASHWORK). The flash routine reads and
// writes them; the simulated host and the command line lay them out and read them back.
#pragma once

namespace kovax::hostlayout {

// Stream work area.
constexpr int kStreamS1 = 0;  // base of the stream work reals in RB
constexpr int kStreamS2 = 4;  // base of the stream work integers in IB
constexpr int kStreamListed = 8;
constexpr int kStreamTemperature = 64;
constexpr int kStreamPressure = 72;
constexpr int kStreamVapourFraction = 80;
constexpr int kStreamBeta = 96;

// Flash work area.
constexpr int kFlashK1Position = 24;
constexpr int kFlashK2Position = 28;
constexpr int kFlashZFeedOffset = 56;  // F15 .. F19: five consecutive words
constexpr int kFlashListOffset = 100;  // F26
// Each group of four holds vapour, whole liquid, liquid 1, liquid 2, 8 bytes apart.
constexpr int kFlashVapourEnthalpy = 184;
constexpr int kFlashVapourEntropy = 216;
constexpr int kFlashVapourVolume = 248;
constexpr int kFlashVapourValue11 = 280;

}  // namespace kovax::hostlayout
