// Published reference flashes (tests/data/thermo-reference, embedded): the state a case
// found, per phase its fraction, composition, molar enthalpy and volume, in engine units.
#pragma once

#include <string>
#include <vector>

#include "tests/support/ReferenceMixtures.h"

namespace kovax::test {

struct ReferencePhase {
  bool listed = false;  // present, or incipient at a bubble or dew point
  double beta = 0;
  double H = 0, S = 0, V = 0;  // J/mol, J/(mol K), m3/mol
  std::vector<double> x;       // the mixture's order
};

struct ReferenceFlash {
  std::string id;
  double T = 0, P = 0;
  double H = 0, S = 0, V = 0;  // of the whole feed
  ReferencePhase phases[3];    // vapour, liquid1, liquid2
};

const ReferenceFlash& referenceFlash(const std::string& caseId);  // e.g. "ng10/PR78/TP-1"

}  // namespace kovax::test
