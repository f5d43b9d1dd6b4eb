// Every way a flash fails: the engine made to fail operation by operation, and the inputs
// the flash refuses. Each case checks the texts in order, the status, the host error after
// the texts, what the outputs keep, and that no engine object outlives the call or the link.
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include "common/ComError.h"
#include "engine/com/ZivAreControl.h"
#include "tests/flash/FlashChecks.h"

namespace kovax::test {
namespace {

constexpr const char* kDescription = "<description>";  // stands for the COM error's description text
// The literal does not fit a signed 32-bit integer; the cast gives the negative value that HRESULT
// failure codes have.
constexpr int32_t kEngineSpecific = static_cast<int32_t>(0x80040205u);

const ReferenceMixture& ng10() { return referenceMixture("ng10"); }

// Outputs start out as 0xA5 bytes. Looking at the bytes avoids floating-point comparison, which
// would treat a NaN as unequal to itself.
bool isUntouched(double value) {
  unsigned char b[sizeof value];
  std::memcpy(b, &value, sizeof value);
  for (unsigned char c : b)
    if (c != 0xA5) return false;
  return true;
}

// What survives a failure once the feed has been filled and before anything was read back.
void expectFeedFillOnly(const FlashOutcome& out, double missing) {
  // After the feed fill the compositions of feed, vapour and liquids equal the feed fractions, the
  // K-values are missing and the property groups are 0. The stream must come back unchanged.
  const std::size_t n = out.zFeed.size();
  for (std::size_t i = 0; i < n; ++i) {
    const double z = out.streamBefore[i] / out.streamBefore[n];
    EXPECT_DOUBLE_EQ(out.zFeed[i], z);
    EXPECT_DOUBLE_EQ(out.xLiquid[i], z);
    EXPECT_DOUBLE_EQ(out.xLiquid1[i], z);
    EXPECT_DOUBLE_EQ(out.xLiquid2[i], z);
    EXPECT_DOUBLE_EQ(out.yVapour[i], z);
    EXPECT_EQ(out.kLiquid1[i], missing);
    EXPECT_EQ(out.kLiquid2[i], missing);
  }
  for (const double* group : {out.volume, out.enthalpy, out.entropy, out.value11})
    for (int p = 0; p < 4; ++p) EXPECT_EQ(group[p], 0.0) << p;
  EXPECT_EQ(out.beta, 0.0);
  EXPECT_EQ(out.vapourFraction, 0.0);
  // Temperature still has its starting bytes, whereas pressure already held a value before the
  // call and must keep it.
  EXPECT_TRUE(isUntouched(out.temperature));
  EXPECT_EQ(out.pressure, out.pressureBefore);
  EXPECT_EQ(out.stream, out.streamBefore);
  EXPECT_EQ(out.nListed, 0);
}

// Nothing was filled: the refusal came before the feed.
void expectNoFeedFill(const FlashOutcome& out) {
  // Stricter than expectFeedFillOnly: here even the feed fractions and the zero fills must not
  // have been written.
  for (double z : out.zFeed) EXPECT_TRUE(isUntouched(z));
  for (double k : out.kLiquid1) EXPECT_TRUE(isUntouched(k));
  EXPECT_TRUE(isUntouched(out.enthalpy[kVapour]));
  EXPECT_TRUE(isUntouched(out.value11[kVapour]));
  // Bytes, not values: a total flow that is not a number equals nothing.
  ASSERT_EQ(out.stream.size(), out.streamBefore.size());
  EXPECT_EQ(std::memcmp(out.stream.data(), out.streamBefore.data(), sizeof(double) * out.stream.size()), 0);
}

// Describes one failure to arm. A shortAnswer of 0 or more takes precedence, then badAlloc, and
// otherwise hr is returned. onCall picks the call: {"GetValue", E_FAIL, 4} hits the fourth
// GetValue, and {"Solve", 0, 1, -1, true} throws on the first Solve.
struct Injection {
  const char* operation;
  int32_t hr;
  int32_t onCall;
  int shortAnswer = -1;  // >= 0: GetComposition hands back only that many values
  bool badAlloc = false;
};

// The HRESULT met can differ from the one injected: E_NOINTERFACE on creation is met later as
// E_POINTER. An empty survives function skips the case's own output checks.
struct FailureCase {
  const char* label;
  Injection injection;
  std::vector<std::string> texts;  // kDescription: the description of the HRESULT the flash met
  HRESULT met;                     // that HRESULT
  std::function<void(const FlashOutcome&, const EngineFlash&, double missing)> survives;
};

class FlashFailures : public FlashTest {
 protected:
  // A fresh link for every case (a failed environment stays with its link), the two-phase
  // T-P flash of the natural gas, the injection, then the checks every failure shares.
  void runCase(const FailureCase& c) {
    SCOPED_TRACE(c.label);
    terminatePlugin();
    // Drops what the previous case armed and clears the call counts. It has to come before the new
    // injection, which it would otherwise remove.
    ZivAreControl_Reset();
    if (!startHostFor("ng10")) return;
    const Injection& in = c.injection;
    // Armed after the host has started, so that a failing Add or Load is met inside the flash,
    // where the environment and package are first asked for.
    if (in.shortAnswer >= 0) {
      ZivAreControl_ShortAnswer(in.operation, in.shortAnswer);
    } else if (in.badAlloc) {
      ZivAreControl_ThrowBadAlloc(in.operation, in.onCall);
    } else {
      // A nonzero return ends the case, because a flash without the injected failure would make
      // the checks below meaningless.
      ASSERT_EQ(ZivAreControl_FailOperation(in.operation, in.hr, in.onCall), 0) << in.operation;
    }
    FlashRequest request;
    request.flows = flowsOf(ng10().z);
    request.spec1 = 250.0;
    request.spec2 = 4.0e6;
    const FlashOutcome out = host_.flash(request);

    std::vector<std::string> expected = c.texts;
    // Puts the system's description of the HRESULT met in place of the marker, so the expected
    // texts do not depend on the platform's wording.
    for (std::string& t : expected)
      if (t == kDescription) t = comErrorDescription(c.met);
    EXPECT_EQ(out.status, -1);
    // Compares whole lists, so a missing, extra or reordered text fails.
    EXPECT_EQ(out.history, expected);
    EXPECT_TRUE(printedCalculationError(out));
    EXPECT_TRUE(textsBeforeHostError(out));
    EXPECT_TRUE(out.damage.empty()) << joined(out.damage);
    // Counted while the link is still up: stream and flash belong to a single call and must be
    // gone when it returns. Objects held by the link are counted after terminatePlugin.
    EXPECT_EQ(ZivAreControl_LiveObjects("Stream"), 0);
    EXPECT_EQ(ZivAreControl_LiveObjects("Flash"), 0);
    // The expected answer comes from the thermodynamic core without COM, so the armed failure does
    // not disturb it.
    if (c.survives) c.survives(out, engineAnswer(2, 250.0, 4.0e6, ng10(), ng10().z), host_.missing());
    terminatePlugin();
    EXPECT_EQ(liveEngineObjects(), 0);
  }
};

const char* const kRoutine = "Error in KOVAX_FLASHCALCULATE";
// Used when the failure is met at the Solve step; failures elsewhere carry the plain routine text.
const char* const kSolveFailed = "Error in KOVAX_FLASHCALCULATE: Solve call failed";

TEST_F(FlashFailures, EngineFailuresBeforeTheResultIsRead) {
  // The engine's answer is ignored, since nothing of the result has been read back in these cases.
  const auto feedOnly = [](const FlashOutcome& out, const EngineFlash&, double missing) {
    expectFeedFillOnly(out, missing);
  };
  // The text depends on where the failure is met. A flash object without its interface is first
  // used by Solve and so reports the Solve text, while a stream without its interface is used
  // earlier and reports the plain one. A failed Add or Load first writes its own text, then the
  // empty holder it left behind is met as E_POINTER.
  const FailureCase cases[] = {
      {"stream not created", {"Create:Stream", E_OUTOFMEMORY, 0}, {kRoutine, kDescription}, E_OUTOFMEMORY, feedOnly},
      // An object without the interface leaves the holder empty: its first use is E_POINTER.
      {"stream without its interface",
       {"Create:Stream", E_NOINTERFACE, 0},
       {kRoutine, kDescription},
       E_POINTER,
       feedOnly},
      {"PutEnvironment", {"PutEnvironment", E_FAIL, 0}, {kRoutine, kDescription}, E_FAIL, feedOnly},
      {"PutComposition", {"PutComposition", E_INVALIDARG, 0}, {kRoutine, kDescription}, E_INVALIDARG, feedOnly},
      {"flash not created", {"Create:Flash", E_OUTOFMEMORY, 0}, {kRoutine, kDescription}, E_OUTOFMEMORY, feedOnly},
      {"flash without its interface",
       {"Create:Flash", E_NOINTERFACE, 0},
       {kSolveFailed, kDescription},
       E_POINTER,
       feedOnly},
      {"Solve", {"Solve", kEngineSpecific, 0}, {kSolveFailed, kDescription}, kEngineSpecific, feedOnly},
      {"Solve out of memory", {"Solve", 0, 1, -1, true}, {kSolveFailed, kDescription}, E_OUTOFMEMORY, feedOnly},
      {"environment not created",
       {"Add", E_FAIL, 0},
       {"Failed to create BRE environment", kRoutine, kDescription},
       E_POINTER,
       [](const FlashOutcome& out, const EngineFlash&, double missing) {
         expectFeedFillOnly(out, missing);
         // Without an environment the flash must stop before it asks for a stream.
         EXPECT_EQ(ZivAreControl_CallCount("Create:Stream"), 0);
       }},
      {"property package not loaded",
       {"Load", E_FAIL, 0},
       {"Failed to load BRE property package PR", kRoutine, kDescription},
       E_POINTER,
       feedOnly},
  };
  for (const FailureCase& c : cases) runCase(c);
}

TEST_F(FlashFailures, ReadBackFailuresKeepWhatWasReadBeforeThem) {
  // The call number sets how far reading gets: the first GetValue reads the vapour amount and the
  // fourth the temperature, and the second CalcMixture is the vapour entropy. Outputs stored
  // before the failing call keep their results; later ones keep their fills.
  const FailureCase cases[] = {
      {"amount of vapour",
       {"GetValue", E_FAIL, 1},
       {kRoutine, kDescription},
       E_FAIL,
       [](const FlashOutcome& out, const EngineFlash&, double missing) { expectFeedFillOnly(out, missing); }},
      // Each value is 0 before its call: the failing temperature reads 0, the pressure was not reached.
      {"temperature",
       {"GetValue", E_FAIL, 4},
       {kRoutine, kDescription},
       E_FAIL,
       [](const FlashOutcome& out, const EngineFlash&, double) {
         EXPECT_EQ(out.temperature, 0.0);
         EXPECT_EQ(out.pressure, out.pressureBefore);
         // Beta still has its fill, so the split is stored only after the temperature has been
         // read.
         EXPECT_EQ(out.beta, 0.0);
       }},
      {"vapour composition",
       {"GetComposition", E_FAIL, 1},
       {kRoutine, kDescription},
       E_FAIL,
       [](const FlashOutcome& out, const EngineFlash& e, double) {
         // State and split are stored before the first composition is requested, so both already
         // match the engine.
         EXPECT_NEAR(out.temperature, e.T, 1e-9);
         EXPECT_NEAR(out.vapourFraction, e.phases[0].amount, 1e-9);
         // The vapour composition still holds the feed fractions from the fill.
         for (std::size_t i = 0; i < out.yVapour.size(); ++i)
           EXPECT_DOUBLE_EQ(out.yVapour[i], out.streamBefore[i] / out.streamBefore[out.yVapour.size()]);
         EXPECT_EQ(out.enthalpy[kVapour], 0.0);
       }},
      {"vapour entropy",
       {"CalcMixture", E_FAIL, 2},
       {kRoutine, kDescription},
       E_FAIL,
       [](const FlashOutcome& out, const EngineFlash& e, double) {
         for (std::size_t i = 0; i < out.yVapour.size(); ++i) EXPECT_NEAR(out.yVapour[i], e.phases[0].x[i], 1e-10);
         // Enthalpy is the first CalcMixture result and is kept; entropy fails and volume is never
         // reached.
         EXPECT_NEAR(out.enthalpy[kVapour], e.phases[0].enthalpy, 1e-9 * std::fabs(e.phases[0].enthalpy));
         EXPECT_EQ(out.entropy[kVapour], 0.0);
         EXPECT_EQ(out.volume[kVapour], 0.0);
       }},
      {"first liquid value 11",
       {"GetPhaseValue", E_FAIL, 2},
       {kRoutine, kDescription},
       E_FAIL,
       [](const FlashOutcome& out, const EngineFlash& e, double missing) {
         EXPECT_NEAR(out.value11[kVapour], e.phases[0].value11, 1e-9 * std::fabs(e.phases[0].value11));
         // Within a phase, value 11 is read after the volume, so the first liquid's volume is
         // already in place.
         EXPECT_NEAR(out.volume[kLiquid1], e.phases[1].volume, 1e-9 * std::fabs(e.phases[1].volume));
         EXPECT_EQ(out.value11[kLiquid1], 0.0);
         for (double k : out.kLiquid1) EXPECT_EQ(k, missing);  // K-values come after every phase
         // The stream is updated after the phases have been read, so a failure among them leaves
         // it alone.
         EXPECT_EQ(out.stream, out.streamBefore);
       }},
  };
  for (const FailureCase& c : cases) runCase(c);
}

// A composition array shorter than the engine's component count is refused unread.
TEST_F(FlashFailures, ShortCompositionIsRefusedUnread) {
  // Temperature was read before the composition, but the short array must not be copied even in
  // part: the vapour keeps the feed fractions throughout.
  const auto unread = [](const FlashOutcome& out, const EngineFlash& e, double) {
    EXPECT_NEAR(out.temperature, e.T, 1e-9);
    for (std::size_t i = 0; i < out.yVapour.size(); ++i)
      EXPECT_DOUBLE_EQ(out.yVapour[i], out.streamBefore[i] / out.streamBefore[out.yVapour.size()]);
    EXPECT_EQ(out.enthalpy[kVapour], 0.0);
    EXPECT_EQ(out.stream, out.streamBefore);
  };
  // GetComposition itself succeeds here, so no HRESULT is met and the text carries no description;
  // S_OK merely fills the field.
  runCase({"nine of ten",
           {"GetComposition", 0, 0, 9},
           {"Error in KOVAX_FLASHCALCULATE: GetComposition of phase 0 returned 9 mole fractions, 10 expected; the "
            "flash result cannot be read"},
           S_OK,
           unread});
  // An empty array must take the same path as one that is a single value short.
  runCase({"none of ten",
           {"GetComposition", 0, 0, 0},
           {"Error in KOVAX_FLASHCALCULATE: GetComposition of phase 0 returned 0 mole fractions, 10 expected; the "
            "flash result cannot be read"},
           S_OK,
           unread});
}

// Codes 7 and outside 1..7 are refused only after the stream and flash exist and hold the
// environment and the feed; nothing is solved.
TEST_F(FlashFailures, UnsupportedFlashCodes) {
  // Code 7 has a text of its own; 0 and 8 lie just outside the range, and -1 covers negative
  // codes.
  const std::pair<int, const char*> codes[] = {
      {7, "Error in KOVAX_FLASHCALCULATE: P,U flash not supported by BRE"},
      {0, "Error in KOVAX_FLASHCALCULATE: Invalid flash code"},
      {8, "Error in KOVAX_FLASHCALCULATE: Invalid flash code"},
      {-1, "Error in KOVAX_FLASHCALCULATE: Invalid flash code"},
  };
  // One link serves all four codes, since refusing a code does not spoil it, unlike the failed
  // environments in runCase.
  if (!startHostFor("ng10")) return;
  for (const auto& [code, text] : codes) {
    SCOPED_TRACE(code);
    // Restarts the call counts, so that the count of 1 expected below refers to this code alone.
    ZivAreControl_Reset();
    FlashRequest request;
    request.flashCode = code;
    request.flows = flowsOf(ng10().z);
    request.spec1 = 2.0e6;
    request.spec2 = 300.0;
    const FlashOutcome out = host_.flash(request);
    EXPECT_EQ(out.status, -1);
    EXPECT_EQ(out.history, std::vector<std::string>{text});
    EXPECT_TRUE(printedCalculationError(out));
    EXPECT_TRUE(textsBeforeHostError(out));
    // The refusal comes after the feed fill, so the outputs look the same as after an early engine
    // failure.
    expectFeedFillOnly(out, host_.missing());
    for (const char* op : {"Create:Stream", "PutEnvironment", "PutComposition", "Create:Flash"})
      EXPECT_EQ(ZivAreControl_CallCount(op), 1) << op;
    EXPECT_EQ(ZivAreControl_CallCount("Solve"), 0);
    EXPECT_EQ(ZivAreControl_LiveObjects("Stream"), 0);
    EXPECT_EQ(ZivAreControl_LiveObjects("Flash"), 0);
  }
  terminatePlugin();
  EXPECT_EQ(liveEngineObjects(), 0);
}

// Inputs the flash refuses before it calls the engine.
TEST_F(FlashFailures, RefusedBeforeTheEngineIsCalled) {
  // The arrange step spoils either the host or an otherwise valid request just before the flash.
  struct Refusal {
    const char* label;
    std::function<void(FlashHost&, FlashRequest&)> arrange;
    std::string text;
  };
  const std::vector<std::string> ng10cas = ng10().cas;
  const Refusal refusals[] = {
      {"no link", [](FlashHost&, FlashRequest&) { terminatePlugin(); },
       "Error in KOVAX_FLASHCALCULATE: no engine link; a property request for the stream's component list must "
       "start the link before a flash"},
      {"link for a shorter list",
       [&](FlashHost& host, FlashRequest& request) {
         // Ten components plus two make the 12 named in the text, while the link still holds 10.
         std::vector<std::string> longer = ng10cas;
         longer.push_back("7732-18-5");
         longer.push_back("108-88-3");
         host.changeComponentListWithoutRegistering(longer);
         // The added components get zero flow, so the request matches the longer list and only the
         // link is out of step.
         request.flows.resize(12, 0.0);
       },
       "Error in KOVAX_FLASHCALCULATE: the stream has 12 components, the engine link was built for 10; a property "
       "request for the current component list must rebuild the link before a flash"},
      {"link for a longer list",
       [&](FlashHost& host, FlashRequest& request) {
         // Five components remain, so the first one the link holds beyond the stream is number 6,
         // as the text says.
         host.changeComponentListWithoutRegistering(std::vector<std::string>(ng10cas.begin(), ng10cas.begin() + 5));
         request.flows.resize(5);
       },
       "Error in KOVAX_FLASHCALCULATE: the engine link holds component 6, the stream has only 5 components; a "
       "property request for the current component list must rebuild the link before a flash"},
      {"total flow 0", [](FlashHost&, FlashRequest& request) { request.totalFlow = 0.0; },
       "Error in KOVAX_FLASHCALCULATE: total flow is zero"},
      {"total flow NaN",
       [](FlashHost&, FlashRequest& request) { request.totalFlow = std::numeric_limits<double>::quiet_NaN(); },
       "Error in KOVAX_FLASHCALCULATE: total flow is not finite"},
      {"total flow infinite",
       [](FlashHost&, FlashRequest& request) { request.totalFlow = std::numeric_limits<double>::infinity(); },
       "Error in KOVAX_FLASHCALCULATE: total flow is not finite"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.label);
    terminatePlugin();
    ZivAreControl_Reset();
    if (!startHostFor("ng10")) return;
    FlashRequest request;
    request.flows = flowsOf(ng10().z);
    request.spec1 = 250.0;
    request.spec2 = 4.0e6;
    // Must run after the host has started: the "no link" case takes down the link that the start
    // has just built.
    r.arrange(host_, request);
    const FlashOutcome out = host_.flash(request);
    EXPECT_EQ(out.status, -1);
    EXPECT_EQ(out.history, std::vector<std::string>{r.text});
    EXPECT_TRUE(printedCalculationError(out));
    EXPECT_TRUE(out.damage.empty()) << joined(out.damage);
    // These refusals precede the feed fill, so the outputs must still hold their starting bytes.
    expectNoFeedFill(out);
    EXPECT_EQ(out.nListed, 0);
    EXPECT_EQ(ZivAreControl_CallCount("Create:Stream"), 0);
    // Neither a stream nor an environment may have been requested from the engine.
    EXPECT_EQ(ZivAreControl_CallCount("Add"), 0);
  }
  terminatePlugin();
  EXPECT_EQ(liveEngineObjects(), 0);
}

// A stream without a molecular weight cannot take the update: the flash's own outputs
// stand, the stream, nListed and the component list are left as they were.
TEST_F(FlashFailures, UpdateThatWouldDivideByZeroIsRefused) {
  if (!startHostFor("ng10")) return;
  FlashRequest request;
  request.flows = flowsOf(ng10().z);
  request.spec1 = 250.0;
  request.spec2 = 4.0e6;
  // The update divides by the molecular weight to get specific values, so 0 must be refused before
  // the stream is written.
  request.molecularWeight = 0.0;
  const FlashOutcome out = host_.flash(request);
  EXPECT_EQ(out.status, -1);
  EXPECT_EQ(out.history, std::vector<std::string>{
                             "Error in KOVAX_FLASHCALCULATE: stream not updated: its molecular weight (stream value "
                             "19) is 0; give the stream its molecular weight"});
  EXPECT_TRUE(printedCalculationError(out));
  EXPECT_TRUE(textsBeforeHostError(out));
  EXPECT_EQ(out.stream, out.streamBefore);
  EXPECT_EQ(out.nListed, 0);
  // The flash itself succeeded, so state, split and phase properties must match the engine in
  // spite of the status of -1.
  const EngineFlash e = engineAnswer(2, 250.0, 4.0e6, ng10(), ng10().z);
  EXPECT_NEAR(out.temperature, e.T, 1e-9);
  EXPECT_NEAR(out.vapourFraction, e.phases[0].amount, 1e-9);
  EXPECT_NEAR(out.enthalpy[kLiquid1], e.phases[1].enthalpy, 1e-9 * std::fabs(e.phases[1].enthalpy));
  EXPECT_GT(out.kLiquid1[2], 1.0);

  // Without the update nothing divides by the molecular weight.
  request.updateStream = 0;
  // The same request goes over the same link, which also shows that the refusal left the link
  // usable.
  EXPECT_EQ(host_.flash(request).status, 0);
  terminatePlugin();
  EXPECT_EQ(liveEngineObjects(), 0);
}

}  // namespace
}  // namespace kovax::test
