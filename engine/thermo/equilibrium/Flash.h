// Two-specification flashes of a feed on a Mixture: stability analysis, vapour, first
// and second liquid, bubble and dew points. A flash that does not converge throws
// ThermoError(NotConverged) naming the specified pair and its values; it never returns
// an unconverged state.
#pragma once

#include <array>
#include <vector>

#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo {

// Specification types, numbered as the engine's Solve takes them.
enum class SpecType : int { Temperature = 0, Pressure = 1, VapourFraction = 2, Enthalpy = 26, Entropy = 29 };

struct FlashSpec {
  SpecType type;
  double value;  // K, Pa, mole fraction of feed, J/mol, J/(mol K)
};

// Phase slots: 0 vapour, 1 first liquid, 2 second liquid (the one richer in water when
// water is present, else the denser one).
struct FlashPhase {
  bool present = false;  // amount > 0, or the incipient phase at a bubble or dew point
  double amount = 0;     // fraction of the feed (0 for an incipient or absent phase)
  Root root = Root::Vapour;
  std::vector<double> x;  // mole fractions, in the mixture's order (empty when absent)

  // Absent, as a new phase, with the room of x kept for the next result.
  void clear() {
    present = false;
    amount = 0;
    root = Root::Vapour;
    x.clear();
  }
};

struct FlashResult {
  double T = 0, P = 0;
  std::array<FlashPhase, 3> phases;
  double H = 0, S = 0;  // overall molar enthalpy and entropy of the feed at the result
  int iterations = 0;
};

// Any of the pairs T-P, P-H, P-S, P-VF, T-VF, T-H, in either order. Another pair, a
// value out of range or a bad feed: ThermoError(InvalidInput).
FlashResult flash(const Mixture& mixture, const std::vector<double>& z, FlashSpec first, FlashSpec second);

// The same flash into `result`, whose phases keep the room of their compositions: a caller
// that keeps its result from flash to flash allocates nothing for it once warm. On a throw
// `result` holds no answer.
void flash(const Mixture& mixture, const std::vector<double>& z, FlashSpec first, FlashSpec second,
           FlashResult& result);

}  // namespace zivare::thermo
