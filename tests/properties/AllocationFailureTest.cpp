// No memory at any one point of a property request: the exported routines throw nothing
// into the host, a request that answers 0 has the same numbers as one with memory
// enough, and no engine object is left behind (the fixture checks after KOVAX_TERMINATE).
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hostsim/HostControl.h"
#include "tests/properties/Bits.h"
#include "tests/properties/PropertyHost.h"
#include "tests/support/AllocationHooks.h"

namespace kovax::test {
namespace {

// Enough sweeps for every request below; reaching it means the sweep never ended.
constexpr long kMostAllocations = 5000;

struct SweepCase {
  const char* label;
  int32_t id;
  std::vector<int32_t> list;
  std::vector<double> x;
  int32_t mode;
  int32_t results;  // doubles per output
};

void PrintTo(const SweepCase& c, std::ostream* os) { *os << c.label; }

class TavbreWithoutMemory : public PropertyTest, public ::testing::WithParamInterface<SweepCase> {
 protected:
  struct Answer {
    bool threw = false;
    int32_t status = -1;
    std::vector<double> value, derivative;
    long allocations = 0;
  };

  // One request with allocation `failing` (0: none) refused.
  Answer request(long failing) {
    const SweepCase& c = GetParam();
    const HostName name("PR");
    const int32_t phase = 0, flag = 0, n = static_cast<int32_t>(c.list.size());
    const double T = 320.0, P = 1.5e6;
    Answer a;
    a.value.assign(static_cast<std::size_t>(c.results), kUntouched);
    a.derivative.assign(static_cast<std::size_t>(c.results), kUntouched);
    failAllocationNumber(failing);
    try {
      plugin().tavbre(name.data(), &c.id, &phase, &flag, c.list.data(), &n, &T, &P, c.x.data(), c.x.data(), &c.mode,
                      a.value.data(), a.derivative.data(), &a.status);
    } catch (...) {
      a.threw = true;
    }
    a.allocations = stopFailingAllocations();
    return a;
  }
};

TEST_P(TavbreWithoutMemory, ThrowsNothingAndNeverReportsAWrongSuccess) {
#if defined(_WIN32)
  GTEST_SKIP() << "the plug-in's DLL allocates through its own operator new";
#endif
  startLink();
  const Answer reference = request(0);
  ASSERT_FALSE(reference.threw);
  // An invalid ID answers 1 with memory enough; the others 0.
  const int32_t expected = GetParam().id == 2 ? 1 : 0;
  ASSERT_EQ(reference.status, expected);
  long failing = 1;
  for (; failing <= kMostAllocations; ++failing) {
    const Answer a = request(failing);
    SCOPED_TRACE("allocation " + std::to_string(failing) + " failed");
    EXPECT_FALSE(a.threw) << "an exception reached the host";
    if (a.status == 0) {
      for (std::size_t i = 0; i < a.value.size(); ++i) {
        EXPECT_TRUE(sameBits(a.value[i], reference.value[i])) << "value " << i;
        EXPECT_TRUE(sameBits(a.derivative[i], reference.derivative[i])) << "derivative " << i;
      }
    } else {
      EXPECT_TRUE(a.status == 1 || a.status == 4) << a.status;
    }
    if (a.allocations < failing) break;  // the request made fewer: every point was tried
    if (::testing::Test::HasFailure()) break;
  }
  EXPECT_LE(failing, kMostAllocations);
}

INSTANTIATE_TEST_SUITE_P(Requests, TavbreWithoutMemory,
                         ::testing::Values(SweepCase{"mixture_both", 3, {2, 3}, {0.6, 0.4}, 3, 1},
                                           SweepCase{"per_component_both", 9, {2, 3, 4}, {0.5, 0.3, 0.2}, 3, 3},
                                           SweepCase{"new_component_set", 7, {4, 2}, {0.5, 0.5}, 1, 1},
                                           SweepCase{"pure_both", 37, {3}, {1.0}, 3, 1},
                                           SweepCase{"invalid_id_general_handler", 2, {2, 3}, {0.5, 0.5}, 3, 1}),
                         [](const ::testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.label); });

// The host's property routine, registration included: a fresh host context each time so
// that the component list is registered anew under the failing allocation.
TEST_F(PropertyTest, BreidlWithoutMemoryThrowsNothing) {
#if defined(_WIN32)
  GTEST_SKIP() << "the plug-in's DLL allocates through its own operator new";
#endif
  long failing = 1;
  for (; failing <= kMostAllocations; ++failing) {
    BreidlRequest r;
    r.list = {2};
    double value[6], derivative[6];
    int32_t status = -1;
    const int32_t n = 1;
    const HostName name(r.name);
    bool threw = false;
    HostSim_NewContext();
    failAllocationNumber(failing);
    try {
      plugin().breidl(name.data(), &r.T, r.x.data(), r.x2.data(), &n, r.list.data(), nullptr, &r.modes[0], &r.modes[1],
                      &r.modes[2], &r.modes[3], &r.modes[4], &r.modes[5], &value[0], &value[1], &value[2],
                      &derivative[0], &derivative[1], &derivative[2], &value[3], &value[4], &value[5], &derivative[3],
                      &derivative[4], &derivative[5], &status);
    } catch (...) {
      threw = true;
    }
    const long allocations = stopFailingAllocations();
    EXPECT_FALSE(threw) << "allocation " << failing << ": an exception reached the host";
    if (allocations < failing || ::testing::Test::HasFailure()) break;
    plugin().terminate();
  }
  EXPECT_LE(failing, kMostAllocations);
}

}  // namespace
}  // namespace kovax::test
