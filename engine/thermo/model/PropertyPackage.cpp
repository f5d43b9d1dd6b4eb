/*
 * Builds sorted lookup tables of binary interaction coefficients from embedded CSV text and
 * answers pair queries by binary search. The constructor fills two parallel vectors that kij later
 * searches by index. Both packages are function-local statics, so their tables are parsed on the
 * first find call and then shared by later callers through the returned pointers.
 */
#include <algorithm>
#include <numeric>

#include "engine/thermo/model/Csv.h"
#include "engine/thermo/model/EmbeddedData.h"
#include "engine/thermo/model/Mixture.h"

namespace zivare::thermo {
namespace {

// Skips non-digits, so "74-82-8" becomes 74828; text without digits gives 0.
long casDigits(const std::string& cas) {
  long v = 0;
  for (char ch : cas)
    if (ch >= '0' && ch <= '9') v = v * 10 + (ch - '0');
  return v;
}

std::array<long, 2> orderedPair(long a, long b) {
  return a < b ? std::array<long, 2>{a, b} : std::array<long, 2>{b, a};
}

}  // namespace

PropertyPackage::PropertyPackage(std::string name, EosKind kind, const char* kijCsv)
    : name_(std::move(name)), kind_(kind) {
  const CsvTable table(kijCsv, name_ + " interaction parameters");
  const std::size_t c1 = table.column("cas1"), c2 = table.column("cas2"), k = table.column("kij");
  std::vector<std::pair<std::array<long, 2>, double>> entries;
  for (std::size_t r = 0; r < table.rows(); ++r) {
    const double kij = table.number(r, k);
    if (kij != 0.0) entries.push_back({orderedPair(casDigits(table.text(r, c1)), casDigits(table.text(r, c2))), kij});
  }
  // kij's lower_bound needs this order. A pair listed twice stays twice, smallest value first, and
  // that one is found.
  std::sort(entries.begin(), entries.end());
  for (const auto& e : entries) {
    pairs_.push_back(e.first);
    values_.push_back(e.second);
  }
}

const PropertyPackage* PropertyPackage::find(const std::string& name) {
  static const PropertyPackage pr("PR", EosKind::PR78, zivare_kij_pr_csv());
  static const PropertyPackage srk("SRK", EosKind::SRK, zivare_kij_srk_csv());
  if (name == pr.name()) return &pr;
  if (name == srk.name()) return &srk;
  return nullptr;
}

std::vector<std::string> PropertyPackage::names() { return {"PR", "SRK"}; }

double PropertyPackage::kij(long casA, long casB) const {
  if (casA == casB) return 0.0;
  const auto key = orderedPair(casA, casB);
  const auto it = std::lower_bound(pairs_.begin(), pairs_.end(), key);
  // The position in pairs_ is also the index into values_.
  return it != pairs_.end() && *it == key ? values_[static_cast<std::size_t>(it - pairs_.begin())] : 0.0;
}

}  // namespace zivare::thermo
