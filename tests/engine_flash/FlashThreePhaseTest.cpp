// Vapour and two liquids: the T-P flash must find the second liquid wherever it exists,
// and the flashes built on it must return to the three-phase state.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/engine_flash/FlashChecks.h"
#include "tests/engine_flash/ReferenceTable.h"

namespace {

using namespace zivare::thermo;
using namespace flashtest;

int phasesPresent(const FlashResult& r) {
  int n = 0;
  for (const FlashPhase& p : r.phases) n += p.present ? 1 : 0;
  return n;
}

// At 2 MPa water + hydrocarbons are vapour and two liquids from 300 K (reference TP-1) to
// beyond 400 K (reference TH-1). The T-P flash used to stop at a vapour and one liquid of
// 57 % water wherever its three-phase start lost the trial phase, which showed as an
// enthalpy 8 kJ/mol too high and made the vapour-fraction flashes land at 315.5 K.
TEST(FlashThreePhase, TpFlashKeepsTheSecondLiquidAcrossTheThreePhaseRegion) {
  for (const char* eos : {"PR78", "SRK"}) {
    const ReferenceFeed& rm = referenceFeed("water-hc", eos);
    double previousH = -1e300;
    for (double T = 300; T <= 400; T += 5) {
      const std::string where = std::string(eos) + " T=" + std::to_string(T) + " K";
      const FlashSpec t{SpecType::Temperature, T}, p{SpecType::Pressure, 2e6};
      const FlashResult r = flash(*rm.mixture, rm.z, t, p);
      EXPECT_EQ(phasesPresent(r), 3) << where;
      expectConsistent(*rm.mixture, rm.z, r, t, p, where);
      EXPECT_GT(r.H, previousH) << where << ": the enthalpy must rise with T";
      previousH = r.H;
    }
  }
}

TEST(FlashThreePhase, VapourFractionFlashesReturnToTheThreePhaseState) {
  const ReferenceFeed& rm = referenceFeed("water-hc", "PR78");
  const FlashSpec t{SpecType::Temperature, 300}, p{SpecType::Pressure, 2e6};
  const FlashResult tp = flash(*rm.mixture, rm.z, t, p);
  ASSERT_EQ(phasesPresent(tp), 3);
  const FlashSpec vf{SpecType::VapourFraction, tp.phases[0].amount};
  const FlashResult pvf = flash(*rm.mixture, rm.z, p, vf);
  EXPECT_NEAR(pvf.T, 300, 1e-7 * 300);
  EXPECT_EQ(phasesPresent(pvf), 3);
  expectConsistent(*rm.mixture, rm.z, pvf, p, vf, "P-VF");
  const FlashResult tvf = flash(*rm.mixture, rm.z, t, vf);
  EXPECT_NEAR(tvf.P, 2e6, 1e-7 * 2e6);
  EXPECT_EQ(phasesPresent(tvf), 3);
  expectConsistent(*rm.mixture, rm.z, tvf, t, vf, "T-VF");
}

}  // namespace
