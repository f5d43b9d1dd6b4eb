// Includes every engine object needs, and the private interface IDs through which the
// engine recognises its own objects when a client hands them back.
#pragma once

#include "engine/com/ComBoundary.h"
#include "engine/com/ComObject.h"
#include "interfaces/BreInterfaces.h"

namespace zivare::com {

namespace bre = kovax::bre;

// Never published: only the engine asks for these.
constexpr IID privateIid(uint8_t last) {
  return {0x5A1E0C00u, 0x7A3C, 0x4E5B, {0x9D, 0x2F, 0x0E, 0x6C, 0x1B, 0x7A, 0x4D, last}};
}

}  // namespace zivare::com
