// Requests made as a host makes them, through the plug-in's exported routines, with every
// host array the call can reach surrounded by guard words and snapshotted, so that a test
// sees whether anything outside the routine's own outputs was written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovax::test {

// Components of the reliability tests' host list (all known to the engine).
const std::vector<std::string>& reliabilityComponents();
// A fresh host with that list (no link yet).
void setUpReliabilityHost();

struct PropertyRequest {
  std::string package = "PR";
  int32_t code = 3;
  std::vector<int32_t> list{1, 2};
  double temperature = 300.0, pressure = 1.0e6;
  std::vector<double> x{0.4, 0.6}, x2{0.6, 0.4};
  int32_t mode = 3;
};

struct PropertyResult {
  int32_t status = -99;
  std::vector<double> value, derivative;  // the elements the request may write
  std::vector<std::string> damage;        // host words written outside the outputs
};

// KOVAX_TAVBRE. The outputs hold n elements (one for n = 1) between guard words; a
// request may write n elements of a component code, else one.
PropertyResult requestProperty(const PropertyRequest& request);

// KOVAX_BREIDL for one component with request 1 (ID 37) made in mode 3 and the others skipped.
PropertyResult requestIdealGasEnthalpy(const std::string& package, int32_t component, double temperature);

struct FlashRequest {
  std::string package = "PR";
  int32_t flashCode = 2;
  double spec1 = 300.0, spec2 = 2.0e6;
  std::vector<double> flows{0.5, 0.3, 0.2};
  double specificEnthalpy = 0, specificEntropy = 0;  // stream[n+3], stream[n+6]
  int32_t updateStream = 1;
  double totalFlow = -1;  // stream[n]; below 0: the sum of the flows
};

struct FlashResult {
  int32_t status = -99;
  double temperature = 0, pressure = 0, vapourFraction = 0, beta = 0;
  std::vector<double> stream, yVapour, xLiquid1;
  std::vector<std::string> damage;
};

// KOVAX_BREFLSH on the host's current list with the work areas laid out afresh.
FlashResult requestFlash(const FlashRequest& request);

// Bits of two results equal (NaN payloads included).
bool sameBits(double a, double b);

}  // namespace kovax::test
