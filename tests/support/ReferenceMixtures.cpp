/*
 * Parses the embedded mixtures table once and serves its mixtures by name from a map that lives as
 * long as the process.
 */
#include "tests/support/ReferenceMixtures.h"

#include <map>
#include <stdexcept>

#include "engine/thermo/model/Csv.h"

const char* ref_mixtures_csv();

namespace kovax::test {

namespace {

std::map<std::string, ReferenceMixture> loadMixtures() {
  std::map<std::string, ReferenceMixture> all;
  const zivare::thermo::CsvTable t(ref_mixtures_csv(), "mixtures.csv");
  const std::size_t mix = t.column("mixture"), cas = t.column("cas"), casInt = t.column("cas_int"), z = t.column("z");
  for (std::size_t r = 0; r < t.rows(); ++r) {
    // The first row of a mixture creates its entry and later rows append, so the three lists stay
    // parallel in row order.
    ReferenceMixture& m = all[t.text(r, mix)];
    m.cas.push_back(t.text(r, cas));
    m.casInts.push_back(t.integer(r, casInt));
    m.z.push_back(t.number(r, z));
  }
  return all;
}

}  // namespace

// The map is not changed after loading, so callers may keep the reference.
const ReferenceMixture& referenceMixture(const std::string& id) {
  static const std::map<std::string, ReferenceMixture> all = loadMixtures();
  auto it = all.find(id);
  if (it == all.end()) throw std::runtime_error("mixtures.csv has no mixture " + id);
  return it->second;
}

}  // namespace kovax::test
