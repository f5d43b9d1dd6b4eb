// Runs the kovax executable and captures its exit code and output.
#pragma once

#include <string>

struct CliRun {
  int exitCode = -1;
  std::string out;  // standard output
  std::string err;  // standard error
};

CliRun runKovax(const std::string& arguments);
std::string temporaryPath(const std::string& name);
