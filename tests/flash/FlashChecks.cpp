/*
 * Builds host requests from molar specifications and judges what the host received from a flash. A
 * test starts a host, sends a request through it and passes the outcome to one of two comparisons:
 * with the engine core's own answer, or with a reference record at looser tolerances. The engine's
 * control state is reset around each test, and a global environment takes the link down after the
 * last one.
 */
#include "tests/flash/FlashChecks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/com/ZivAreControl.h"
#include "hostsim/HostControl.h"

namespace kovax::test {
namespace {

// Relative above magnitude 1, absolute below it: with 1e-9, an expected 200 allows 2e-7 and an
// expected 0 still allows 1e-9.
void expectRelative(double actual, double expected, double tolerance, const std::string& what) {
  EXPECT_NEAR(actual, expected, tolerance * std::max(1.0, std::fabs(expected))) << what;
}

// The integer made of four 0xA5 bytes, which a list entry still holds when the flash has not
// written it.
int32_t untouchedListEntry() {
  int32_t value;
  std::memset(&value, 0xA5, sizeof value);
  return value;
}

}  // namespace

std::string joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const auto& l : lines) all += "\n  " + l;
  return all;
}

bool printedCalculationError(const FlashOutcome& out) {
  for (const auto& line : out.printed)
    if (line.find("ERROR IN RURAVE CALCULATIONS.") != std::string::npos) return true;
  return false;
}

bool textsBeforeHostError(const FlashOutcome& out) {
  // The flash's own host error is the last one asked for; no text may follow it.
  bool asked = false;
  // Check, write, check gives true; check, write gives false, and so does a list with no check at
  // all.
  for (int32_t service : out.services) {
    if (service == HOST_SERVICE_MSGCHECK) asked = true;
    if (service == HOST_SERVICE_HISTWRITE || service == HOST_SERVICE_TERMWRITE) asked = false;
  }
  return asked;
}

// Resetting on both sides keeps injected failures and call counts out of the next test, even when
// a test returns early.
void FlashTest::SetUp() { ZivAreControl_Reset(); }
void FlashTest::TearDown() { ZivAreControl_Reset(); }

// At the end of the run the link comes down and, natively, the engine's class factories
// are revoked, so that nothing of the plug-in or the engine is left alive.
class FlashRunEnvironment : public ::testing::Environment {
 public:
  // Google Test owns this object and calls it once, after the last test. The link is ended before
  // the class factories are revoked.
  void TearDown() override {
    terminatePlugin();
#if !defined(_WIN32)
    ZivAreUnregisterServer();
#endif
  }
};
::testing::Environment* const kFlashRunEnvironment = ::testing::AddGlobalTestEnvironment(new FlashRunEnvironment);

void registerEngineOnce() {
#if !defined(_WIN32)
  // The static's initialiser runs once per process, however many test suites call this function.
  static const bool registered = [] {
    ZivAreRegisterServer();
    return true;
  }();
  (void)registered;
#endif
}

// A failed expectation here does not stop the calling test, so the caller must return when the
// result is false.
bool FlashTest::startHost(const std::vector<std::string>& cas) {
  std::string error;
  const bool started = host_.start(cas, &error);
  EXPECT_TRUE(started) << error;
  return started;
}

std::vector<double> flowsOf(const std::vector<double>& z, double total) {
  std::vector<double> flows;
  for (double zi : z) flows.push_back(zi * total);
  return flows;
}

FlashRequest requestFor(int code, double value1, double value2, const std::vector<double>& z, double molecularWeight) {
  FlashRequest r;
  r.flashCode = code;
  r.flows = flowsOf(z);
  r.spec1 = value1;
  r.spec2 = value2;
  // Example for code 1 or 4 with value2 = -10000 J/mol and molecular weight 20: the feed gets 1000
  // * (-11500) / 20 = -575000 J/kg and the duty is 2.5 * 1000 * 1500 = 3.75e6 J per unit time.
  // Spread over 2.5 kmol the duty restores 1500 J/mol, so the product lands on value2. Codes 2, 3
  // and 5 pass both values through unchanged.
  if (code == 1 || code == 4) {
    r.specificEnthalpy = 1000.0 * (value2 - kEnthalpyOffset) / molecularWeight;
    r.spec2 = kTotalFlow * 1000.0 * kEnthalpyOffset;
  } else if (code == 6) {
    r.specificEntropy = 1000.0 * (value2 - kEntropyOffset) / molecularWeight;
    r.spec2 = kTotalFlow * 1000.0 * kEntropyOffset;
  }
  return r;
}

// The composition comes from z, not from the mixture record, so a test can flash the same
// components at another feed.
EngineFlash engineAnswer(int code, double value1, double value2, const ReferenceMixture& mixture,
                         const std::vector<double>& z) {
  zivare::thermo::FlashSpec first{}, second{};
  specsOfFlashCode(code, value1, value2, &first, &second);
  return engineFlash("PR", mixture.casInts, z, first, second);
}

