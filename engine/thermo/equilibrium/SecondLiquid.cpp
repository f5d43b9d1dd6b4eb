/*
 * Scans the components for water's CAS number, and that result alone decides whether two liquids
 * are possible.
 */
#include "engine/thermo/equilibrium/SecondLiquid.h"

namespace zivare::thermo::equilibrium {

namespace {
constexpr long kWaterCas = 7732185;
}

int waterIndex(const Mixture& mixture) {
  for (std::size_t i = 0; i < mixture.size(); ++i)
    if (mixture.component(i).casInt == kWaterCas) return static_cast<int>(i);
  return -1;
}

// Water may be component 0, so only -1 means absent.
bool mayFormTwoLiquids(const Mixture& mixture) { return waterIndex(mixture) >= 0; }

}  // namespace zivare::thermo::equilibrium
