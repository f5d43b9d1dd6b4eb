// Environments: each a named property package with its components, and the calculators
// made on it.
#pragma once

#include <memory>
#include <vector>

#include "engine/com/EngineObject.h"
#include "engine/com/EnvironmentState.h"

namespace zivare::com {

class PhysProp;

// A client's handle on the package of one environment. It stores no package itself: Load writes
// into the shared state, where calculators notice the change through version() or package().
class PropertyPackage final
    : public ComObject<PropertyPackage, bre::IBrePropertyPackage, ObjectClass::PropertyPackage> {
 public:
  static constexpr IID kImplementationIid = privateIid(0x05);
  explicit PropertyPackage(std::shared_ptr<EnvironmentState> state) : state_(std::move(state)) {}

  ZIVARE_UNUSED_SLOT(7)
  ZIVARE_UNUSED_SLOT(8)
  ZIVARE_UNUSED_SLOT(9)
  HRESULT STDMETHODCALLTYPE Load(VARIANT name, VARIANT missing) override;

 private:
  // Shared ownership: the state lives on while a client holds this object, even after the
  // Environment is gone.
  std::shared_ptr<EnvironmentState> state_;
};

// Appends to the component list inside the shared state and holds no list of its own, so what it
// adds also reaches the environment's own calculator.
class ComponentListObject final
    : public ComObject<ComponentListObject, bre::IBreComponentList, ObjectClass::ComponentList> {
 public:
  static constexpr IID kImplementationIid = privateIid(0x06);
  explicit ComponentListObject(std::shared_ptr<EnvironmentState> state) : state_(std::move(state)) {}

  ZIVARE_UNUSED_SLOT(7)
  ZIVARE_UNUSED_SLOT(8)
  ZIVARE_UNUSED_SLOT(9)
  ZIVARE_UNUSED_SLOT(10)
  ZIVARE_UNUSED_SLOT(11)
  ZIVARE_UNUSED_SLOT(12)
  ZIVARE_UNUSED_SLOT(13)
  ZIVARE_UNUSED_SLOT(14)
  ZIVARE_UNUSED_SLOT(15)
  HRESULT STDMETHODCALLTYPE AddComponents(VARIANT components) override;

 private:
  std::shared_ptr<EnvironmentState> state_;
};

class Environment final : public ComObject<Environment, bre::IBreEnvironment, ObjectClass::Environment> {
 public:
  static constexpr IID kImplementationIid = privateIid(0x07);
  explicit Environment(const std::string& name);
  // Defined in the .cpp because PhysProp is only declared here, and destroying calculator_ needs
  // the complete type.
  ~Environment() override;
  // Environments::Add reads the name through this when it looks for an environment to replace.
  const std::shared_ptr<EnvironmentState>& state() const { return state_; }

  ZIVARE_UNUSED_SLOT(7)
  ZIVARE_UNUSED_SLOT(8)
  ZIVARE_UNUSED_SLOT(9)
  ZIVARE_UNUSED_SLOT(10)
  ZIVARE_UNUSED_SLOT(11)
  ZIVARE_UNUSED_SLOT(12)
  HRESULT STDMETHODCALLTYPE GetPropertyPackage(bre::IBrePropertyPackage** package) override;
  HRESULT STDMETHODCALLTYPE GetPhysProp(bre::IPhysProp** calculator) override;
  HRESULT STDMETHODCALLTYPE NewPhysProp(bre::IPhysProp** calculator) override;
  // The numbering counts the named methods too: the three above follow slot 12 and take 13 to 15,
  // so the unused ones resume at 16 and GetComponentList comes after 18.
  ZIVARE_UNUSED_SLOT(16)
  ZIVARE_UNUSED_SLOT(17)
  ZIVARE_UNUSED_SLOT(18)
  HRESULT STDMETHODCALLTYPE GetComponentList(bre::IBreComponentList** list) override;

 private:
  // Set once by the constructor. Objects already handed out keep their own pointer to it, so
  // assigning another state here would cut them off from the environment.
  std::shared_ptr<EnvironmentState> state_;
  // Null until first asked for. The package and list objects hold the state and not the
  // Environment, so keeping them here makes no reference cycle.
  kovax::ComPtr<PropertyPackage> package_;
  kovax::ComPtr<ComponentListObject> list_;
  kovax::ComPtr<PhysProp> calculator_;  // the calculator of all the environment's components
};

class Environments final : public ComObject<Environments, bre::IBreEnvironments, ObjectClass::Environments> {
 public:
  static constexpr IID kImplementationIid = privateIid(0x08);

  ZIVARE_UNUSED_SLOT(7)
  ZIVARE_UNUSED_SLOT(8)
  ZIVARE_UNUSED_SLOT(9)
  ZIVARE_UNUSED_SLOT(10)
  ZIVARE_UNUSED_SLOT(11)
  // A new environment of that name; it replaces an older one of the same name in the
  // collection (clients still holding the older one keep it).
  HRESULT STDMETHODCALLTYPE Add(VARIANT name, VARIANT missing, bre::IBreEnvironment** environment) override;

 private:
  // In order of first addition, with at most one entry per name; Add keeps it so by searching
  // before it appends.
  std::vector<kovax::ComPtr<Environment>> environments_;
};

}  // namespace zivare::com
