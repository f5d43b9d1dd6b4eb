// T-P then P-H back over each mixture's working range: every P-H flash must return to
// the T-P temperature.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine_flash/FlashChecks.h"
#include "tests/engine_flash/ReferenceTable.h"

namespace {

using namespace zivare::thermo;
using namespace flashtest;

struct SweepRange {
  const char* label;
  const char* mixture;
  const char* eos;
  double tLow, tHigh, pLow, pHigh;  // K, Pa
};

// The natural gas over its working range; water + hydrocarbons across the region of
// vapour and two liquids, where a T-P flash that misses the second liquid gives an
// enthalpy the P-H flash finds again at another temperature.
const SweepRange kRanges[] = {
    {"ng10_PR78", "ng10", "PR78", 150, 400, 1e5, 15e6},
    {"water_hc_PR78", "water-hc", "PR78", 280, 500, 1e5, 15e6},
    {"water_hc_SRK", "water-hc", "SRK", 280, 500, 1e5, 15e6},
};

class FlashSweep : public ::testing::TestWithParam<SweepRange> {};

TEST_P(FlashSweep, PHReturnsToTheTPTemperature) {
  const SweepRange& range = GetParam();
  const ReferenceFeed& rm = referenceFeed(range.mixture, range.eos);
  double worst = 0;
  for (int iT = 0; iT < 10; ++iT)
    for (int iP = 0; iP < 10; ++iP) {
      const double T = range.tLow + iT * (range.tHigh - range.tLow) / 9;
      const double P = range.pLow + iP * (range.pHigh - range.pLow) / 9;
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
  std::printf("sweep %s: worst |T(P-H) - T(T-P)| = %.3g K\n", range.label, worst);
}

INSTANTIATE_TEST_SUITE_P(Ranges, FlashSweep, ::testing::ValuesIn(kRanges),
                         [](const ::testing::TestParamInfo<SweepRange>& info) { return info.param.label; });

}  // namespace
