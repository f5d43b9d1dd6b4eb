// A host that flashes through the plug-in's exported KOVAX_BREFLSH: its component list
// registered by a property request (KOVAX_GETCAS), its stream and flash work areas and
// pool arrays laid out as a host lays them out, with a guard word around every host array
// so that a test proves nothing outside the flash's outputs is written.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovax::test {

// What one call of KOVAX_BREFLSH is given.
struct FlashRequest {
  int32_t flashCode = 2;
  double spec1 = 0, spec2 = 0;
  int32_t updateStream = 1;
  std::string package = "PR";   // the name block's first two words, blank-padded
  std::vector<double> flows;    // per host component
  double specificEnthalpy = 0;  // stream[n+3]
  double specificEntropy = 0;   // stream[n+6]
  double molecularWeight = -1;  // stream[n+8]; below 0: the flows' own
  double streamPressure = 0;    // HOST_STREAMWORK byte 72 before the call
  int32_t statusBefore = 12345;
  std::optional<double> totalFlow;  // stream[n]; when not given, the sum of the flows
  int32_t nameBlockId = 0;          // argument 5 when not 0; otherwise the ID of the name block laid out
};

// Everything KOVAX_BREFLSH may write, as found after the call. Groups of four are in the
// flash's order: whole liquid, first liquid, second liquid, vapour.
struct FlashOutcome {
  int32_t status = 0;
  double temperature = 0, pressure = 0, beta = 0, vapourFraction = 0;
  int32_t nListed = 0;
  std::vector<double> zFeed, xLiquid, xLiquid1, xLiquid2, yVapour, kLiquid1, kLiquid2;
  double volume[4] = {}, enthalpy[4] = {}, entropy[4] = {}, value11[4] = {};
  std::vector<int32_t> componentList;
  std::vector<double> stream;  // n + 9
  std::vector<double> streamBefore;
  double pressureBefore = 0;              // HOST_STREAMWORK byte 72 before the call
  double spec1After = 0, spec2After = 0;  // the host's own specification values
  std::vector<std::string> damage;        // guards or work-area bytes written outside the outputs
  std::vector<std::string> history;       // texts written during the call
  std::vector<std::string> printed;       // numbered-error lines printed during the call
  std::vector<int32_t> services;          // host services called, in order (HostService)
  bool hostUntouched = false;             // no byte of any host area or array changed
};

enum FlashPhaseIndex { kWholeLiquid = 0, kLiquid1 = 1, kLiquid2 = 2, kVapour = 3 };

class FlashHost {
 public:
  // A fresh simulated host with this component list (CAS texts), registered through
  // KOVAX_GETCAS; `error` says why when the host or plug-in could not be set up.
  bool start(const std::vector<std::string>& casTexts, std::string* error);
  int32_t n() const { return static_cast<int32_t>(molecularWeights_.size()); }
  double molecularWeightOf(const std::vector<double>& flows) const;
  // The host's current list changes while the link stays as registered.
  void changeComponentListWithoutRegistering(const std::vector<std::string>& casTexts);
  double missing() const;
  void setMissing(double missing);

  // Lays the areas out anew (guards and a fill pattern in every output), calls the flash.
  FlashOutcome flash(const FlashRequest& request);
  // The same with argument 5 holding 0.
  FlashOutcome flashWithoutName(const FlashRequest& request);

 private:
  FlashOutcome call(const FlashRequest& request, bool withName);
  std::vector<double> molecularWeights_;
};

// Engine objects still alive (class factories excepted).
int32_t liveEngineObjects();
// Takes the engine link down through KOVAX_TERMINATE.
void terminatePlugin();

}  // namespace kovax::test
