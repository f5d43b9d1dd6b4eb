// The stream update writes specific enthalpy and specific entropy on the basis the flash
// reads them (molar value / MW): a P-H or P-S flash of an updated stream at its own
// pressure with no duty or entropy flow must return to the stream's temperature. An
// entropy written 1000 times too small sends the P-S flash somewhere else entirely.
#include <cmath>

#include "tests/flash/FlashChecks.h"

namespace kovax::test {
namespace {

struct RoundTripCase {
  const char* label;
  const char* mixture;
  double T, P;
};

void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.label; }

const RoundTripCase kRoundTrips[] = {
    {"vapour", "ng10", 320.0, 5.0e6},
    {"two_phase", "ng10", 250.0, 4.0e6},
    {"liquid", "ng10", 150.0, 5.0e6},
    {"vapour_two_liquids", "water-hc", 300.0, 2.0e6},
};

class FlashRoundTrip : public FlashTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(FlashRoundTrip, PressureEnergyFlashOfTheUpdatedStreamReturnsToItsTemperature) {
  const RoundTripCase& c = GetParam();
  const ReferenceMixture& mixture = referenceMixture(c.mixture);
  if (!startHostFor(c.mixture)) return;
  FlashRequest tp;
  tp.flashCode = 2;
  tp.spec1 = c.T;
  tp.spec2 = c.P;
  tp.flows = flowsOf(mixture.z);
  const FlashOutcome first = host_.flash(tp);
  ASSERT_EQ(first.status, 0);
  const std::size_t n = first.zFeed.size();

  for (int code : {1, 6}) {
    SCOPED_TRACE(code == 1 ? "P-H" : "P-S");
    FlashRequest again;
    again.flashCode = code;
    again.flows = tp.flows;
    again.specificEnthalpy = first.stream[n + 3];
    again.specificEntropy = first.stream[n + 6];
    again.molecularWeight = first.stream[n + 8];
    again.spec1 = 0.0;  // the stream's own pressure, from the stream work area
    again.spec2 = 0.0;  // no duty, no entropy flow
    again.streamPressure = first.pressure;
    const FlashOutcome back = host_.flash(again);
    ASSERT_EQ(back.status, 0);
    EXPECT_NEAR(back.temperature, c.T, 1e-6);
    EXPECT_NEAR(back.pressure, c.P, 1e-6 * c.P);
    EXPECT_NEAR(back.vapourFraction, first.vapourFraction, 1e-8);
    EXPECT_NEAR(back.beta, first.beta, 1e-8);
    EXPECT_NEAR(back.stream[n + 1], c.T, 1e-6);  // codes 1 and 6 write the temperature back
    EXPECT_NEAR(back.stream[n + 3], first.stream[n + 3], 1e-8 * std::fabs(first.stream[n + 3]) + 1e-9);
    EXPECT_NEAR(back.stream[n + 6], first.stream[n + 6], 1e-8 * std::fabs(first.stream[n + 6]) + 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(States, FlashRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.label; });

}  // namespace
}  // namespace kovax::test
