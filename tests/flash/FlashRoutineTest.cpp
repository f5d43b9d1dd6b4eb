// KOVAX_BREFLSH's own rules: nothing done for block 0, the default pressure, the name
// taken from exactly the block's first two words; and the feed, name and phase-split rules
// of the flash.
#include <cmath>
#include <cstring>

#include "engine/com/ZivAreControl.h"
#include "tests/flash/FlashChecks.h"

namespace kovax::test {
namespace {

const std::vector<double>& ng10z() { return referenceMixture("ng10").z; }

using FlashRoutine = FlashTest;

TEST_F(FlashRoutine, BlockZeroDoesNothingAtAll) {
  if (!startHostFor("ng10")) return;
  FlashRequest request;
  request.flows = flowsOf(ng10z());
  request.spec1 = 250.0;
  request.spec2 = 4.0e6;
  request.statusBefore = 777;
  const FlashOutcome out = host_.flashWithoutName(request);
  EXPECT_EQ(out.status, 777);
  EXPECT_TRUE(out.hostUntouched);
  EXPECT_TRUE(out.services.empty());
  EXPECT_EQ(ZivAreControl_CallCount("Create:Stream"), 0);
}

// Argument 5 naming a block the host does not have names no package: the flash is refused
// with a text naming the ID, before any output or engine object is touched.
TEST_F(FlashRoutine, NameBlockTheHostLacksIsRefusedNamingIt) {
  if (!startHostFor("ng10")) return;
  for (int32_t id : {987654, -3}) {
    SCOPED_TRACE(id);
    ZivAreControl_Reset();
    FlashRequest request;
    request.flows = flowsOf(ng10z());
    request.spec1 = 250.0;
    request.spec2 = 4.0e6;
    request.nameBlockId = id;
    const FlashOutcome out = host_.flash(request);
    EXPECT_EQ(out.status, -1);
    EXPECT_EQ(out.history,
              (std::vector<std::string>{"Error in KOVAX_BREFLSH: the host has no block with ID " + std::to_string(id) +
                                        " to name the property package; pass the ID of the block "
                                        "that holds the package name"}));
    EXPECT_TRUE(printedCalculationError(out));
    EXPECT_TRUE(textsBeforeHostError(out));
    EXPECT_TRUE(out.hostUntouched);
    EXPECT_EQ(ZivAreControl_CallCount("Create:Stream"), 0);
  }
}

// Codes whose pressure is not above 0 take the stream work area's; the host's own
// argument keeps what it held. Other specifications pass unchanged, 0 included.
struct DefaultPressureCase {
  const char* label;
  int code;
  double spec1, spec2;
  double engine1, engine2;  // what the engine must have been given (energy values J/mol)
  bool engineFails;         // code 4 with temperature 0: passed on unchanged, refused by Solve
};

TEST_F(FlashRoutine, PressureNotAboveZeroIsTheStreamsPressure) {
  if (!startHostFor("ng10")) return;
  const ReferenceMixture& ng10 = referenceMixture("ng10");
  const double mw = host_.molecularWeightOf(ng10.z);
  const double streamPressure = 4.0e6;
  const double h = -4178.394474844266;  // J/mol, the two-phase state at 250 K and 4 MPa
  const DefaultPressureCase cases[] = {
      {"code 1, pressure 0", 1, 0.0, 0.0, streamPressure, h, false},
      {"code 1, pressure -3", 1, -3.0, 0.0, streamPressure, h, false},
      // Not greater than 0, not "at most 0": a pressure that is not a number is replaced too.
      {"code 1, pressure NaN", 1, std::nan(""), 0.0, streamPressure, h, false},
      {"code 2, pressure NaN", 2, 250.0, std::nan(""), 250.0, streamPressure, false},
      {"code 3, pressure 0", 3, 0.0, 0.5, streamPressure, 0.5, false},
      {"code 6, pressure 0", 6, 0.0, 0.0, streamPressure, -38.679013896487206, false},
      {"code 2, pressure 0", 2, 250.0, 0.0, 250.0, streamPressure, false},
      {"code 4, duty 0", 4, 250.0, 0.0, 250.0, h, false},
      {"code 4, temperature 0", 4, 0.0, 0.0, 0.0, h, true},
  };
  for (const DefaultPressureCase& c : cases) {
    SCOPED_TRACE(c.label);
    FlashRequest request;
    request.flashCode = c.code;
    request.flows = flowsOf(ng10.z);
    request.spec1 = c.spec1;
    request.spec2 = c.spec2;
    request.specificEnthalpy = 1000.0 * h / mw;
    request.specificEntropy = 1000.0 * -38.679013896487206 / mw;
    request.streamPressure = streamPressure;
    const FlashOutcome out = host_.flash(request);
    // Bytes, not values: the host's NaN must stay the same NaN.
    EXPECT_EQ(std::memcmp(&out.spec1After, &c.spec1, sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(&out.spec2After, &c.spec2, sizeof(double)), 0);
    if (c.engineFails) {
      EXPECT_EQ(out.status, -1);
      ASSERT_FALSE(out.history.empty());
      EXPECT_EQ(out.history[0], "Error in KOVAX_FLASHCALCULATE: Solve call failed");
      continue;
    }
    expectMatchesEngine(out, engineAnswer(c.code, c.engine1, c.engine2, ng10, ng10.z), c.code, host_.missing(), true);
  }
}

TEST_F(FlashRoutine, CodeSevenIsRefusedAfterItsOwnDefaultPressure) {
  if (!startHostFor("ng10")) return;
  FlashRequest request;
  request.flashCode = 7;
  request.flows = flowsOf(ng10z());
  request.streamPressure = 2.0e6;
  const FlashOutcome out = host_.flash(request);
  EXPECT_EQ(out.status, -1);
  EXPECT_EQ(out.history, std::vector<std::string>{"Error in KOVAX_FLASHCALCULATE: P,U flash not supported by BRE"});
  EXPECT_EQ(out.spec1After, 0.0);
}

// The name is the block's first 8 characters, cut at the first blank: an 8-character name
// that the engine does not know shows in its load message whole and alone.
TEST_F(FlashRoutine, NameIsTheBlocksFirstTwoWordsCutAtTheFirstBlank) {
  if (!startHostFor("ng10")) return;
  struct NameCase {
    const char* block;
    const char* loadFailure;  // null: the flash succeeds with PR
  };
  const NameCase cases[] = {
      {"PR", nullptr},
      {"PR XYZ", nullptr},
      {"PRXXXXXX", "Failed to load BRE property package PRXXXXXX"},
      {" PR", "Failed to create BRE environment"},  // the empty name, which the engine refuses
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.block);
    FlashRequest request;
    request.package = c.block;
    request.flows = flowsOf(ng10z());
    request.spec1 = 250.0;
    request.spec2 = 4.0e6;
    const FlashOutcome out = host_.flash(request);
    if (!c.loadFailure) {
      EXPECT_EQ(out.status, 0) << joined(out.history);
      EXPECT_NEAR(out.temperature, 250.0, 1e-9);
      continue;
    }
    EXPECT_EQ(out.status, -1);
    ASSERT_FALSE(out.history.empty());
    EXPECT_EQ(out.history.front(), c.loadFailure);
    EXPECT_TRUE(out.damage.empty()) << joined(out.damage);
  }
}

// A component the engine lacks is no obstacle while its flow is exactly 0; any other flow,
// a negative one included, stops the flash before the engine is called.
TEST_F(FlashRoutine, ComponentTheEngineLacksMayOnlyHaveNoFlow) {
  std::vector<std::string> cas = referenceMixture("ng10").cas;
  cas.insert(cas.begin() + 3, "99999-99-9");  // host component 4: unknown to the engine
  if (!startHost(cas)) return;
  std::vector<double> z = ng10z();
  z.insert(z.begin() + 3, 0.0);
  FlashRequest request;
  request.flows = flowsOf(z);
  request.spec1 = 250.0;
  request.spec2 = 4.0e6;
  const FlashOutcome out = host_.flash(request);
  ASSERT_EQ(out.status, 0) << joined(out.history);
  EXPECT_TRUE(out.damage.empty()) << joined(out.damage);
  EXPECT_EQ(out.zFeed[3], 0.0);
  EXPECT_EQ(out.yVapour[3], 0.0);
  EXPECT_EQ(out.xLiquid1[3], 0.0);
  EXPECT_EQ(out.kLiquid1[3], host_.missing());
  EXPECT_EQ(out.kLiquid2[3], host_.missing());
  // The others are the ten-component flash, in host positions around the gap.
  const ReferenceMixture& ng10 = referenceMixture("ng10");
  const EngineFlash e = engineAnswer(2, 250.0, 4.0e6, ng10, ng10.z);
  for (std::size_t j = 0; j < ng10.z.size(); ++j) {
    const std::size_t i = j < 3 ? j : j + 1;
    EXPECT_NEAR(out.yVapour[i], e.phases[0].x[j], 1e-10);
    EXPECT_NEAR(out.xLiquid1[i], e.phases[1].x[j], 1e-10);
  }
  EXPECT_EQ(out.nListed, 11);

  for (double flow : {1.0e-12, -0.5}) {
    SCOPED_TRACE(flow);
    ZivAreControl_Reset();
    request.flows[3] = flow;
    const FlashOutcome refused = host_.flash(request);
    EXPECT_EQ(refused.status, -1);
    EXPECT_EQ(refused.history, (std::vector<std::string>{"Error in KOVAX_FLASHCALCULATE",
                                                         "Not all non-zero flow components are available in BRE"}));
    EXPECT_TRUE(printedCalculationError(refused));
    EXPECT_TRUE(textsBeforeHostError(refused));
    // The components before the one that stopped it were filled, the rest were not.
    const double total = refused.streamBefore[11];
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(refused.zFeed[i], request.flows[i] / total);
      EXPECT_DOUBLE_EQ(refused.yVapour[i], request.flows[i] / total);
      EXPECT_EQ(refused.kLiquid2[i], host_.missing());
    }
    for (std::size_t i = 3; i < 11; ++i) EXPECT_NE(refused.zFeed[i], request.flows[i] / total) << i;
    EXPECT_EQ(ZivAreControl_CallCount("Create:Stream"), 0);
    EXPECT_EQ(ZivAreControl_CallCount("Add"), 0);
  }
}

// A first-liquid fraction of exactly 0 (a component without flow) keeps `missing`.
TEST_F(FlashRoutine, KValueOfAComponentWithoutFlowStaysMissing) {
  if (!startHostFor("ng10")) return;
  std::vector<double> flows = flowsOf(ng10z());
  flows[0] = 0.0;  // no nitrogen
  FlashRequest request;
  request.flows = flows;
  request.spec1 = 250.0;
  request.spec2 = 4.0e6;
  const FlashOutcome out = host_.flash(request);
  ASSERT_EQ(out.status, 0) << joined(out.history);
  EXPECT_EQ(out.xLiquid1[0], 0.0);
  EXPECT_EQ(out.kLiquid1[0], host_.missing());
  EXPECT_GT(out.kLiquid1[2], 1.0);  // methane, the lightest left, prefers the vapour
}

// Amounts that are not numbers pass no test against 0: no phase is read, beta is 1 and the
// vapour fraction keeps its 0, as for a split without any amount. The update then meets a
// molar volume of 0 and is refused.
TEST_F(FlashRoutine, AmountsThatAreNotNumbersReadNoPhase) {
  if (!startHostFor("ng10")) return;
  ASSERT_EQ(ZivAreControl_NonFiniteAnswer("GetValue", 0), 0);
  FlashRequest request;
  request.flows = flowsOf(ng10z());
  request.spec1 = 250.0;
  request.spec2 = 4.0e6;
  request.updateStream = 0;
  const FlashOutcome out = host_.flash(request);
  ASSERT_EQ(out.status, 0) << joined(out.history);
  EXPECT_TRUE(out.damage.empty()) << joined(out.damage);
  EXPECT_TRUE(std::isnan(out.temperature));
  EXPECT_EQ(out.beta, 1.0);
  EXPECT_EQ(out.vapourFraction, 0.0);
  EXPECT_EQ(ZivAreControl_CallCount("GetComposition"), 0);
  const double missing = host_.missing();
  for (std::size_t i = 0; i < out.zFeed.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(out.yVapour[i], 0.0);
    EXPECT_EQ(out.xLiquid1[i], 0.0);
    EXPECT_EQ(out.xLiquid2[i], missing);
    EXPECT_EQ(out.xLiquid[i], 0.0);
    EXPECT_EQ(out.kLiquid1[i], missing);
    EXPECT_EQ(out.kLiquid2[i], missing);
  }
  for (const double* group : {out.volume, out.enthalpy, out.entropy, out.value11})
    for (int p = 0; p < 4; ++p) EXPECT_EQ(group[p], 0.0) << p;

  request.updateStream = 1;
  const FlashOutcome updated = host_.flash(request);
  EXPECT_EQ(updated.status, -1);
  EXPECT_EQ(updated.history,
            std::vector<std::string>{"Error in KOVAX_FLASHCALCULATE: stream not updated: the flash result has a molar "
                                     "volume of 0 (vapour fraction 0), so the density is not defined"});
  EXPECT_EQ(std::memcmp(updated.stream.data(), updated.streamBefore.data(), sizeof(double) * updated.stream.size()), 0);
  EXPECT_EQ(updated.nListed, 0);
}

}  // namespace
}  // namespace kovax::test
