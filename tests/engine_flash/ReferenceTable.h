// The flash reference tables (embedded CSV) and the mixtures they use.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/thermo/equilibrium/Flash.h"
#include "engine/thermo/model/Csv.h"
#include "engine/thermo/model/Mixture.h"

namespace flashtest {

// The embedded reference tables, read by the engine's own CSV reader.
using Table = zivare::thermo::CsvTable;
const Table& flashResults();
const Table& flashPhases();
const Table& flashCompositions();

// A mixture of the reference data on one package ("PR78" or "SRK" as the tables say).
struct ReferenceFeed {
  std::unique_ptr<zivare::thermo::Mixture> mixture;
  std::vector<double> z;
};
const ReferenceFeed& referenceFeed(const std::string& id, const std::string& eos);

zivare::thermo::SpecType specType(const std::string& name);

// One reference mixture on one package, as test tables list them.
struct MixtureCase {
  const char* mixture;
  const char* eos;
};
void PrintTo(const MixtureCase& c, std::ostream* os);

// A test name for a mixture of the reference data on one package ("ng10", "PR78" -> "ng10_PR78").
std::string testNameOf(const std::string& mixture, const std::string& eos);

}  // namespace flashtest
