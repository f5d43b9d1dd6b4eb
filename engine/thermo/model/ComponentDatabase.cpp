/*
 * Builds the component table once from the embedded CSV text and looks components up by CAS
 * integer. The constructor parses each row into a Component and derives its temperature domain.
 * Nothing changes the vector afterwards, so the pointers handed out stay valid until the program
 * ends.
 */
#include "engine/thermo/model/Csv.h"
#include "engine/thermo/model/Domain.h"
#include "engine/thermo/model/EmbeddedData.h"
#include "engine/thermo/model/Mixture.h"

#include <algorithm>

namespace zivare::thermo {

const ComponentDatabase& ComponentDatabase::instance() {
  // Built on the first call, which the language makes thread-safe. If parsing throws, the object
  // does not exist and the next call tries again.
  static const ComponentDatabase database;
  return database;
}

ComponentDatabase::ComponentDatabase() {
  const CsvTable table(zivare_components_csv(), "components.csv");
  const std::size_t cas = table.column("cas"), casInt = table.column("cas_int"), name = table.column("name"),
                    formula = table.column("formula"), mw = table.column("mw"), tc = table.column("tc"),
                    pc = table.column("pc"), omega = table.column("omega");
  const std::size_t cp[5] = {table.column("cp_a0"), table.column("cp_a1"), table.column("cp_a2"), table.column("cp_a3"),
                             table.column("cp_a4")};
  const std::size_t cpTmin = table.column("cp_tmin"), cpTmax = table.column("cp_tmax");
  components_.reserve(table.rows());
  for (std::size_t r = 0; r < table.rows(); ++r) {
    Component c;
    c.casInt = table.integer(r, casInt);
    c.cas = table.text(r, cas);
    c.name = table.text(r, name);
    c.formula = table.text(r, formula);
    c.mw = table.number(r, mw);
    c.tc = table.number(r, tc);
    c.pc = table.number(r, pc);
    c.omega = table.number(r, omega);
    for (int k = 0; k < 5; ++k) c.cp[k] = table.number(r, cp[k]);
    c.cpTmin = table.number(r, cpTmin);
    c.cpTmax = table.number(r, cpTmax);
    // Needs cp, cpTmin and cpTmax already filled in, so it must stay below those reads.
    setTemperatureDomain(c);
    components_.push_back(std::move(c));
  }
}

const Component* ComponentDatabase::find(long casInt) const {
  // Linear scan; of two rows with the same number the earlier one is found.
  const auto it = std::find_if(components_.begin(), components_.end(),
                               [casInt](const Component& c) { return c.casInt == casInt; });
  return it == components_.end() ? nullptr : &*it;
}

}  // namespace zivare::thermo
