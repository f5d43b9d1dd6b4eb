// Flash codes 1 to 6 in every phase region each can reach, through KOVAX_BREFLSH: the
// host's outputs against the engine's own answer in host units and against the reference
// flashes whose state the case reaches.
#include "tests/flash/FlashChecks.h"

namespace kovax::test {
namespace {

struct RegionCase {
  const char* label;
  const char* mixture;
  int code;
  double value1;          // T (K) or P (Pa)
  double value2;          // P, vapour fraction, or the product's H (J/mol) or S (J/(mol K))
  const char* reference;  // the reference flash of the same state
};

void PrintTo(const RegionCase& c, std::ostream* os) { *os << c.label; }

// Energy values are the reference states' own (flash-results.csv), so each case reaches
// the state of its reference row.
const RegionCase kCases[] = {
    // 2: temperature, pressure
    {"TP_vapour", "ng10", 2, 320.0, 5.0e6, "ng10/PR78/TP-1"},
    {"TP_two_phase", "ng10", 2, 250.0, 4.0e6, "ng10/PR78/TP-2"},
    {"TP_liquid", "ng10", 2, 150.0, 5.0e6, "ng10/PR78/TP-4"},
    {"TP_vapour_two_liquids", "water-hc", 2, 300.0, 2.0e6, "water-hc/PR78/TP-1"},
    {"TP_two_liquids", "water-hc", 2, 300.0, 2.0e7, "water-hc/PR78/TP-6"},
    // 1: pressure, heat duty
    {"PH_vapour", "ng10", 1, 5.0e6, -261.8895204717199, "ng10/PR78/PH-2"},
    {"PH_two_phase", "ng10", 1, 4.0e6, -4178.394474844266, "ng10/PR78/PH-1"},
    {"PH_liquid", "ng10", 1, 5.0e6, -14563.148400660955, "ng10/PR78/PH-3"},
    {"PH_vapour_two_liquids", "water-hc", 1, 2.0e6, -34971.065474902025, "water-hc/PR78/PH-1"},
    // 6: pressure, entropy flow
    {"PS_vapour", "ng10", 6, 5.0e6, -26.322557804370092, "ng10/PR78/PS-2"},
    {"PS_two_phase", "ng10", 6, 2.0e6, -45.56614226429414, "ng10/PR78/PS-1"},
    {"PS_liquid", "ng10", 6, 5.0e6, -91.65145361902964, "ng10/PR78/TP-4"},
    {"PS_vapour_two_liquids", "water-hc", 6, 1.0e5, -24.082437627287092, "water-hc/PR78/PS-1"},
    // 4: temperature, heat duty (not in the liquid: at these temperatures the liquid's
    // enthalpy is also met by a two-phase state at a lower pressure, and either answer is right)
    {"TH_vapour", "ng10", 4, 320.0, -261.8895204717199, "ng10/PR78/TP-1"},
    {"TH_two_phase", "ng10", 4, 250.0, -4178.394474844266, "ng10/PR78/TH-1"},
    {"TH_vapour_two_liquids", "water-hc", 4, 400.0, -19607.7075431665, "water-hc/PR78/TH-1"},
    // 3: pressure, vapour fraction
    {"PVF_bubble", "ng10", 3, 2.0e6, 0.0, "ng10/PR78/PVF-1"},
    {"PVF_dew", "ng10", 3, 2.0e6, 1.0, "ng10/PR78/PVF-2"},
    {"PVF_two_phase", "ng10", 3, 2.0e6, 0.5, "ng10/PR78/PVF-3"},
    {"PVF_dew_with_water", "water-hc", 3, 2.0e6, 1.0, "water-hc/PR78/PVF-1"},
    {"PVF_vapour_two_liquids", "water-hc", 3, 2.0e6, 0.13062182158537997, "water-hc/PR78/TP-1"},
    // 5: temperature, vapour fraction
    {"TVF_bubble", "ng10", 5, 200.0, 0.0, "ng10/PR78/TVF-1"},
    {"TVF_dew", "ng10", 5, 200.0, 1.0, "ng10/PR78/TVF-2"},
    {"TVF_two_phase", "ng10", 5, 180.0, 0.5, "ng10/PR78/TVF-3"},
    {"TVF_vapour_two_liquids", "water-hc", 5, 300.0, 0.13062182158537997, "water-hc/PR78/TP-1"},
};

class FlashRegions : public FlashTest, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(FlashRegions, OutputsAreTheEnginesAnswerInHostUnits) {
  const RegionCase& c = GetParam();
  const ReferenceMixture& mixture = referenceMixture(c.mixture);
  if (!startHostFor(c.mixture)) return;
  const double mw = host_.molecularWeightOf(mixture.z);
  const FlashOutcome out = host_.flash(requestFor(c.code, c.value1, c.value2, mixture.z, mw));
  const EngineFlash engine = engineAnswer(c.code, c.value1, c.value2, mixture, mixture.z);
  expectMatchesEngine(out, engine, c.code, host_.missing(), true);
  expectMatchesReference(out, referenceFlash(c.reference), mw, true);
}

INSTANTIATE_TEST_SUITE_P(Codes, FlashRegions, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<RegionCase>& info) { return info.param.label; });

// Without the update every other output is the same and the stream, nListed and the
// component list are left alone.
using FlashWithoutUpdate = FlashTest;
TEST_F(FlashWithoutUpdate, LeavesTheStreamAndFillsEverythingElse) {
  for (const RegionCase& c : {kCases[1], kCases[16], kCases[3]}) {
    SCOPED_TRACE(c.label);
    const ReferenceMixture& mixture = referenceMixture(c.mixture);
    if (!startHostFor(c.mixture)) return;
    FlashRequest request = requestFor(c.code, c.value1, c.value2, mixture.z, host_.molecularWeightOf(mixture.z));
    request.updateStream = 0;
    const FlashOutcome out = host_.flash(request);
    expectMatchesEngine(out, engineAnswer(c.code, c.value1, c.value2, mixture, mixture.z), c.code, host_.missing(),
                        false);
  }
}

}  // namespace
}  // namespace kovax::test
