// T-P then P-H back over the natural gas's working range: every P-H flash must return
// to the T-P temperature.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine_flash/FlashChecks.h"
#include "tests/engine_flash/ReferenceTable.h"

namespace {

using namespace zivare::thermo;
using namespace flashtest;

TEST(FlashSweep, PHReturnsToTheTPTemperatureOverTheGasRange) {
  const ReferenceMixture& rm = referenceMixture("ng10", "PR78");
  double worst = 0;
  for (int iT = 0; iT < 10; ++iT)
    for (int iP = 0; iP < 10; ++iP) {
      const double T = 150 + iT * (400.0 - 150.0) / 9, P = 1e5 + iP * (15e6 - 1e5) / 9;
      const std::string where = "T=" + std::to_string(T) + " K, P=" + std::to_string(P) + " Pa";
      const FlashSpec t{SpecType::Temperature, T}, p{SpecType::Pressure, P};
      FlashResult tp, ph;
      try {
        tp = flash(*rm.mixture, rm.z, t, p);
        expectConsistent(*rm.mixture, rm.z, tp, t, p, where + " T-P");
        const FlashSpec h{SpecType::Enthalpy, tp.H};
        ph = flash(*rm.mixture, rm.z, p, h);
        expectConsistent(*rm.mixture, rm.z, ph, p, h, where + " P-H");
      } catch (const ThermoError& e) {
        ADD_FAILURE() << where << ": " << e.what();
        continue;
      }
      worst = std::max(worst, std::fabs(ph.T - T));
      EXPECT_NEAR(ph.T, T, 1e-6) << where;
    }
  std::printf("sweep: worst |T(P-H) - T(T-P)| = %.3g K\n", worst);
}

}  // namespace
