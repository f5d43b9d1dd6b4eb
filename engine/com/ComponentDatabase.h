// The component database: looks components up by CAS number (as an integer).
#pragma once

#include "engine/com/EngineObject.h"

namespace zivare::com {

class ComponentDatabase final
    : public ComObject<ComponentDatabase, bre::IBreComponentDatabase, ObjectClass::ComponentDatabase> {
 public:
  static constexpr IID kImplementationIid = privateIid(0x02);

  ZIVARE_UNUSED_SLOT(7)
  ZIVARE_UNUSED_SLOT(8)
  ZIVARE_UNUSED_SLOT(9)
  ZIVARE_UNUSED_SLOT(10)
  ZIVARE_UNUSED_SLOT(11)
  HRESULT STDMETHODCALLTYPE Item(VARIANT casNumber, bre::IBreComponent** component) override;
};

}  // namespace zivare::com
