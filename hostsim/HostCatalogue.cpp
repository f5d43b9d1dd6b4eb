// The host's catalogue: name, CAS number and molecular weight (g/mol) of each component.
#include "hostsim/HostCatalogue.h"

#include <cctype>
#include <iterator>

namespace kovax::hostsim {

namespace {

// Backs both the index access and the lookup below. A row's position is its 0-based catalogue
// index, so inserting or reordering rows renumbers the components callers see. The size comes from
// the array itself, so a new row needs no count changed. The lookup scans from the top and returns
// the first row whose name or CAS text matches, so a duplicate further down would not be found.
const CatalogueEntry kCatalogue[] = {
    {"nitrogen", "7727-37-9", 28.0134},
    {"oxygen", "7782-44-7", 31.9988},
    {"argon", "7440-37-1", 39.948},
    {"hydrogen", "1333-74-0", 2.01588},
    {"carbon monoxide", "630-08-0", 28.0101},
    {"carbon dioxide", "124-38-9", 44.0095},
    {"hydrogen sulfide", "7783-06-4", 34.08088},
    {"water", "7732-18-5", 18.01528},
    {"methane", "74-82-8", 16.04246},
    {"ethane", "74-84-0", 30.06904},
    {"propane", "74-98-6", 44.09562},
    {"n-butane", "106-97-8", 58.1222},
    {"isobutane", "75-28-5", 58.1222},
    {"n-pentane", "109-66-0", 72.14878},
    {"isopentane", "78-78-4", 72.14878},
    {"neopentane", "463-82-1", 72.14878},
    {"n-hexane", "110-54-3", 86.17536},
    {"n-heptane", "142-82-5", 100.20194},
    {"n-octane", "111-65-9", 114.22852},
    {"n-nonane", "111-84-2", 128.2551},
    {"n-decane", "124-18-5", 142.28168},
    {"n-dodecane", "112-40-3", 170.33484},
    {"n-hexadecane", "544-76-3", 226.44116},
    {"ethylene", "74-85-1", 28.05316},
    {"propylene", "115-07-1", 42.07974},
    {"1-butene", "106-98-9", 56.10632},
    {"benzene", "71-43-2", 78.11184},
    {"toluene", "108-88-3", 92.13842},
    {"o-xylene", "95-47-6", 106.165},
    {"m-xylene", "108-38-3", 106.165},
    {"p-xylene", "106-42-3", 106.165},
    {"ethylbenzene", "100-41-4", 106.165},
    {"cyclohexane", "110-82-7", 84.15948},
    {"methylcyclohexane", "108-87-2", 98.18606},
    {"methanol", "67-56-1", 32.04186},
    {"ethanol", "64-17-5", 46.06844},
    {"acetone", "67-64-1", 58.07914},
    {"ammonia", "7664-41-7", 17.03052},
    {"sulfur dioxide", "7446-09-5", 64.0638},
    {"helium", "7440-59-7", 4.002602},
    {"cyclopentane", "287-92-3", 70.1329},
    {"acetylene", "74-86-2", 26.03728},
    {"carbonyl sulfide", "463-58-1", 60.0751},
    {"1-propanol", "71-23-8", 60.09502},
    {"ethylene glycol", "107-21-1", 62.06784},
};

bool equalsIgnoringCase(const char* a, const char* b) {
  // tolower is defined only for EOF and unsigned char values, hence the casts on characters that
  // may be negative.
  for (; *a && *b; ++a, ++b)
    if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b))) return false;
  // At least one text has ended here, so they are equal only if both have: "ethane" against
  // "ethanes" compares 0 with 's' and fails.
  return *a == *b;
}

}  // namespace

int32_t catalogueSize() { return static_cast<int32_t>(std::size(kCatalogue)); }

// Unchecked: index must lie in 0 to catalogueSize() - 1, so a -1 from findCatalogueEntry has to be
// caught first.
const CatalogueEntry& catalogueEntry(int32_t index) { return kCatalogue[index]; }

// The whole key must match, with no trimming: "WATER" and "7732-18-5" both give 7, but "water"
// with a trailing blank gives -1.
int32_t findCatalogueEntry(const char* key) {
  if (!key) return -1;
  for (int32_t i = 0; i < catalogueSize(); ++i)
    if (equalsIgnoringCase(kCatalogue[i].name, key) || equalsIgnoringCase(kCatalogue[i].cas, key)) return i;
  return -1;
}

}  // namespace kovax::hostsim
