// One component of the database, as Item hands it out and AddComponents takes it back.
#pragma once

#include "engine/com/EngineObject.h"
#include "engine/thermo/model/Mixture.h"

namespace zivare::com {

class Component final : public ComObject<Component, bre::IBreComponent, ObjectClass::Component> {
 public:
  static constexpr IID kImplementationIid = privateIid(0x01);
  explicit Component(const thermo::Component& c) : component_(c) {}
  const thermo::Component& component() const { return component_; }

 private:
  const thermo::Component& component_;
};

}  // namespace zivare::com
