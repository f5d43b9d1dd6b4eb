// Shared by the flash tests: a host per mixture, requests built from an engine-side
// specification, and the comparisons of what the host received with the engine's own
// answer and with the reference data.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/flash/EngineFlash.h"
#include "tests/flash/FlashHost.h"
#include "tests/flash/ReferenceFlash.h"

namespace kovax::test {

// Registers the engine in the process (natively; under Wine an installer has) once.
void registerEngineOnce();

class FlashTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { registerEngineOnce(); }
  void SetUp() override;
  void TearDown() override;
  // A host whose component list is the mixture's; false (with a failure) if it cannot start.
  bool startHost(const std::vector<std::string>& cas);
  bool startHostFor(const std::string& mixture) { return startHost(referenceMixture(mixture).cas); }

  FlashHost host_;
};

inline constexpr double kTotalFlow = 2.5;          // kmol per unit time
inline constexpr double kEnthalpyOffset = 1500.0;  // J/mol the duty adds to the feed
inline constexpr double kEntropyOffset = 5.0;      // J/(mol K) the entropy flow adds

// A request of flash code `code` whose engine specification is (value1, value2), value2 of
// codes 1, 4 and 6 being the product's molar enthalpy or entropy in J/mol (J/(mol K)): the
// feed's own value lies an offset below it and the duty or entropy flow makes up the rest.
FlashRequest requestFor(int code, double value1, double value2, const std::vector<double>& z, double molecularWeight);

// The engine's answer to that request, in host units.
EngineFlash engineAnswer(int code, double value1, double value2, const ReferenceMixture& mixture,
                         const std::vector<double>& z);

// Every output against the engine's own answer: state, split, compositions and phase
// properties of the phases read, fills of the others, K-values, whole liquid, stream.
void expectMatchesEngine(const FlashOutcome& out, const EngineFlash& engine, int code, double missing, bool updated);
// State, split, phase compositions and properties, overall values against the reference.
void expectMatchesReference(const FlashOutcome& out, const ReferenceFlash& ref, double molecularWeight, bool updated);

std::string joined(const std::vector<std::string>& lines);
// The numbered host error of a calculation, as the host printed it.
bool printedCalculationError(const FlashOutcome& out);
// The flash's texts all came before its host error (the last one asked for).
bool textsBeforeHostError(const FlashOutcome& out);

std::vector<double> flowsOf(const std::vector<double>& z, double total = kTotalFlow);

}  // namespace kovax::test
