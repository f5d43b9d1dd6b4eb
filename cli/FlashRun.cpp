/*
 * Picks the host flash code for a pair of given variables and carries one flash through the
 * plug-in. flashRequestFromPair makes the FlashRequest that runFlash consumes, and NaN marks an
 * absent value in both. runFlash passes its inputs partly as arguments and partly through the
 * host's work areas, then gathers the answer from those areas, the stream array and the K-value
 * array into a FlashOutcome. The work areas are shared by successive flashes, so laying out,
 * clearing, calling and reading back must stay in that order.
 */
#include "cli/FlashRun.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "cli/CliError.h"
#include "hostsim/HostControl.h"
#include "hostsim/HostWorkAreas.h"
#include "interfaces/HostFlashCodes.h"
#include "interfaces/HostStreamLayout.h"
#include "interfaces/HostWorkAreaLayout.h"

namespace kovax::cli {

namespace {

using namespace kovax::hostlayout;

// Each property has four adjacent doubles, one per phase, so slot 2 (liquid 1) lies 16 bytes past
// the vapour's value. The composition is copied out because x points into the host's areas, which
// the next flash uses again.
PhaseOutputs phaseOutputs(int slot, const double* x, std::size_t n) {
  PhaseOutputs p;
  p.x.assign(x, x + n);
  const int32_t within = 8 * slot;  // vapour, liquid, liquid 1, liquid 2
  p.h = HostSim_FlashWorkReal(kFlashVapourEnthalpy + within);
  p.s = HostSim_FlashWorkReal(kFlashVapourEntropy + within);
  p.v = HostSim_FlashWorkReal(kFlashVapourVolume + within);
  p.q = HostSim_FlashWorkReal(kFlashVapourValue11 + within);
  return p;
}

// Zero counts as given; only NaN means absent.
bool given(double v) { return !std::isnan(v); }

// The work areas outlive one flash: what the routine does not write must not show the last
// flash's numbers, so every value it may write starts as NaN.
void clearFlashOutputs() {
  const double unset = std::numeric_limits<double>::quiet_NaN();
  for (int32_t at : {kStreamTemperature, kStreamPressure, kStreamVapourFraction, kStreamBeta})
    HostSim_SetStreamWorkReal(at, unset);
  // The end bound adds 32 bytes, four phases of 8 each, to the start of the last property's block,
  // so the loop reaches liquid 2 of that property. It relies on the enthalpies coming first and
  // the value 11 block last in the layout.
  for (int32_t at = kFlashVapourEnthalpy; at < kFlashVapourValue11 + 32; at += 8) HostSim_SetFlashWorkReal(at, unset);
}

}  // namespace

// Counts the given values, finds the supported code that fixes exactly those two variables, and
// places each value where runFlash expects it. Throws BadInput for a wrong count, a pair without a
// code, or a vapour fraction outside 0..1.
FlashRequest flashRequestFromPair(double t, double p, double h, double s, double vf, const std::string& prefix) {
  int count = given(t) + given(p) + given(h) + given(s) + given(vf);
  FlashRequest r;
  const std::string& x = prefix;
  // Options are named with their dashes; a case file's keys after the flash's own path.
  const std::string k = x == "--" ? x : std::string();
  // With the prefix "/flashes/0/" the last slash is cut and the message starts "/flashes/0: give
  // exactly two of T, P"; with "--" it has no path and the names carry their dashes.
  if (count != 2)
    throw BadInput((x == "--" ? std::string() : x.substr(0, x.size() - 1) + ": ") + "give exactly two of " + k + "T, " +
                   k + "P, " + k + "H, " + k + "S, " + k + "VF (or " + k + "code with " + k + "spec1 and " + k +
                   "spec2); got " + std::to_string(count));
  // The code whose two variables are the two given; an enthalpy or entropy is the stream's
  // own, with no heat duty or entropy flow added.
  using flashcode::Variable;
  const std::pair<Variable, double> values[] = {{Variable::Temperature, t},
                                                {Variable::Pressure, p},
                                                {Variable::HeatDuty, h},
                                                {Variable::EntropyFlow, s},
                                                {Variable::VapourFraction, vf}};
  auto valueOf = [&](Variable v) {
    for (const auto& [variable, value] : values)
      if (variable == v) return value;
    return std::numeric_limits<double>::quiet_NaN();
  };
  // Exactly two values are given by now, so an entry matches only when its two variables are that
  // very pair. T with S, for instance, matches nothing and ends in the error below.
  const flashcode::FlashCode* chosen = nullptr;
  for (const flashcode::FlashCode& entry : flashcode::kFlashCodes)
    if (entry.supported && given(valueOf(entry.first)) && given(valueOf(entry.second))) chosen = &entry;
  if (!chosen) throw BadInput("this pair of specifications has no flash code; use T-P, P-H, P-VF, T-H, T-VF or P-S");
  r.code = chosen->code;
  r.spec1 = valueOf(chosen->first);
  // H and S go into the stream's own fields and spec2 stays 0, meaning nothing is added. P = 1e5
  // with H = -2e5 gives spec1 = 1e5, specificEnthalpy = -2e5 and spec2 = 0.
  switch (chosen->second) {
    case Variable::HeatDuty: r.specificEnthalpy = h; break;
    case Variable::EntropyFlow: r.specificEntropy = s; break;
    default: r.spec2 = valueOf(chosen->second);
  }
  // The bounds themselves are accepted: 0 and 1 are the saturated liquid and the saturated vapour.
  if (given(vf) && (vf < 0 || vf > 1)) throw BadInput(x + "VF: " + std::to_string(vf) + " is outside 0..1");
  return r;
}

// A plug-in that is not ready gives status -1 with the other results still at their defaults, so
// callers must look at the status before the numbers. A full host pool throws instead.
FlashOutcome runFlash(PluginSession& plugin, const StreamInput& stream, const FlashRequest& request) {
  const std::size_t n = stream.flows.size();
  FlashOutcome out;
  out.code = request.code;

  int32_t ready = 0;
  plugin.getCas(&ready);
  if (!ready) {
    out.status = -1;
    return out;
  }
  // The pointers and K-value positions filled in here are used again after the call to find the
  // results.
  HostFlashAreas areas{};
  if (HostSim_LayOutFlashWorkAreas(static_cast<int32_t>(n), &areas) != 0)
    throw std::runtime_error("the host's pool is full; cannot lay out the flash work areas");
  const int32_t nameBlock = HostSim_NewNameBlock(request.package.c_str());
  if (nameBlock == 0) throw std::runtime_error("the host's pool is full; cannot make the block naming the package");
  clearFlashOutputs();

  // The component flows come first and the stream's fixed slots follow, so with three components
  // slot k is at index 3 + k. Slots not set below go in as 0. The routine gets this very array, so
  // the outcome keeps whatever it writes there.
  out.stream.assign(n + streamslot::kValues, 0.0);
  for (std::size_t i = 0; i < n; ++i) out.stream[i] = stream.flows[i];
  out.stream[n + streamslot::kTotalFlow] = stream.totalFlow();
  out.stream[n + streamslot::kSpecificEnthalpy] = request.specificEnthalpy;
  out.stream[n + streamslot::kSpecificEntropy] = request.specificEntropy;
  out.stream[n + streamslot::kMolecularWeight] = stream.molecularWeight();
  // Room for two sets of n K-values, one for each liquid.
  std::vector<double> kValues(2 * n, 0.0);
  const int32_t update = request.update ? 1 : 0;
  int32_t status = 0;
  const double spec1 = request.spec1, spec2 = request.spec2;
  plugin.breflsh(out.stream.data(), nullptr, nullptr, nullptr, &nameBlock, &request.code, nullptr, nullptr, nullptr,
                 nullptr, nullptr, nullptr, &update, kValues.data(), nullptr, &status, &spec1, &spec2);

  out.status = status;
  out.updated = request.update && status == 0;
  // These read NaN wherever the routine wrote nothing, because of the clearing before the call.
  out.temperature = HostSim_StreamWorkReal(kStreamTemperature);
  out.pressure = HostSim_StreamWorkReal(kStreamPressure);
  out.vapourFraction = HostSim_StreamWorkReal(kStreamVapourFraction);
  out.beta = HostSim_StreamWorkReal(kStreamBeta);
  out.nListed = HostSim_StreamWorkInteger(kStreamListed);
  out.zFeed.assign(areas.zFeed, areas.zFeed + n);
  out.vapour = phaseOutputs(0, areas.yVapour, n);
  out.liquid = phaseOutputs(1, areas.xLiquid, n);
  out.liquid1 = phaseOutputs(2, areas.xLiquid1, n);
  out.liquid2 = phaseOutputs(3, areas.xLiquid2, n);
  // The positions count from 1, hence the subtraction: with n = 3, a second position of 4 means
  // index 3.
  const double* k1 = kValues.data() + (areas.kValuePosition1 - 1);
  const double* k2 = kValues.data() + (areas.kValuePosition2 - 1);
  out.kLiquid1.assign(k1, k1 + n);
  out.kLiquid2.assign(k2, k2 + n);
  // nListed is the routine's answer; the list block holds n entries at most.
  const int32_t listed = std::min(std::max(out.nListed, int32_t{0}), static_cast<int32_t>(n));
  // Only the copy is bounded; out.nListed keeps the routine's own number, so the two can differ. A
  // negative count yields an empty list.
  out.componentList.assign(areas.componentList, areas.componentList + listed);
  return out;
}

}  // namespace kovax::cli
