#include "tests/cli/CliRunner.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {
std::string slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
}  // namespace

std::string temporaryPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/kovax-cli-" + std::to_string(getpid()) + "-" + name;
}

CliRun runKovax(const std::string& arguments) { return runKovaxWithInput(arguments, ""); }

CliRun runKovaxWithInput(const std::string& arguments, const std::string& input) {
  const std::string in = temporaryPath("stdin");
  std::ofstream(in) << input;
  const std::string out = temporaryPath("stdout"), err = temporaryPath("stderr");
  // Under the sanitizers the command runs without the leak checker: its tracer has been seen
  // to crash when the machine is loaded, and the plug-in's own leaks are checked in-process
  // by the other suites. fontconfig's font caches are suppressed should it be turned on.
  const std::string command = std::string("LSAN_OPTIONS=detect_leaks=0:suppressions=") + KOVAX_CLI_LSAN_SUPPRESSIONS +
                              " " + KOVAX_CLI_PATH + " " + arguments + " >" + out + " 2>" + err + " <" + in;
  int status = std::system(command.c_str());
  CliRun run;
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = slurp(out);
  run.err = slurp(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  std::remove(in.c_str());
  return run;
}
