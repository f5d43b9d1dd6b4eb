/*
 * Supplies the reference tests with parsed tables, name translation, mixtures and error
 * bookkeeping. Each table is parsed from embedded CSV text on first use and then shared for the
 * rest of the run. Names that cannot be resolved throw, so a misspelt table entry stops the test
 * that reads it.
 */
#include "tests/thermo/ReferenceData.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "tests/support/ReferenceMixtures.h"

// Declared outside the namespace because the definitions have global scope; moved inside, they
// would name other functions and fail to link.
const char* ref_pure_properties_csv();
const char* ref_pure_vapour_pressure_csv();
const char* ref_mixture_properties_csv();
const char* ref_mixture_lnphi_csv();

namespace zivare::thermo::test {

const CsvTable& purePropertiesTable() {
  static const CsvTable t(ref_pure_properties_csv(), "pure-properties.csv");
  return t;
}
const CsvTable& pureVapourPressureTable() {
  static const CsvTable t(ref_pure_vapour_pressure_csv(), "pure-vapour-pressure.csv");
  return t;
}
const CsvTable& mixturePropertiesTable() {
  static const CsvTable t(ref_mixture_properties_csv(), "mixture-properties.csv");
  return t;
}
const CsvTable& mixtureLnPhiTable() {
  static const CsvTable t(ref_mixture_lnphi_csv(), "mixture-lnphi.csv");
  return t;
}

const PropertyPackage& packageOfEos(const std::string& eos) {
  // The tables say PR78 where the engine says PR; other names, such as SRK, pass through
  // unchanged.
  const PropertyPackage* p = PropertyPackage::find(eos == "PR78" ? "PR" : eos);
  if (!p) throw std::runtime_error("no package for eos " + eos);
  return *p;
}

Root rootOfName(const std::string& root) {
  if (root == "vapour") return Root::Vapour;
  if (root == "liquid") return Root::Liquid;
  throw std::runtime_error("unknown root " + root);
}

// Goes through rootOfName so that an unknown name throws instead of counting as liquid.
int phaseOfRoot(const std::string& root) { return rootOfName(root) == Root::Vapour ? 0 : 1; }

const ReferenceComponents& referenceComponents(const std::string& id) {
  static std::map<std::string, ReferenceComponents> built;
  auto it = built.find(id);
  if (it != built.end()) return it->second;
  const kovax::test::ReferenceMixture& data = kovax::test::referenceMixture(id);
  ReferenceComponents m;
  for (long cas : data.casInts) {
    const Component* c = ComponentDatabase::instance().find(cas);
    if (!c) throw std::runtime_error("component " + std::to_string(cas) + " is not in the database");
    m.components.push_back(c);
  }
  m.z = data.z;
  // Stored only once complete, so a missing component leaves no partial entry. Map nodes do not
  // move, so references handed out earlier survive later insertions.
  return built.emplace(id, std::move(m)).first->second;
}

Mixture pureMixture(const std::string& eos, long casInt) {
  const Component* c = ComponentDatabase::instance().find(casInt);
  if (!c) throw std::runtime_error("component " + std::to_string(casInt) + " is not in the database");
  return Mixture(packageOfEos(eos), {c});
}

double relativeError(double computed, double reference) {
  // A NaN would compare false in the ledger and never be recorded as the worst; infinity is
  // recorded and exceeds any finite tolerance.
  if (!std::isfinite(computed)) return HUGE_VAL;
  // For a reference of 0 and a computed 5e-11 this gives 5e-11 / 1e-2 = 5e-9, within a tolerance
  // of 1e-8.
  return std::fabs(computed - reference) / std::fmax(std::fabs(reference), 1e-2);
}

bool ErrorLedger::check(const std::string& property, double computed, double reference, const std::string& label,
                        double tolerance) {
  const double e = relativeError(computed, reference);
  Worst& w = worst_[property];
  ++w.count;
  // With >= even a property whose errors are all zero gets a label; on a tie the latest row is
  // kept.
  if (e >= w.error) {
    w.error = e;
    w.label = label;
  }
  return e <= tolerance;
}

double ErrorLedger::worst(const std::string& property) const {
  const auto it = worst_.find(property);
  // A property that was never checked also reports 0.
  return it == worst_.end() ? 0.0 : it->second.error;
}

std::string ErrorLedger::report(const std::string& title) const {
  std::ostringstream out;
  out << "worst relative error, " << title << ":\n";
  for (const auto& [name, w] : worst_) {
    char line[256];
    // Output beyond 255 characters is cut off, so a very long label loses its end and the newline.
    std::snprintf(line, sizeof line, "  %-22s %9.2e  over %4d values, worst at %s\n", name.c_str(), w.error, w.count,
                  w.label.c_str());
    out << line;
  }
  return out.str();
}

}  // namespace zivare::thermo::test
