// The flash: solves a stream for two specifications and keeps the result in the stream.
#pragma once

#include "engine/com/EngineObject.h"

namespace zivare::com {

class Flash final : public ComObject<Flash, bre::IBreFlash, ObjectClass::Flash> {
 public:
  static constexpr IID kImplementationIid = privateIid(0x0B);

  ZIVARE_UNUSED_SLOT(7)
  ZIVARE_UNUSED_SLOT(8)
  ZIVARE_UNUSED_SLOT(9)
  HRESULT STDMETHODCALLTYPE Solve(LONG type1, VARIANT value1, LONG type2, VARIANT value2, bre::IBreStream* stream,
                                  VARIANT missing, LONG* iterations) override;
};

}  // namespace zivare::com
