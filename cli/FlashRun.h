// One flash of a stream through the plug-in's flash routine, with the host's work areas
// laid out as the host does, and every output the routine wrote.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/PluginSession.h"
#include "cli/StreamInput.h"

namespace kovax::cli {

struct FlashRequest {
  std::string package = "PR";
  int32_t code = 2;  // host flash code 1..6
  double spec1 = 0, spec2 = 0;
  double specificEnthalpy = 0;  // stream's own H, J/kg (codes 1 and 4)
  double specificEntropy = 0;   // stream's own S, J/(kg K) (code 6)
  bool update = false;
};

// The friendlier specifications: exactly one pair of T, P, H, S, VF (NaN = not given);
// messages name the fields as prefix + key ("--T", "/flashes/0/T").
FlashRequest flashRequestFromPair(double t, double p, double h, double s, double vf, const std::string& prefix = "--");

struct PhaseOutputs {
  std::vector<double> x;
  double h = 0, s = 0, v = 0, q = 0;
};

struct FlashOutcome {
  int32_t status = 0;
  int32_t code = 0;
  double temperature = 0, pressure = 0, vapourFraction = 0, beta = 0;
  std::vector<double> zFeed, kLiquid1, kLiquid2;
  PhaseOutputs vapour, liquid, liquid1, liquid2;
  int32_t nListed = 0;
  std::vector<int32_t> componentList;
  std::vector<double> stream;  // n + 9, as the routine left it
  bool updated = false;
};

// The stream must be loaded into the host; the link is confirmed first with KOVAX_GETCAS,
// as a property request of the host would have done.
FlashOutcome runFlash(PluginSession& plugin, const StreamInput& stream, const FlashRequest& request);

}  // namespace kovax::cli
