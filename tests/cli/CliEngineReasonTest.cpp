// A request the engine refuses: the host's lines, then the engine's own description of
// why, no table of the failed flash, and exit code 1.
#include <gtest/gtest.h>

#include <string>

#include "tests/cli/CliRunner.h"

namespace {

struct RefusedCase {
  const char* name;
  const char* arguments;
  const char* hostLine;  // what the plug-in tells the host
  const char* reason;    // what the engine said
};

const RefusedCase kRefused[] = {
    {"flash below the domain", "flash --components methane,ethane --fractions 0.5,0.5 --flow 1 --T 1 --P 1e5",
     "Solve call failed", "temperature 1 K is outside the model's domain for these components, 37.5 to"},
    {"P-H beyond the hottest state", "flash --components methane,ethane --fractions 0.5,0.5 --flow 1 --P 1e5 --H 1e12",
     "Solve call failed", "lies above what the model's domain reaches"},
    // Far below the components' triple points the equation of state splits the feed into
    // three liquids, which the vapour's slot would carry as a vapour.
    {"three liquids",
     "flash --components methanol,ethanol,water,acetone --fractions 0.25,0.25,0.4,0.1 --flow 1 --T 160 --P 117458",
     "Solve call failed", "three liquid phases and no vapour at T=160 K"},
    {"property at an absurd pressure",
     "props --components methane,ethane --fractions 0.5,0.5 --flow 1 --T 300 --P 1e308 --code 3 --mode 1",
     "Failed in CalcMixture", "pressure 1e+308 Pa is outside the model's domain, 1 to 1000000000 Pa"},
};

class CliEngineReason : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(CliEngineReason, ShowsTheEnginesDescriptionBelowTheHostsLines) {
  const RefusedCase& c = GetParam();
  const CliRun run = runKovax(c.arguments);
  EXPECT_EQ(run.exitCode, 1) << run.err;
  const std::size_t host = run.err.find(c.hostLine);
  const std::size_t reason = run.err.find("kovax: the engine says: ");
  ASSERT_NE(host, std::string::npos) << run.err;
  ASSERT_NE(reason, std::string::npos) << run.err;
  EXPECT_LT(host, reason) << run.err;
  EXPECT_NE(run.err.find(c.reason, reason), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("nan"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("component "), std::string::npos) << "a table of the failed flash: " << run.out;
}

INSTANTIATE_TEST_SUITE_P(Table, CliEngineReason, ::testing::ValuesIn(kRefused),
                         [](const ::testing::TestParamInfo<RefusedCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// A reason belongs to its own request: one that succeeds shows none.
TEST(CliEngineReason, ASuccessfulRequestShowsNoReason) {
  const CliRun run = runKovax("flash --components methane,ethane --fractions 0.5,0.5 --flow 1 --T 300 --P 1e5");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err.find("the engine says"), std::string::npos) << run.err;
}

}  // namespace
