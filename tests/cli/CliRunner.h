// Runs the kovax executable and captures its exit code and output.
#pragma once

#include <string>

struct CliRun {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

CliRun runKovax(const std::string& arguments);
// The same with this text on standard input.
CliRun runKovaxWithInput(const std::string& arguments, const std::string& input);
std::string temporaryPath(const std::string& name);