void expectMatchesEngine(const FlashOutcome& out, const EngineFlash& e, int code, double missing, bool updated) {
  // A failed flash leaves fills in the outputs, so the comparison stops here and shows the
  // history.
  ASSERT_EQ(out.status, 0) << joined(out.history);
  EXPECT_TRUE(out.damage.empty()) << joined(out.damage);
  EXPECT_TRUE(out.history.empty()) << joined(out.history);
  const std::size_t n = out.zFeed.size();
  // Codes 3 and 5 fix the vapour fraction. At a bubble or dew point one phase has amount 0 but is
  // still read.
  const bool vapourFractionSpec = code == 3 || code == 5;

  expectRelative(out.temperature, e.T, 1e-9, "temperature");
  expectRelative(out.pressure, e.P, 1e-9, "pressure");
  const double a0 = e.phases[0].amount, a1 = e.phases[1].amount, a2 = e.phases[2].amount;
  EXPECT_NEAR(out.vapourFraction, a0 / (a0 + a1 + a2), 1e-9);
  // The first liquid's share of the liquid, 1 when there is none. Amounts 0.6, 0.3 and 0.1 give a
  // vapour fraction of 0.6 and a beta of 0.75.
  EXPECT_NEAR(out.beta, a1 + a2 != 0 ? a1 / (a1 + a2) : 1.0, 1e-9);
  for (std::size_t i = 0; i < n; ++i) EXPECT_DOUBLE_EQ(out.zFeed[i], out.streamBefore[i] / out.streamBefore[n]);

  const bool read[3] = {a0 > 0 || vapourFractionSpec, a1 > 0 || vapourFractionSpec, a2 > 0};
  const std::vector<double>* compositions[3] = {&out.yVapour, &out.xLiquid1, &out.xLiquid2};
  const int slots[3] = {kVapour, kLiquid1, kLiquid2};
  // A phase that was not read keeps a zero composition, except the second liquid, which holds the
  // missing marker.
  const double fills[3] = {0.0, 0.0, missing};
  const char* names[3] = {"vapour", "first liquid", "second liquid"};
  for (int p = 0; p < 3; ++p) {
    const std::string phase = names[p];
    const int s = slots[p];
    if (read[p]) {
      ASSERT_TRUE(e.phases[p].present) << phase << " read but the engine has none";
      for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR((*compositions[p])[i], e.phases[p].x[i], 1e-10) << phase << i;
      expectRelative(out.enthalpy[s], e.phases[p].enthalpy, 1e-9, phase + " enthalpy");
      expectRelative(out.entropy[s], e.phases[p].entropy, 1e-9, phase + " entropy");
      expectRelative(out.volume[s], e.phases[p].volume, 1e-9, phase + " volume");
      expectRelative(out.value11[s], e.phases[p].value11, 1e-9, phase + " value 11");
    } else {
      for (std::size_t i = 0; i < n; ++i) EXPECT_EQ((*compositions[p])[i], fills[p]) << phase << i;
      EXPECT_EQ(out.enthalpy[s], 0.0) << phase;
      EXPECT_EQ(out.entropy[s], 0.0) << phase;
      EXPECT_EQ(out.volume[s], 0.0) << phase;
      EXPECT_EQ(out.value11[s], 0.0) << phase;
    }
  }

  // A K-value needs vapour and the liquid concerned. A vapour fraction specification counts as
  // having vapour and first liquid, but the second liquid must have a positive amount.
  const bool k1 = (a0 > 0 && a1 > 0) || vapourFractionSpec;
  const bool k2 = a2 > 0 && (a0 > 0 || vapourFractionSpec);
  const double b = out.beta;
  for (std::size_t i = 0; i < n; ++i) {
    const double x1 = out.xLiquid1[i], x2 = out.xLiquid2[i], y = out.yVapour[i];
    // A component absent from the liquid gets the missing marker instead of a division by zero.
    EXPECT_DOUBLE_EQ(out.kLiquid1[i], k1 && x1 > 0 ? y / x1 : missing) << "kLiquid1 " << i;
    EXPECT_DOUBLE_EQ(out.kLiquid2[i], k2 && x2 > 0 ? y / x2 : missing) << "kLiquid2 " << i;
    // With beta 0.75, fractions 0.2 and 0.6 blend to 0.15 + 0.15 = 0.30. Without a second liquid
    // beta is 1, so the missing markers in its composition carry no weight.
    EXPECT_NEAR(out.xLiquid[i], b * x1 + (1 - b) * x2, 1e-12) << "xLiquid " << i;
  }
  const double* groups[4] = {out.volume, out.enthalpy, out.entropy, out.value11};
  for (const double* g : groups) {
    expectRelative(g[kWholeLiquid], b * g[kLiquid1] + (1 - b) * g[kLiquid2], 1e-12, "whole liquid");
  }

  // Stream layout for n components: flows at 0 to n-1, total flow at n, then temperature,
  // pressure, specific enthalpy, vapour fraction, liquid fraction, specific entropy, density and
  // molecular weight at n+1 to n+8.
  const std::vector<double>& before = out.streamBefore;
  const double mw = before[n + 8];
  if (updated) {
    for (std::size_t i = 0; i <= n; ++i) EXPECT_EQ(out.stream[i], before[i]) << "flow " << i;
    // Temperature is a result for codes 1, 3 and 6, pressure for codes 4 and 5. A value that was
    // specified must stay in the stream bit for bit.
    EXPECT_EQ(out.stream[n + 1], (code == 1 || code == 3 || code == 6) ? out.temperature : before[n + 1]);
    EXPECT_EQ(out.stream[n + 2], (code == 4 || code == 5) ? out.pressure : before[n + 2]);
    // Both specific values on one basis: times MW they are the feed's molar values.
    expectRelative(out.stream[n + 3] * mw, e.enthalpy, 1e-9, "stream enthalpy");
    expectRelative(out.stream[n + 6] * mw, e.entropy, 1e-9, "stream entropy");
    EXPECT_DOUBLE_EQ(out.stream[n + 4], out.vapourFraction);
    EXPECT_DOUBLE_EQ(out.stream[n + 5], 1 - out.vapourFraction);
    // Mass density from molar volume: 20 kg/kmol over 0.5 m3/kmol is 40 kg/m3.
    expectRelative(out.stream[n + 7], mw / e.volume, 1e-9, "stream density");
    EXPECT_EQ(out.stream[n + 8], mw);
    EXPECT_EQ(out.nListed, static_cast<int32_t>(n));
    // The list numbers components from 1, in host order.
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(out.componentList[i], static_cast<int32_t>(i + 1));
  } else {
    EXPECT_EQ(out.stream, before);
    EXPECT_EQ(out.nListed, 0);
    for (int32_t entry : out.componentList) EXPECT_EQ(entry, untouchedListEntry());
  }
}

