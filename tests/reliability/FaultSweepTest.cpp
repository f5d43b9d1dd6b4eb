// A failure at every engine operation the plug-in calls. For a property request of each
// kind and a flash of each flash code, a clean run counts the calls of every operation;
// then each call in turn is made to fail (an engine HRESULT, E_OUTOFMEMORY, and a
// std::bad_alloc thrown inside the engine's method, which its COM boundary answers with
// E_OUTOFMEMORY). Each case must return with the failure's status, texts and numbered host
// errors in their order, write nothing outside the routine's outputs, and leave no engine
// object, SAFEARRAY, array lock or BSTR alive after KOVAX_TERMINATE.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/ComError.h"
#include "common/KovaxCom.h"
#include "engine/com/ZivAreControl.h"
#include "hostsim/HostControl.h"
#include "routines/KovaxRoutines.h"
#include "tests/reliability/GuardedRequests.h"
#include "tests/support/EngineFixture.h"

namespace kovax::test {
namespace {

using Texts = std::vector<std::string>;

enum class Request { Pure, Mixture, Component, InterPhase, Flash };

struct Scenario {
  const char* name;
  Request request;
  int32_t code;  // property code, or flash code
  std::vector<int32_t> list;
};

struct Outcome {
  int32_t status = 0;  // the routine's status; kNotReady when the link did not come up
  Texts transcript;
  std::vector<std::string> damage;
};
constexpr int32_t kNotReady = -1000;

enum class Fault { EngineFailure, OutOfMemory, BadAlloc };
const char* faultName(Fault f) {
  return f == Fault::EngineFailure ? "engine HRESULT" : f == Fault::OutOfMemory ? "E_OUTOFMEMORY" : "std::bad_alloc";
}
HRESULT seenHr(Fault f) { return f == Fault::EngineFailure ? kInjectedFailure : E_OUTOFMEMORY; }

// The specific enthalpy and entropy of the feed, for the enthalpy and entropy flashes.
struct FeedState {
  double h = 0, s = 0;
};

FlashRequest flashOf(int32_t code, const FeedState& feed) {
  FlashRequest r;
  r.flashCode = code;
  r.specificEnthalpy = feed.h;
  r.specificEntropy = feed.s;
  switch (code) {
    case 1:
      r.spec1 = 2.0e6;
      r.spec2 = 0.0;
      break;
    case 2:
      r.spec1 = 300.0;
      r.spec2 = 2.0e6;
      break;
    case 3:
      r.spec1 = 2.0e6;
      r.spec2 = 0.5;
      break;
    case 4:
      r.spec1 = 300.0;
      r.spec2 = 0.0;
      break;
    case 5:
      r.spec1 = 300.0;
      r.spec2 = 0.5;
      break;
    default:
      r.spec1 = 2.0e6;
      r.spec2 = 0.0;
      break;
  }
  return r;
}

Outcome run(const Scenario& s, const FeedState& feed) {
  HostSim_ClearCaptures();
  Outcome out;
  if (s.request == Request::Pure) {
    const PropertyResult r = requestIdealGasEnthalpy("PR", s.list[0], 350.0);
    // Status 1 is also a failure of the calculation; a link that did not come up ends
    // with the lines of host error 3.
    const Texts t = transcript();
    out.status = r.status == 1 && !t.empty() && t.back() == hostErrorLines(3).back() ? kNotReady : r.status;
    out.damage = r.damage;
  } else {
    int32_t ready = 0;
    KOVAX_GETCAS(&ready);
    if (ready != 1) {
      out.status = kNotReady;
    } else if (s.request == Request::Flash) {
      const FlashResult r = requestFlash(flashOf(s.code, feed));
      out.status = r.status;
      out.damage = r.damage;
    } else {
      PropertyRequest p;
      p.code = s.code;
      p.list = s.list;
      const PropertyResult r = requestProperty(p);
      out.status = r.status;
      out.damage = r.damage;
    }
  }
  out.transcript = transcript();
  return out;
}

// What the failure of `operation` in scenario `s` must give, from the failure tables of
// the routines on the way: the link start, the component map, the environment cache,
// the property calculation and the flash.
Outcome expected(const Scenario& s, const std::string& operation, int32_t call, int32_t calls, HRESULT hr) {
  const Texts err3 = hostErrorLines(3), err4 = hostErrorLines(4);
  const std::string described = comErrorDescription(hr);
  const bool flash = s.request == Request::Flash;
  const bool pure = s.request == Request::Pure;
  auto calcFailure = [&](const Texts& texts, int32_t status) { return Outcome{status, texts, {}}; };
  // A COM error that ends the property calculation or the flash in its general handler.
  auto general = [&](HRESULT h) {
    return flash ? calcFailure(concat({{"Error in KOVAX_FLASHCALCULATE", comErrorDescription(h)}, err4}), -1)
                 : calcFailure(concat({{"Error in KOVAX_CALCULATE", comErrorDescription(h)}, err4}), 1);
  };
  // The application's last QueryInterface is the link's own, for IBreApplication; the one
  // before it is OleRun's probe for IRunnableObject, whose failure only means the object
  // need not be run (OleRun answers S_OK); any earlier one is the creation's.
  if (operation == "QueryInterface" && call == calls - 1) return {0, {}, {}};
  if (operation == "Create:Application" || operation == "Run" || operation == "QueryInterface")
    return {kNotReady,
            concat({{"Failed to CreateInstance of ZivAre in kovaxshim", "Error in KOVAX_INITIALIZE"}, err3}),
            {}};
  if (operation == "GetWorkspace" || operation == "GetComponentDatabase")
    return {kNotReady, concat({{"Error in KOVAX_INITIALIZE"}, err3}), {}};
  if (operation == "Item") {
    // The call-th component is missing from the map; the link still comes up.
    const std::string n = std::to_string(call);
    const Texts note = {"Information: Component number " + n + " in component list not found in ZivAre database"};
    if (flash)
      return calcFailure(
          concat(
              {note, {"Error in KOVAX_FLASHCALCULATE", "Not all non-zero flow components are available in BRE"}, err4}),
          -1);
    bool used = false;
    for (int32_t k : s.list) used = used || k == call;
    if (!used) return {0, note, {}};
    return calcFailure(concat({note,
                               {"Error: Component number " + n + " in component list not found in ZivAre database",
                                "Error in KOVAX_CALCULATE : Failed to GetPhysPropPtr"},
                               err4}),
                       4);
  }
  // The environment build: its text and host error, then the lookup meets the record
  // without a calculator (E_POINTER).
  if (operation == "GetPropertyPackage" || operation == "Load" || operation == "GetEnvironments" ||
      operation == "Add" || operation == "GetComponentList" || operation == "AddComponents" ||
      operation == "GetPhysProp") {
    const bool load = operation == "GetPropertyPackage" || operation == "Load";
    const Texts build = {load ? "Failed to load BRE property package PR" : "Failed to create BRE environment"};
    Outcome g = general(E_POINTER);
    g.transcript = concat({build, err4, g.transcript});
    return g;
  }
  if (operation == "NewPhysProp" || operation == "GetComponents") return general(hr);
  if (operation == "PutComponents") {
    Outcome g = general(E_FAIL);
    g.transcript = concat({{"Error: Failed in PutComponents"}, g.transcript});
    return g;
  }
  if (pure) {
    if (operation == "CalcPure") return calcFailure(concat({{"Failed in CalcPure : KOVAX_CALCULATE"}, err4}), 4);
    if (operation == "CalcPure_dT") return calcFailure(concat({{"Failed in CalcPure_dT : KOVAX_CALCULATE"}, err4}), 4);
  }
  if (!flash) {
    // Mode 3: a failing value operation is followed by its derivative, which succeeds;
    // a failing derivative operation is the branch's last and is raised.
    for (const char* base : {"CalcMixture", "CalcComponent", "CalcInterPhase"}) {
      const std::string own = "Failed in " + operation + " : KOVAX_CALCULATE";
      if (operation == base) return calcFailure(concat({{own}, err4}), 4);
      if (operation == std::string(base) + "_dT") {
        Outcome g = general(hr);
        g.transcript = concat({{own}, err4, g.transcript});
        return g;
      }
    }
  }
  if (operation == "Solve")
    return calcFailure(concat({{"Error in KOVAX_FLASHCALCULATE: Solve call failed", described}, err4}), -1);
  return general(hr);  // creation of the stream and flash, their inputs, every read-back
}

std::string describe(const Outcome& o) {
  std::string text = "status " + std::to_string(o.status) + ", transcript " + ::testing::PrintToString(o.transcript);
  if (!o.damage.empty()) text += ", damage " + ::testing::PrintToString(o.damage);
  return text;
}

class FaultSweepTest : public EngineFixture {};

TEST_F(FaultSweepTest, EveryEngineOperationFailsCleanly) {
  const std::vector<Scenario> scenarios = {
      {"pure (KOVAX_BREIDL)", Request::Pure, 37, {2}},
      {"mixture enthalpy", Request::Mixture, 3, {1, 3}},
      {"fugacity coefficients", Request::Component, 1, {2, 3}},
      {"tangent-plane distance", Request::InterPhase, 10, {1, 2}},
      {"flash P-H", Request::Flash, 1, {}},
      {"flash T-P", Request::Flash, 2, {}},
      {"flash P-VF", Request::Flash, 3, {}},
      {"flash T-H", Request::Flash, 4, {}},
      {"flash T-VF", Request::Flash, 5, {}},
      {"flash P-S", Request::Flash, 6, {}},
  };
  // The feed's specific enthalpy and entropy at 300 K and 2 MPa, for the enthalpy and
  // entropy flashes.
  setUpReliabilityHost();
  FeedState feed;
  {
    int32_t ready = 0;
    KOVAX_GETCAS(&ready);
    ASSERT_EQ(ready, 1);
    const FlashResult tp = requestFlash(flashOf(2, feed));
    ASSERT_EQ(tp.status, 0);
    const std::size_t n = reliabilityComponents().size();
    feed = {tp.stream[n + 3], tp.stream[n + 6]};
    KOVAX_TERMINATE();
  }
#if !defined(_WIN32)
  SetErrorInfo(0, nullptr);
  const KovaxComCounters baseline = KovaxCom_Counters();
#endif
  int cases = 0;
  std::set<std::string> operationsFailed;
  for (const Scenario& s : scenarios) {
    // The clean run: every operation the request makes, and how often.
    setUpReliabilityHost();
    ZivAreControl_Reset();
    const Outcome clean = run(s, feed);
    ASSERT_EQ(clean.status, 0) << s.name << ": " << describe(clean);
    ASSERT_TRUE(clean.damage.empty()) << s.name << ": " << describe(clean);
    std::vector<std::pair<std::string, int32_t>> calls;
    for (const char* operation : engineOperations())
      if (ZivAreControl_CallCount(operation) > 0) calls.push_back({operation, ZivAreControl_CallCount(operation)});
    KOVAX_TERMINATE();

    for (const auto& [operation, count] : calls) {
      for (int32_t call = 1; call <= count; ++call) {
        for (Fault fault : {Fault::EngineFailure, Fault::OutOfMemory, Fault::BadAlloc}) {
          SCOPED_TRACE(std::string(s.name) + ": " + operation + " call " + std::to_string(call) + " fails with " +
                       faultName(fault));
          setUpReliabilityHost();
          ZivAreControl_Reset();
          if (fault == Fault::BadAlloc)
            ASSERT_EQ(ZivAreControl_ThrowBadAlloc(operation.c_str(), call), 0);
          else
            ASSERT_EQ(ZivAreControl_FailOperation(operation.c_str(), seenHr(fault), call), 0);
          const Outcome got = run(s, feed);
          const Outcome want = expected(s, operation, call, count, seenHr(fault));
          EXPECT_EQ(got.status, want.status) << describe(got);
          EXPECT_EQ(got.transcript, want.transcript);
          EXPECT_TRUE(got.damage.empty()) << ::testing::PrintToString(got.damage);
          EXPECT_EQ(terminalTexts(), historyTexts());
          ZivAreControl_Reset();
          KOVAX_TERMINATE();
          EXPECT_EQ(liveEngineObjects(), 0) << "engine objects outlive KOVAX_TERMINATE";
          EXPECT_EQ(ZivAreControl_ServerLocks(), 0);
#if !defined(_WIN32)
          SetErrorInfo(0, nullptr);
          const KovaxComCounters now = KovaxCom_Counters();
          EXPECT_EQ(now.liveSafeArrays, baseline.liveSafeArrays) << "SAFEARRAYs left alive";
          EXPECT_EQ(now.lockedSafeArrays, 0) << "SAFEARRAYs left locked";
          EXPECT_EQ(now.liveBstrs, baseline.liveBstrs) << "BSTRs left alive";
#endif
          operationsFailed.insert(operation);
          ++cases;
        }
      }
    }
  }
  std::printf("fault sweep: %d cases over %zu engine operations and %zu requests\n", cases, operationsFailed.size(),
              scenarios.size());
  // Every operation the engine counts was called by some request and made to fail there.
  const std::set<std::string> all(engineOperations().begin(), engineOperations().end());
  EXPECT_EQ(operationsFailed, all);
}

}  // namespace
}  // namespace kovax::test
