/*
 * Provides the list that pairs each engine failure code with its symbolic name and a short general
 * text. It is constant data, separate from the specific descriptions that EngineError carries.
 */
#include "engine/com/EngineErrors.h"

namespace zivare::com {

// The table is static, so the returned pointer stays valid and the caller must not free it. count
// is written unconditionally and must not be null.
const EngineErrorEntry* engineErrorTable(std::size_t* count) {
  static const EngineErrorEntry table[] = {
      {kNotConverged, "ZIVARE_E_NOT_CONVERGED", "the calculation did not converge"},
      {kUnknownPackage, "ZIVARE_E_UNKNOWN_PACKAGE", "no property package of that name"},
      {kNoPackage, "ZIVARE_E_NO_PACKAGE", "the environment has no property package loaded"},
      {kUnknownComponent, "ZIVARE_E_UNKNOWN_COMPONENT", "the component database has no such CAS number"},
      {kNoEnvironment, "ZIVARE_E_NO_ENVIRONMENT", "the stream has no environment"},
      {kNoComposition, "ZIVARE_E_NO_COMPOSITION", "the stream has no composition"},
      {kNotSolved, "ZIVARE_E_NOT_SOLVED", "the stream has not been flashed"},
      {kPhaseAbsent, "ZIVARE_E_PHASE_ABSENT", "the flash result has no such phase"},
      {kForeignObject, "ZIVARE_E_FOREIGN_OBJECT", "the object was not made by this engine"},
      {kUnsupported, "ZIVARE_E_UNSUPPORTED", "the engine does not support this"},
  };
  *count = sizeof table / sizeof table[0];
  return table;
}

}  // namespace zivare::com
