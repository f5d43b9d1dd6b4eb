// Bad input gives one line naming the value and what is allowed, and exit code 2.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/cli/CliRunner.h"

namespace {

// Drives the command line through runKovax and judges it from outside, by its exit code and the
// text on its two output streams. Two tables feed two parameterized tests: kCases holds argument
// strings, while kCaseFiles holds JSON texts that are first written to a temporary file and then
// given to "run". Both expect exit code 2 and a single error line containing the row's expected
// fragment. The plain tests after them cover inputs a row can't express: extreme nesting, the
// example files, help, envelope output, and a run in which one flash solves and the next fails.
struct BadInputCase {
  // Doubles as the gtest name once its other characters become underscores, so two rows must not
  // differ only in spaces or punctuation: gtest insists on distinct names within a suite.
  const char* name;
  // One string, passed on as it stands. An option may come before the subcommand, as the leading
  // -q in "quiet and verbose" does.
  const char* arguments;
  const char* mentions;  // the line names the value or the option
};

// A row earns its place by the fragment it expects, which should be specific to the rule being
// broken. In "flow count" one flow stands against two components, hence "1 values for 2". In
// "table too large" the temperatures alone take 100 / 1e-4 = 1000000 steps, so 1000001 points, and
// these are multiplied by 900001 pressures. A new rule is covered by adding a row; the test body
// stays as it is.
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
    // Options that contradict or would be ignored, and names the plug-in must not see.
    {"code with T and P", "flash --components methane --flows 1 --code 2 --spec1 300 --spec2 1e5 --T 100 --P 5",
     "--T: not used with --code 2"},
    {"code with VF", "flash --components methane --flows 1 --code 3 --spec1 1e5 --spec2 0.5 --VF 1", "--VF"},
    {"code 1 without H", "flash --components methane --flows 1 --code 1 --spec1 1e5 --spec2 0", "--code 1 needs --H"},
    {"code 6 without S", "flash --components methane --flows 1 --code 6 --spec1 1e5 --spec2 0", "--code 6 needs --S"},
    {"code 2 with H", "flash --components methane --flows 1 --code 2 --spec1 300 --spec2 1e5 --H 5", "--H: not used"},
    {"spec1 without code", "flash --components methane --flows 1 --T 300 --P 1e5 --spec1 3", "--spec1"},
    {"flow beside flows", "flash --components methane --flows 1 --flow 5 --T 300 --P 1e5", "--flow: not used"},
    {"duplicate component", "flash --components methane,methane --flows 1,1 --T 300 --P 1e5",
     "'methane' is given twice"},
    {"component twice by CAS", "flash --components methane,74-82-8 --flows 1,1 --T 300 --P 1e5", "'74-82-8'"},
    {"component near miss", "flash --components metane --flows 1 --T 300 --P 1e5", "did you mean 'methane'?"},
    {"empty package", "flash --package '' --components methane --flows 1 --T 300 --P 1e5", "SRK"},
    {"package near miss", "flash --package pr --components methane --flows 1 --T 300 --P 1e5", "did you mean 'PR'?"},
    {"props package", "props --package srk --components methane --fractions 1 --T 300 --P 1e5", "'SRK'"},
    {"envelope package", "envelope --package SKR --components methane --fractions 1 --csv -", "did you mean 'SRK'?"},
    {"props phase", "props --components methane --fractions 1 --T 300 --P 1e5 --phase 5", "--phase: 5"},
    {"ideal gas with P", "props --components methane --fractions 1 --T 300 --P 1e5 --ideal-gas", "--P"},
    {"fractions count", "flash --components methane,ethane --fractions 0.5 --T 300 --P 1e5",
     "--fractions: 1 values for 2"},
    {"Cp of a mixture", "props --components methane,ethane --fractions 0.5,0.5 --T 300 --P 1e5 --property Cp",
     "Cp (host code 11) is answered for one component only"},
    {"json and csv", "flash --components methane --flows 1 --T 300 --P 1e5 --json --csv", "--json and --csv"},
    {"host arrays with basis", "flash --components methane --flows 1 --T 300 --P 1e5 --host-arrays --basis mass",
     "--basis: not used with --host-arrays"},
    {"host array JSON in engineering units",
     "flash --components methane --flows 1 --T 300 --P 1e5 --host-arrays --json --units engineering", "--units"},
    {"quiet and verbose", "-q flash --components methane --flows 1 --T 300 --P 1e5 -v", "-q and -v"},
    {"standard input twice", "run - -", "'-' (standard input) is given more than once"},
    {"run CSV of host arrays", "run - --csv - --host-arrays", "--csv: not used with --host-arrays"},
    {"table states beside T", "table --components methane --flows 1 --states - --T 300", "--T: not used with --states"},
    {"table of three", "table --components methane --flows 1 --T 300 --P 1e5 --VF 1", "give two of --T"},
    {"table of one", "table --components methane --flows 1 --T 200:300:10", "got 1"},
    {"table step away", "table --components methane --flows 1 --T 300:200:5 --P 1e5", "does not lead from 300 to 200"},
    {"table step of zero", "table --components methane --flows 1 --T 200:300:0 --P 1e5", "--T: the step '0'"},
    {"table count", "table --components methane --flows 1 --T 200:300:0pts --P 1e5", "not a count"},
    {"table range shape", "table --components methane --flows 1 --T 200:300 --P 1e5", "start:stop:step"},
    {"table step unit", "table --components methane --flows 1 --T 200K:300K:5bar --P 1e5", "'bar'"},
    {"table too large", "table --components methane --flows 1 --T 200:300:1e-4 --P 1e5:1e6:1", "more than 1000000"},
    {"table column", "table --components methane --flows 1 --T 300 --P 1e5 --property H,Q",
     "'Q' is not a table column"},
    {"table workers", "table --components methane --flows 1 --T 300 --P 1e5 --workers -2", "--workers: -2"},
    {"alias twice", "flash --components C1,methane --flows 1,1 --T 300 --P 1e5", "'methane' is given twice (as 'C1'"},
};