void expectMatchesReference(const FlashOutcome& out, const ReferenceFlash& ref, double mw, bool updated) {
  ASSERT_EQ(out.status, 0) << joined(out.history);
  const std::size_t n = out.zFeed.size();
  // Tolerances are 1e-7 for state, split and compositions and 1e-6 for properties, against about
  // 1e-9 in the engine comparison.
  expectRelative(out.temperature, ref.T, 1e-7, ref.id + " T");
  expectRelative(out.pressure, ref.P, 1e-7, ref.id + " P");
  const double b0 = ref.phases[0].beta, b1 = ref.phases[1].beta, b2 = ref.phases[2].beta;
  EXPECT_NEAR(out.vapourFraction, b0 / (b0 + b1 + b2), 1e-7) << ref.id;
  EXPECT_NEAR(out.beta, b1 + b2 != 0 ? b1 / (b1 + b2) : 1.0, 1e-7) << ref.id;
  const std::vector<double>* compositions[3] = {&out.yVapour, &out.xLiquid1, &out.xLiquid2};
  const int slots[3] = {kVapour, kLiquid1, kLiquid2};
  for (int p = 0; p < 3; ++p) {
    const ReferencePhase& phase = ref.phases[p];
    // Phases the reference does not list are skipped, so this comparison says nothing about their
    // fills.
    if (!phase.listed) continue;
    const std::string what = ref.id + " phase " + std::to_string(p);
    // The loop below indexes phase.x up to n, so a record of another length must stop the check
    // here.
    ASSERT_EQ(phase.x.size(), n) << what;
    for (std::size_t i = 0; i < n; ++i) EXPECT_NEAR((*compositions[p])[i], phase.x[i], 1e-7) << what << " x" << i;
    expectRelative(out.enthalpy[slots[p]], 1000.0 * phase.H, 1e-6, what + " H");
    expectRelative(out.entropy[slots[p]], 1000.0 * phase.S, 1e-6, what + " S");
    expectRelative(out.volume[slots[p]], 1000.0 * phase.V, 1e-6, what + " V");
  }
  if (updated) {
    expectRelative(out.stream[n + 3] * mw, 1000.0 * ref.H, 1e-6, ref.id + " stream H");
    expectRelative(out.stream[n + 6] * mw, 1000.0 * ref.S, 1e-6, ref.id + " stream S");
    expectRelative(out.stream[n + 7], mw / (1000.0 * ref.V), 1e-6, ref.id + " stream density");
  }
}

}  // namespace kovax::test
