// A host that asks for properties through the plug-in's exported routines: a fresh
// simulated host with a component list, the engine registered, and one call of
// KOVAX_TAVBRE or KOVAX_BREIDL with every output array prefilled, so that a test sees
// exactly what the call wrote and what the host received.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/PluginRoutines.h"

namespace kovax::test {

// A value no calculation gives: what an output holds when nothing wrote it.
inline constexpr double kUntouched = -7777.125;
// The host's missing-value marker in these tests.
inline constexpr double kMissing = 1.0e35;

// Components by their engine database names.
long casNumberOf(const std::string& name);       // the database's integer
std::string casTextOf(const std::string& name);  // with hyphens, as the host hands it out

// The package name as the host passes it: 8 characters, blank-padded, no terminating zero
// (the buffer that follows holds non-blank bytes, which the plug-in must not read).
struct HostName {
  explicit HostName(const std::string& name);
  const char* data() const { return bytes; }
  char bytes[16];
};

struct TavbreRequest {
  std::string name = "PR";
  int32_t propertyId = 3;
  int32_t phase = 0;
  int32_t flag = 0;
  std::vector<int32_t> list;
  double T = 300.0;
  double P = 1.0e6;
  std::vector<double> x, x2;  // x2 defaults to x
  int32_t mode = 3;
  std::optional<int32_t> n;  // the list's size unless given
};

struct CallOutcome {
  int32_t status = 0;
  std::vector<double> value, derivative;  // max(n, 1) + 1 elements: the last is a guard
  std::vector<std::string> transcript;    // texts and host-error lines of this call
};

struct BreidlRequest {
  std::string name = "PR";
  double T = 350.0;
  std::vector<double> x{1.0}, x2{1.0};
  std::vector<int32_t> list{1};
  int32_t modes[6] = {3, 3, 3, 3, 3, 3};
  const void* argument7 = nullptr;
};

struct BreidlOutcome {
  int32_t status = 0;
  double value[6], derivative[6];  // by request, 1 to 6
  std::vector<std::string> transcript;
};

class PropertyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;     // fresh host with components(), injections cleared, no link
  void TearDown() override;  // KOVAX_TERMINATE; no engine object may be left alive

  // The host's component list for this fixture (engine names).
  virtual std::vector<std::string> components() const;
  void setComponents(const std::vector<std::string>& names);

  // Registers the list through KOVAX_GETCAS; the captures are cleared after it.
  void startLink();
  CallOutcome tavbre(const TavbreRequest& request);
  BreidlOutcome breidl(const BreidlRequest& request);

  const PluginRoutines& plugin() const { return *routines_; }

 private:
  static const PluginRoutines* routines_;
};

// Engine objects alive (class factories excepted).
int32_t liveEngineObjects();

}  // namespace kovax::test
