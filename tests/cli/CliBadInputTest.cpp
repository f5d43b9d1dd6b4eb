// Bad input gives one line naming the value and what is allowed, and exit code 2.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/cli/CliRunner.h"

namespace {

struct BadInputCase {
  const char* name;
  const char* arguments;
  const char* mentions;  // the line names the value or the option
};

const BadInputCase kCases[] = {
    {"unknown component", "flash --components methane,unobtainium --flows 1,1 --T 300 --P 1e5", "unobtainium"},
    {"malformed number", "flash --components methane --flows 1 --T 3o0 --P 1e5", "--T"},
    {"malformed flow", "flash --components methane,ethane --flows 1,x --T 300 --P 1e5", "'x'"},
    {"missing option", "flash --flows 1 --T 300 --P 1e5", "--components"},
    {"missing stream", "flash --components methane --T 300 --P 1e5", "--flows"},
    {"negative flow", "flash --components methane,ethane --flows 1,-2 --T 300 --P 1e5", "-2"},
    {"all flows zero", "flash --components methane,ethane --flows 0,0 --T 300 --P 1e5", "zero"},
    {"flow count", "flash --components methane,ethane --flows 1 --T 300 --P 1e5", "1 values for 2"},
    {"one specification", "flash --components methane --flows 1 --T 300", "exactly two"},
    {"flash code", "flash --components methane --flows 1 --code 9 --spec1 1 --spec2 2", "9"},
    {"vapour fraction", "flash --components methane --flows 1 --P 1e5 --VF 1.5", "1.5"},
    {"props mode", "props --components methane --fractions 1 --T 300 --P 1e5 --mode 7", "7"},
    {"case file", "run /nonexistent/case.json", "/nonexistent/case.json"},
    {"picture type", "envelope --components methane,ethane --fractions 0.5,0.5 --out /tmp/x.gif", ".gif"},
    {"unknown subcommand", "frobnicate", "subcommand"},
    {"temperature in bar", "flash --components methane --flows 1 --T 5bar --P 1e5", "--T: 'bar' in '5bar'"},
    {"pressure in K", "flash --components methane --flows 1 --T 300 --P 300K", "--P: 'K' in '300K'"},
    {"enthalpy as entropy", "flash --components methane --flows 1 --P 1e5 --H 1kJ/kg/K", "kJ/kg"},
    {"unknown flow unit", "flash --components methane --fractions 1 --flow 2furlongs --T 300 --P 1e5", "--flow"},
    {"duty in K", "flash --components methane --flows 1 --code 1 --spec1 1e5 --spec2 5K", "--spec2"},
    {"props temperature", "props --components methane --fractions 1 --T 5psia --P 1e5", "--T"},
    {"unit system", "flash --components methane --flows 1 --T 300 --P 1e5 --units imperial", "imperial"},
    {"property name", "props --components methane --fractions 1 --T 300 --P 1e5 --property entalpy", "entalpy"},
    {"code and property", "props --components methane --fractions 1 --T 300 --P 1e5 --code 3 --property H", "--code"},
    {"basis", "props --components methane --fractions 1 --T 300 --P 1e5 --property H --basis volume", "volume"},
};

class CliBadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(CliBadInput, OneLineAndExitCodeTwo) {
  const BadInputCase& c = GetParam();
  CliRun run = runKovax(c.arguments);
  EXPECT_EQ(run.exitCode, 2) << run.err;
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "more than one line: " << run.err;
  EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("terminate called"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Table, CliBadInput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadInputCase>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

TEST(CliHelp, EverySubcommandHasHelp) {
  for (const char* sub : {"flash", "props", "run", "envelope", "check"}) {
    CliRun run = runKovax(std::string(sub) + " --help");
    EXPECT_EQ(run.exitCode, 0) << sub;
    EXPECT_NE(run.out.find("--"), std::string::npos) << sub;
  }
}

TEST(CliFailure, UnknownPackageShowsTheHostsLinesThenNamesThePackage) {
  // The plug-in reports the package it could not load; the host shows it; the command says
  // what is allowed and exits as for bad input.
  for (const char* command : {"flash --package NOPE --components methane,ethane --flows 1,1 --T 300 --P 1e5",
                              "props --package NOPE --components methane,ethane --fractions 1,1 --T 300 --P 1e5"}) {
    CliRun run = runKovax(command);
    EXPECT_EQ(run.exitCode, 2) << command;
    EXPECT_NE(run.err.find("[host history]  Failed to load BRE property package NOPE"), std::string::npos) << run.err;
    const std::string last = run.err.substr(run.err.rfind('\n', run.err.size() - 2) + 1);
    EXPECT_NE(last.find("'NOPE'"), std::string::npos) << last;
    EXPECT_NE(last.find("SRK"), std::string::npos) << last;
  }
}

TEST(CliFailure, RefusedFlashAfterAGoodOneShowsNoneOfItsNumbers) {
  // The host's work areas outlive a flash; a refused flash must not show the last one's results.
  const std::string casePath = temporaryPath("refused-after-good.json");
  std::ofstream(casePath) << R"({"package": "PR", "components": ["methane", "ethane"], "flows": [0.5, 0.5],
    "flashes": [{"T": 250, "P": 2e6}, {"code": 2, "spec1": -5, "spec2": 1e5}]})";
  const std::string outPath = temporaryPath("refused-after-good.out.json");
  CliRun run = runKovax("run " + casePath + " --out " + outPath);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("flashes[1] (flash code 2) failed with status -1"), std::string::npos) << run.err;
  nlohmann::json results;
  std::ifstream(outPath) >> results;
  const nlohmann::json& flashes = results["flashes"];
  ASSERT_EQ(flashes.size(), 2u) << results.dump();
  EXPECT_EQ(flashes[0]["status"], 0);
  EXPECT_DOUBLE_EQ(flashes[0]["temperature"].get<double>(), 250.0);
  EXPECT_EQ(flashes[1]["status"], -1);
  EXPECT_TRUE(flashes[1]["temperature"].is_null()) << flashes[1]["temperature"];
  EXPECT_TRUE(flashes[1]["pressure"].is_null()) << flashes[1]["pressure"];
}

}  // namespace
