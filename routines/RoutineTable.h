// The seven exported routines as a loader holds them, each typed by its declaration, and
// their lookup by the names a host uses: a loader (the tests' library, the command line)
// says only how it finds an address in the library it loaded.
#pragma once

#include <string>

#include "routines/KovaxRoutines.h"
#include "routines/RoutineSymbol.h"

namespace kovax {

struct KovaxRoutineTable {
  decltype(&KOVAX_TAVBRE) tavbre = nullptr;
  decltype(&KOVAX_BREIDL) breidl = nullptr;
  decltype(&KOVAX_BREFLSH) breflsh = nullptr;
  decltype(&KOVAX_GETCAS) getCas = nullptr;
  decltype(&KOVAX_INITIALIZE) initialize = nullptr;
  decltype(&KOVAX_TERMINATE) terminate = nullptr;
  decltype(&KOVAX_CHKBREINST) chkBreInst = nullptr;
};

// addressOf(name) answers the routine's address in the loaded library, or nullptr (or
// throws, as the loader decides).
template <class AddressOf>
void ResolveRoutines(KovaxRoutineTable& table, const AddressOf& addressOf) {
#define KOVAX_RESOLVE_ROUTINE(member, routine) \
  table.member = reinterpret_cast<decltype(&routine)>(addressOf(KOVAX_ROUTINE_SYMBOL(routine)))
  KOVAX_RESOLVE_ROUTINE(tavbre, KOVAX_TAVBRE);
  KOVAX_RESOLVE_ROUTINE(breidl, KOVAX_BREIDL);
  KOVAX_RESOLVE_ROUTINE(breflsh, KOVAX_BREFLSH);
  KOVAX_RESOLVE_ROUTINE(getCas, KOVAX_GETCAS);
  KOVAX_RESOLVE_ROUTINE(initialize, KOVAX_INITIALIZE);
  KOVAX_RESOLVE_ROUTINE(terminate, KOVAX_TERMINATE);
  KOVAX_RESOLVE_ROUTINE(chkBreInst, KOVAX_CHKBREINST);
#undef KOVAX_RESOLVE_ROUTINE
}

}  // namespace kovax
