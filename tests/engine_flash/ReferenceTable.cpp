/*
 * Parses embedded CSV texts on first request and hands out references to tables that live until
 * the program ends. Feeds are built from the shared reference mixtures and cached by mixture and
 * package name, so tests asking for the same pair share one Mixture. Small helpers turn table text
 * into test names and specification types; an unknown specification throws.
 */
#include "tests/engine_flash/ReferenceTable.h"

#include <stdexcept>

#include "tests/support/ReferenceMixtures.h"

const char* ref_flash_results_csv();
const char* ref_flash_phases_csv();
const char* ref_flash_compositions_csv();

namespace flashtest {

using namespace zivare::thermo;

const Table& flashResults() {
  static const Table t(ref_flash_results_csv(), "flash-results.csv");
  return t;
}
const Table& flashPhases() {
  static const Table t(ref_flash_phases_csv(), "flash-phases.csv");
  return t;
}
const Table& flashCompositions() {
  static const Table t(ref_flash_compositions_csv(), "flash-compositions.csv");
  return t;
}

void PrintTo(const MixtureCase& c, std::ostream* os) { *os << c.mixture << " " << c.eos; }

std::string testNameOf(const std::string& mixture, const std::string& eos) {
  std::string name = mixture + "_" + eos;
  // Google Test accepts only letters, digits and underscores in parameterised names: "a-b" with
  // "SRK" gives "a_b_SRK".
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
}

const ReferenceFeed& referenceFeed(const std::string& id, const std::string& eos) {
  // Inserting into a std::map moves no existing entry, so references returned earlier stay valid
  // as the cache grows.
  static std::map<std::string, ReferenceFeed> cache;
  const std::string key = id + "/" + eos;
  auto it = cache.find(key);
  if (it != cache.end()) return it->second;
  const kovax::test::ReferenceMixture& data = kovax::test::referenceMixture(id);
  std::vector<const Component*> components;
  ReferenceFeed m;
  for (long cas : data.casInts) {
    const Component* c = ComponentDatabase::instance().find(cas);
    if (!c) throw std::runtime_error("component " + std::to_string(cas) + " missing from the engine's database");
    components.push_back(c);
  }
  m.z = data.z;
  // "PR78" selects the engine's "PR"; any other name selects "SRK".
  const PropertyPackage* package = PropertyPackage::find(eos == "PR78" ? "PR" : "SRK");
  if (!package) throw std::runtime_error("package for " + eos + " missing");
  m.mixture = std::make_unique<Mixture>(*package, components);
  return cache.emplace(key, std::move(m)).first->second;
}

SpecType specType(const std::string& name) {
  if (name == "T") return SpecType::Temperature;
  if (name == "P") return SpecType::Pressure;
  if (name == "VF") return SpecType::VapourFraction;
  if (name == "H") return SpecType::Enthalpy;
  if (name == "S") return SpecType::Entropy;
  throw std::runtime_error("unknown specification " + name);
}

}  // namespace flashtest
