// A simulated host, the engine server and the link for one test, and the checks that
// nothing of the engine outlives the link.
//
//   class MyTest : public kovax::test::EngineFixture {};
//   TEST_F(MyTest, Something) {
//     startLink({"74-82-8", "74-84-0"});       // host list, KOVAX_GETCAS, ready asserted
//     auto calc = calculator("PR", {1, 2});    // through GetPhysPropPtr
//   }
//
// After each test the link is terminated and the engine must report no live objects (nor,
// natively, any live SAFEARRAY, BSTR or array lock of the COM layer). Natively the engine
// server is registered for each test and unregistered after it; on win32 regsvr32 did it
// once for the run.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/ComPtr.h"
#include "interfaces/BreInterfaces.h"
#include "tests/support/EngineSession.h"
#include "tests/support/HostTranscript.h"

namespace kovax::test {

// HRESULTs tests inject: engine-specific (FACILITY_ITF), so that a test sees whether a
// failure passed unchanged or was replaced.
inline constexpr HRESULT kInjectedFailure = static_cast<HRESULT>(0x80040213u);

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host's component list from CAS texts, then KOVAX_GETCAS; asserts ready = 1.
  void startLink(const std::vector<std::string>& casTexts);
  // KOVAX_GETCAS on the host's current list; the ready answer.
  static int32_t registerComponents();
  // KOVAX_INITIALIZE with a table of entries; the status.
  static int32_t initialize(const std::vector<std::string>& entries);

  // GetPhysPropPtr; an empty holder for "none"; a ComError passes to the caller.
  static ComPtr<bre::IPhysProp> calculator(const char* name, const std::vector<int32_t>& hostIndices);
  // The same as a word for tables: "calculator", "none" or "COM error 0x80004003".
  static std::string requestOutcome(const char* name, const std::vector<int32_t>& hostIndices);

  // Calls of every engine operation since the last ZivAreControl_Reset.
  static int32_t engineCalls();
  // Live engine objects, class factories left out (natively they stay registered).
  static int32_t liveEngineObjects();
};

// Every operation name the engine's control API counts.
const std::vector<const char*>& engineOperations();

}  // namespace kovax::test
