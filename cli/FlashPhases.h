// A flash's answer as an engineer reads it: the phases that are there, each named and
// with its amount, molar mass, density, Z, H, S, V and Cp, built from the host's work areas.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/FlashRun.h"
#include "cli/StreamInput.h"

namespace kovax::cli {

// R in J/(kmol K), for Z = P V / (R T) with the host's molar volume.
inline constexpr double kGasConstantPerKmol = 8314.46261815324;

struct PhaseView {
  std::string name;            // vapour, liquid, aqueous liquid; liquid 1 and liquid 2 when both are alike
  bool incipient = false;      // none of the feed in it: the first bubble or drop at a bubble or dew point
  double moleShare = 0;        // of the feed's amount
  double massShare = 0;        // of the feed's mass
  double amount = 0;           // kmol/s
  double molarMass = 0;        // kg/kmol
  double density = 0;          // kg/m3
  double z = 0;                // P V / (R T)
  double h = 0, s = 0, v = 0;  // J/kmol, J/(kmol K), m3/kmol
  std::optional<double> cp;    // J/(kmol K); none when the host's value is not a number
  std::vector<double> x;       // mole fractions
  // y/x of each component against the vapour, for a liquid shown beside a vapour; none
  // where the plug-in wrote none (its missing value).
  std::vector<std::optional<double>> k;
};

struct FlashView {
  std::vector<PhaseView> phases;  // vapour first, then the liquids, only those there
  // The whole stream, mixed from its phases: per kmol, and its density.
  double h = 0, s = 0, v = 0, density = 0, z = 0;
  std::optional<double> cp;  // only for a single phase: a mixture of phases has none
  bool hasVapour() const { return !phases.empty() && phases.front().name == "vapour"; }
};

// The outcome must be of a flash that succeeded.
FlashView viewOfFlash(const StreamInput& stream, const FlashOutcome& flash);

// The flash code's pair, "T-P", "P-H", "P-VF", "T-H", "T-VF" or "P-S".
std::string specificationPair(int code);

}  // namespace kovax::cli
