/*
 * Runs one plug-in call at a time against a simulated host whose state is rebuilt for each test.
 * Set-up resolves the exported routines once per suite, clears the engine's and the host's
 * controls, then hands the host its component list as CAS texts looked up in the engine's
 * database. A test starts the link, then issues requests; each request clears the captures, calls
 * the routine and copies the transcript into its outcome. Tear-down ends the plug-in before it
 * counts the engine objects still alive.
 */
#include "tests/properties/PropertyHost.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "engine/com/ZivAreControl.h"
#include "engine/thermo/model/Mixture.h"
#include "hostsim/HostControl.h"
#include "tests/support/HostTranscript.h"

namespace kovax::test {
namespace {

// Matches the exact name and throws on a miss, so a misspelt component stops the test.
const zivare::thermo::Component& componentNamed(const std::string& name) {
  for (const auto& c : zivare::thermo::ComponentDatabase::instance().components())
    if (c.name == name) return c;
  throw std::runtime_error("the engine's database has no component named " + name);
}

#if !defined(_WIN32)
// What the installer does on Windows (regsvr32): the classes and the installation key, for
// the whole run; revoked at its end so that nothing of the engine outlives the tests.
class EngineServer : public ::testing::Environment {
 public:
  void SetUp() override { ZivAreRegisterServer(); }
  void TearDown() override { ZivAreUnregisterServer(); }
};
::testing::Environment* const engineServer = ::testing::AddGlobalTestEnvironment(new EngineServer);
#endif

}  // namespace

long casNumberOf(const std::string& name) { return componentNamed(name).casInt; }
std::string casTextOf(const std::string& name) { return componentNamed(name).cas; }

HostName::HostName(const std::string& name) {
  // The order matters: each fill overwrites the front of the one before. "PR" ends as PR, six
  // blanks, then eight Z; a longer name is cut at 8.
  std::memset(bytes, 'Z', sizeof bytes);
  std::memset(bytes, ' ', 8);
  std::memcpy(bytes, name.data(), std::min<std::size_t>(name.size(), 8));
}

int32_t liveEngineObjects() { return ZivAreControl_LiveEngineObjects(); }

const PluginRoutines* PropertyTest::routines_ = nullptr;

void PropertyTest::SetUpTestSuite() {
  std::string error;
  routines_ = &pluginRoutines(&error);
  ASSERT_TRUE(error.empty()) << error;
}

void PropertyTest::SetUp() {
  ASSERT_NE(routines_, nullptr);
  ZivAreControl_Reset();
  HostSim_Reset();
  // A host marks absent values with a large positive number: fractions at or above it
  // count as absent.
  HostSim_SetMissingValue(kMissing);
  // Virtual call: a fixture that computes its list must fill it before calling this SetUp.
  setComponents(components());
}

void PropertyTest::TearDown() {
  routines_->terminate();
  ZivAreControl_Reset();
  EXPECT_EQ(liveEngineObjects(), 0) << "engine objects left alive after KOVAX_TERMINATE";
}

std::vector<std::string> PropertyTest::components() const {
  // The order gives host numbers 1 to 6, on which the tests' component lists rely.
  return {"nitrogen", "methane", "ethane", "propane", "n-butane", "carbon dioxide"};
}

void PropertyTest::setComponents(const std::vector<std::string>& names) {
  std::vector<std::string> texts;
  for (const auto& name : names) texts.push_back(casTextOf(name));
  setHostComponents(texts);
}

void PropertyTest::startLink() {
  // Starts at neither 0 nor 1, so a routine that writes nothing fails the check below.
  int32_t ready = -1;
  routines_->getCas(&ready);
  ASSERT_EQ(ready, 1) << ::testing::PrintToString(transcript());
  HostSim_ClearCaptures();
}

CallOutcome PropertyTest::tavbre(const TavbreRequest& r) {
  const int32_t n = r.n ? *r.n : static_cast<int32_t>(r.list.size());
  // One slot beyond the results serves as guard: n = 3 gives 4, and n = 0 or a negative n gives 2.
  const std::size_t slots = static_cast<std::size_t>(std::max<int32_t>(n, 1)) + 1;
  CallOutcome out;
  out.value.assign(slots, kUntouched);
  out.derivative.assign(slots, kUntouched);
  out.status = 12345;
  // The arrays are never empty, so that a wrong count never leads out of them.
  std::vector<int32_t> list = r.list;
  std::vector<double> x = r.x, x2 = r.x2.empty() ? r.x : r.x2;
  // Padding only lengthens the buffers; n still goes out as requested. List {2, 3} becomes {2, 3,
  // 1}, with zero fractions for the extra entry.
  list.resize(std::max(list.size(), slots), 1);
  x.resize(std::max(x.size(), slots), 0.0);
  x2.resize(std::max(x2.size(), slots), 0.0);
  const HostName name(r.name);
  HostSim_ClearCaptures();
  routines_->tavbre(name.data(), &r.propertyId, &r.phase, &r.flag, list.data(), &n, &r.T, &r.P, x.data(), x2.data(),
                    &r.mode, out.value.data(), out.derivative.data(), &out.status);
  out.transcript = transcript();
  return out;
}

BreidlOutcome PropertyTest::breidl(const BreidlRequest& r) {
  BreidlOutcome out;
  std::fill(std::begin(out.value), std::end(out.value), kUntouched);
  std::fill(std::begin(out.derivative), std::end(out.derivative), kUntouched);
  out.status = 12345;
  const int32_t n = static_cast<int32_t>(r.list.size());
  const HostName name(r.name);
  HostSim_ClearCaptures();
  // Outputs alternate in threes: values 1 to 3, their derivatives, values 4 to 6, their
  // derivatives. The outcome stores them by request instead.
  routines_->breidl(name.data(), &r.T, r.x.data(), r.x2.data(), &n, r.list.data(), r.argument7, &r.modes[0],
                    &r.modes[1], &r.modes[2], &r.modes[3], &r.modes[4], &r.modes[5], &out.value[0], &out.value[1],
                    &out.value[2], &out.derivative[0], &out.derivative[1], &out.derivative[2], &out.value[3],
                    &out.value[4], &out.value[5], &out.derivative[3], &out.derivative[4], &out.derivative[5],
                    &out.status);
  out.transcript = transcript();
  return out;
}

}  // namespace kovax::test
