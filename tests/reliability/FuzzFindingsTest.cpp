// Inputs the fuzz targets found, each named after the fault it caught.
#include <gtest/gtest.h>

#include "hostsim/HostControl.h"
#include "tests/reliability/GuardedRequests.h"
#include "tests/support/EngineFixture.h"

namespace kovax::test {
namespace {

class FuzzFindingsTest : public EngineFixture {};

// fuzz_flash: a T-P flash of methane, propane, n-hexane and water whose total flow is not
// the sum of the flows (the feed's fractions sum to about 6) spun in the engine's
// three-phase Rachford-Rice for minutes. The host must get an answer, success or refusal.
TEST_F(FuzzFindingsTest, TpFlashOfAFeedWhoseFractionsDoNotSumToOneReturns) {
  startLink({"74-82-8", "74-98-6", "110-54-3", "7732-18-5"});
  FlashRequest r;
  r.package = "SRK";
  r.flashCode = 2;
  r.spec1 = 326.10294117647061;
  r.spec2 = 4811078.3851174749;
  r.flows = {4824052.4438126991, 9981160.0027820468, 9999999.9999999888, 4824047.0588235296};
  r.totalFlow = 4824047.0588235296;
  r.updateStream = 0;
  const FlashResult got = requestFlash(r);
  EXPECT_TRUE(got.status == 0 || got.status == -1) << got.status;
  EXPECT_TRUE(got.damage.empty()) << ::testing::PrintToString(got.damage);
}

}  // namespace
}  // namespace kovax::test
