/*
 * Holds a fixed table of aliases and searches it from the top without regard to case. Several
 * aliases may lead to one name, as C1 and CH4 both do to methane, but an alias that differs from
 * an earlier one only in case would never be reached.
 */
#include "cli/ComponentAliases.h"

#include <cctype>

namespace kovax::cli {

const std::vector<ComponentAlias>& componentAliases() {
  static const std::vector<ComponentAlias> aliases = {
      {"N2", "nitrogen"},          {"O2", "oxygen"},           {"Ar", "argon"},
      {"H2", "hydrogen"},          {"CO", "carbon monoxide"},  {"CO2", "carbon dioxide"},
      {"H2S", "hydrogen sulfide"}, {"H2O", "water"},           {"NH3", "ammonia"},
      {"SO2", "sulfur dioxide"},   {"He", "helium"},           {"COS", "carbonyl sulfide"},
      {"C1", "methane"},           {"CH4", "methane"},         {"C2", "ethane"},
      {"C2H6", "ethane"},          {"C3", "propane"},          {"C3H8", "propane"},
      {"iC4", "isobutane"},        {"nC4", "n-butane"},        {"iC5", "isopentane"},
      {"nC5", "n-pentane"},        {"neoC5", "neopentane"},    {"nC6", "n-hexane"},
      {"nC7", "n-heptane"},        {"nC8", "n-octane"},        {"nC9", "n-nonane"},
      {"nC10", "n-decane"},        {"nC12", "n-dodecane"},     {"nC16", "n-hexadecane"},
      {"C2=", "ethylene"},         {"C3=", "propylene"},       {"MeOH", "methanol"},
      {"EtOH", "ethanol"},         {"MEG", "ethylene glycol"},
  };
  return aliases;
}

std::string nameOfAlias(const std::string& alias) {
  // Equal only if both texts end together: "c3" matches C3 but not C3=, where the loop stops with
  // the "=" left over. The casts are needed because tolower must not be given a negative char
  // value.
  auto same = [](const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
        return false;
    return i == a.size() && !b[i];
  };
  for (const ComponentAlias& a : componentAliases())
    if (same(alias, a.alias)) return a.name;
  return {};
}

}  // namespace kovax::cli