// Holds no state: the type only ties the TEST_P body to the rows instantiated below, and
// GetParam() hands the body its row.
class CliBadInput : public ::testing::TestWithParam<BadInputCase> {};

// The row's fragment is looked for anywhere in the error text, so wording around it can change
// without breaking the test.
TEST_P(CliBadInput, OneLineAndExitCodeTwo) {
  const BadInputCase& c = GetParam();
  CliRun run = runKovax(c.arguments);
  EXPECT_EQ(run.exitCode, 2) << run.err;
  // Must stop the test here: with an empty string the next check would hold by accident, since
  // find returns npos and size() - 1 wraps round to the same value.
  ASSERT_FALSE(run.err.empty());
  // The first newline has to be the last character. For "x: y\n", five characters long, find gives
  // 4 and size() - 1 is 4. A second line brings the first newline forward, and a missing final
  // newline gives npos; both fail.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "more than one line: " << run.err;
  EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
  // These words open the message the GNU C++ runtime prints when an exception leaves the program
  // uncaught; bad input has to be reported by the command itself instead.
  EXPECT_EQ(run.err.find("terminate called"), std::string::npos);
}

// The rows are registered as Table/CliBadInput.OneLineAndExitCodeTwo/ followed by the generated
// name, which lets a filter pick out one row.
INSTANTIATE_TEST_SUITE_P(Table, CliBadInput, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<BadInputCase>& info) {
                           std::string name = info.param.name;
                           // gtest accepts only letters, digits and underscores here: "code 1
                           // without H" becomes "code_1_without_H". The cast matters because
                           // isalnum is undefined for negative values, which a plain char can
                           // hold.
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// A case file the schema refuses: one line naming the file and the JSON path, exit code 2.
struct BadCaseFile {
  // Has to be distinct within this table only. "vapour fraction" and "unknown component" stand in
  // both tables without a clash, because the suites differ.
  const char* name;
  // The whole content of the file, written unchanged, so it need not be valid JSON: one row ends
  // in a stray comma and another has text after the closing brace.
  const char* text;
  // Usually begins with the JSON path of the offending value. List positions in it count from 0,
  // so /flashes/0/T is the T of the first flash.
  const char* mentions;
};

// A macro rather than a constant, because neighbouring string literals are joined only when they
// are literals. It leaves out the braces, so a row supplies "{" and whatever follows: "{"
// KOVAX_STREAM ",}" gives an object that is sound up to its trailing comma.
#define KOVAX_STREAM R"("components": ["methane", "ethane"], "fractions": [0.5, 0.5])"
// Some values are picked because a careless conversion would turn them into something valid.
// 4294967298 is 2^32 + 2, so cutting it to 32 bits leaves 2, a code within 1..6; the range check
// has to come before the narrowing. Likewise 3.7 would truncate to 3, and with spec1 1e5 and spec2
// 0.5 that would be an acceptable P-VF flash.
const BadCaseFile kCaseFiles[] = {
    {"unknown key",
     "{" KOVAX_STREAM R"(, "flash": [])"
     "}",
     "/flash: unknown key 'flash'; did you mean 'flashes'?"},
    {"unknown flash key", "{" KOVAX_STREAM R"(, "flashes": [{"T": 300, "p": 1e5}]})", "/flashes/0/p: unknown key"},
    {"code past int32", "{" KOVAX_STREAM R"(, "flashes": [{"code": 4294967298, "spec1": 1e5, "spec2": 300}]})",
     "/flashes/0/code: 4294967298 is out of range 1..6"},
    {"fractional code", "{" KOVAX_STREAM R"(, "flashes": [{"code": 3.7, "spec1": 1e5, "spec2": 0.5}]})",
     "/flashes/0/code: 3.7 is not an integer"},
    {"text without a number", "{" KOVAX_STREAM R"(, "flashes": [{"T": "x300", "P": 1e5}]})",
     "/flashes/0/T: 'x300' is not a finite number"},
    {"unit of another kind", "{" KOVAX_STREAM R"(, "flashes": [{"T": "5 bar", "P": 1e5}]})",
     "/flashes/0/T: 'bar' in '5 bar' is not a temperature unit"},
    {"true for a number", "{" KOVAX_STREAM R"(, "flashes": [{"T": true, "P": 1e5}]})",
     "/flashes/0/T: true is not a number or a text with a unit"},
    {"flows against components", R"({"components": ["methane", "ethane"], "flows": ["1 kmol/h"]})",
     "/flows: 1 values for 2"},
    {"trailing text", "{" KOVAX_STREAM "} {}", "text after the case's closing brace"},
    {"not JSON", "{" KOVAX_STREAM ",}", "line 1"},
    {"flows and fractions", "{" KOVAX_STREAM R"(, "flows": [1, 1]})", "'flows' and 'fractions' contradict"},
    {"no stream", R"({"components": ["methane"]})", "needs 'flows' or 'fractions'"},
    {"flow without fractions", R"({"components": ["methane"], "flows": [1], "flow": 2})",
     "/flow: 'flow' is given without"},
    {"key twice", "{" KOVAX_STREAM R"(, "package": "PR", "package": "SRK"})", "/package: 'package' is given twice"},
    {"package near miss", "{" KOVAX_STREAM R"(, "package": "pr"})",
     "/package: 'pr' is not one of PR, SRK; did you mean 'PR'?"},
    {"duplicate component", R"({"components": ["methane", "methane"], "flows": [1, 1]})", "'methane' is given twice"},
    {"code with T", "{" KOVAX_STREAM R"(, "flashes": [{"code": 2, "spec1": 300, "spec2": 1e5, "T": 3}]})",
     "/flashes/0:"},
    {"code 1 without H", "{" KOVAX_STREAM R"(, "flashes": [{"code": 1, "spec1": 1e5, "spec2": 0}]})", "/flashes/0:"},
    {"spec1 without code", "{" KOVAX_STREAM R"(, "flashes": [{"spec1": 1e5, "T": 300}]})", "/flashes/0/spec1:"},
    {"one specification", "{" KOVAX_STREAM R"(, "flashes": [{"T": 300}]})", "/flashes/0: give exactly two of T, P"},
    {"vapour fraction", "{" KOVAX_STREAM R"(, "flashes": [{"P": 1e5, "VF": 1.5}]})",
     "/flashes/0/VF: 1.5 is out of range 0..1"},
    {"phase", "{" KOVAX_STREAM R"(, "properties": [{"T": 300, "P": 1e5, "phase": 5}]})", "/properties/0/phase: 5"},
    {"ideal gas with P", "{" KOVAX_STREAM R"(, "properties": [{"idealGas": true, "T": 300, "P": 1e5}]})",
     "/properties/0:"},
    {"property without P", "{" KOVAX_STREAM R"(, "properties": [{"T": 300}]})", "/properties/0:"},
    {"nested too deep", "{" KOVAX_STREAM R"(, "flashes": [{"T": [300], "P": 1e5}]})", "/flashes/0/T: nested deeper"},
    {"root not an object", "[]", "/: a list is not an object"},
    {"unknown component", R"({"components": ["metane"], "flows": [1]})", "did you mean 'methane'?"},
};
#undef KOVAX_STREAM

// The plain TESTs below share this name but not this fixture. They register under CliBadCaseFile,
// while the rows register under Table/CliBadCaseFile.
class CliBadCaseFile : public ::testing::TestWithParam<BadCaseFile> {};

// Beyond the fragment, this pins the start of the line, so a user running several case files can
// tell which one was refused.
TEST_P(CliBadCaseFile, OneLineNamingTheFileAndThePath) {
  const BadCaseFile& c = GetParam();
  // Kept in a variable because the error line is compared with this exact text further down.
  const std::string path = temporaryPath("bad-case.json");
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before the command reads it. A named stream would still be open during the run, possibly
  // with the text in its buffer. Opening also truncates, so nothing of an earlier, longer text
  // remains.
  std::ofstream(path) << c.text;
  CliRun run = runKovax("run " + path);
  EXPECT_EQ(run.exitCode, 2) << run.err;
  // An empty error text would pass this comparison, as both sides would be npos; the prefix check
  // on the next line is what catches that case.
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "not one line: " << run.err;
  // rfind with start position 0 can match only at the beginning, which makes it a "starts with"
  // test. The path must be repeated just as it was given on the command line.
  EXPECT_EQ(run.err.rfind("kovax: " + path + ": ", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
  // A refused case must not leave partial results for whatever reads standard output.
  EXPECT_TRUE(run.out.empty()) << run.out;
}

// The prefix Table can be used again because gtest tells instantiations apart by prefix and suite
// together.
INSTANTIATE_TEST_SUITE_P(Table, CliBadCaseFile, ::testing::ValuesIn(kCaseFiles),
                         [](const ::testing::TestParamInfo<BadCaseFile>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return name;
                         });

// Covers both ways of nesting, lists and objects, as a reader may handle them in separate
// branches.
TEST(CliBadCaseFile, NestingTenThousandDeepIsRefusedWhileReading) {
  // Deep enough to overflow a reader that recurses; refused at the fourth level instead.
  for (const char* open : {"[", "{\"a\":"}) {
    const std::string path = temporaryPath("deep-case.json");
    std::string text;
    // Nothing is ever closed, so the text, 10000 or 50000 characters long, is also incomplete
    // JSON. The depth limit has to strike before the reader reaches the end of the input.
    for (int i = 0; i < 10000; ++i) text += open;
    std::ofstream(path) << text;
    CliRun run = runKovax("run " + path);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    // Exit code 2 alone would not show which refusal it was, since a syntax error gives it too;
    // the message proves that the depth was the reason.
    EXPECT_NE(run.err.find("nested deeper than a case file goes"), std::string::npos) << run.err;
  }
}

// Keeps the shipped examples and the documentation in step with the schema: a key renamed in the
// reader but not in them fails here.
TEST(CliBadCaseFile, EveryExampleAndTheDocumentedOnePassTheSchemaAndRun) {
  for (const char* example : {"natural-gas.json", "sour-gas.json", "water-hydrocarbon.json"}) {
    CliRun run = runKovax(std::string("run --json ") + KOVAX_EXAMPLES_DIR + "/" + example);
    EXPECT_EQ(run.exitCode, 0) << example << ": " << run.err;
  }
  // The example of docs/case-file.md, as written there.
  std::ifstream doc(KOVAX_CASE_FILE_DOC);
  // The braces keep this a variable; with plain parentheses the line would declare a function. A
  // document that can't be opened gives an empty text, which the ASSERT below reports.
  const std::string text{std::istreambuf_iterator<char>(doc), std::istreambuf_iterator<char>()};
  // Takes the first JSON block of the document, so an example placed ahead of it would become the
  // one under test.
  const std::size_t begin = text.find("```json\n");
  // Has to stop the test, because npos + 8 would wrap round to 7 and the code would cut text from
  // near the top of the document.
  ASSERT_NE(begin, std::string::npos);
  // The opening fence with its newline is 8 characters, so the search starts past it; from begin
  // itself it would find the opening fence again.
  const std::size_t end = text.find("```", begin + 8);
  const std::string path = temporaryPath("documented-case.json");
  // With the opening fence at 100 and the closing one at 150, this takes 42 characters from 108
  // on, which is the JSON without either fence.
  std::ofstream(path) << text.substr(begin + 8, end - begin - 8);
  CliRun run = runKovax("run " + path);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  // Ties the test to the document's content: its example must keep a P-VF flash that solves with
  // package PR. The run above goes without --json because this line belongs to the readable
  // output.
  EXPECT_NE(run.out.find("flash P-VF (host flash code 3), package PR: solved"), std::string::npos) << run.out;
}

// With "-" as the CSV target, standard output has to be parseable from its first byte, so the
// header must stand at position 0 and the summary must move to standard error.
TEST(CliEnvelope, CsvToStandardOutputKeepsTheSummaryApart) {
  CliRun run = runKovax("envelope --components methane,ethane --fractions 0.5,0.5 --csv -");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out.rfind("kind,line,vapour_fraction,temperature_k,pressure_pa,", 0), 0u) << run.out.substr(0, 200);
  EXPECT_EQ(run.out.find("points"), std::string::npos);
  EXPECT_NE(run.err.find("dew and bubble lines: "), std::string::npos) << run.err;
}

// A subcommand is covered once its name is in this list. The help must arrive on standard output
// with exit code 0, unlike a usage error, which goes to standard error with 2.
TEST(CliHelp, EverySubcommandHasHelp) {
  for (const char* sub : {"flash", "props", "run", "envelope", "check"}) {
    CliRun run = runKovax(std::string(sub) + " --help");
    EXPECT_EQ(run.exitCode, 0) << sub;
    EXPECT_NE(run.out.find("--"), std::string::npos) << sub;
  }
}

TEST(CliFailure, UnknownPackageIsRefusedBeforeThePlugInSeesIt) {
  // The command knows the engine's packages: an unknown one never reaches the host, and the
  // line says which there are.
  for (const char* command : {"flash --package NOPE --components methane,ethane --flows 1,1 --T 300 --P 1e5",
                              "props --package NOPE --components methane,ethane --fractions 1,1 --T 300 --P 1e5",
                              "envelope --package NOPE --components methane,ethane --fractions 1,1 --csv -"}) {
    CliRun run = runKovax(command);
    EXPECT_EQ(run.exitCode, 2) << command;
    // The absence of this marker is the evidence that the host wrote nothing, so the refusal came
    // from the command's own check.
    EXPECT_EQ(run.err.find("[host"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("'NOPE'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("SRK"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

TEST(CliFailure, RefusedFlashAfterAGoodOneShowsNoneOfItsNumbers) {
  // The host's work areas outlive a flash; a refused flash must not show the last one's results.
  const std::string casePath = temporaryPath("refused-after-good.json");
  // The order is the point: the first flash fills the work areas and the second then fails. The -5
  // is the temperature of a T-P flash; it is a well-formed number, so it gets past the reading of
  // the case and fails only when solved.
  std::ofstream(casePath) << R"({"package": "PR", "components": ["methane", "ethane"], "flows": [0.5, 0.5],
    "flashes": [{"T": 250, "P": 2e6}, {"code": 2, "spec1": -5, "spec2": 1e5}]})";
  const std::string outPath = temporaryPath("refused-after-good.out.json");
  // The results file is expected even though the run fails, since the good flash has to be
  // reported too.
  CliRun run = runKovax("run " + casePath + " --out " + outPath);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find("/flashes/1 (flash code 2) failed with status -1"), std::string::npos) << run.err;
  nlohmann::json results;
  std::ifstream(outPath) >> results;
  const nlohmann::json& flashes = results["flashes"];
  // Guards the indexing below: on a const JSON list an index past the end is undefined behaviour.
  // A results file without "flashes" yields null, whose size is 0, and stops here as well.
  ASSERT_EQ(flashes.size(), 2u) << results.dump();
  EXPECT_EQ(flashes[0]["status"], "solved");
  EXPECT_DOUBLE_EQ(flashes[0]["T"].get<double>(), 250.0);
  EXPECT_EQ(flashes[1]["status"], "failed");
  // Null, not 250: the first flash's temperature must not reappear, and neither should the refused
  // -5 pass for a result.
  EXPECT_TRUE(flashes[1]["T"].is_null()) << flashes[1]["T"];
  EXPECT_TRUE(flashes[1]["P"].is_null()) << flashes[1]["P"];
  EXPECT_TRUE(flashes[1]["phases"].empty()) << flashes[1]["phases"];
}

}  // namespace
