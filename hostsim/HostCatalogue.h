// The host's own component catalogue: what it knows of each component it offers.
#pragma once

#include <cstdint>

namespace kovax::hostsim {

struct CatalogueEntry {
  const char* name;
  const char* cas;         // with hyphens, as the host shows it
  double molecularWeight;  // g/mol
};

int32_t catalogueSize();
const CatalogueEntry& catalogueEntry(int32_t index);  // 0-based
// Index of the entry whose name or CAS text equals `key` (case-insensitive), or -1.
int32_t findCatalogueEntry(const char* key);

}  // namespace kovax::hostsim
