/*
 * Puts environments behind COM: a client adds one by name, loads a property package, adds
 * components and asks for calculators. Environments::Add makes an Environment, whose constructor
 * makes one EnvironmentState. The package, list and calculator objects it hands out are created on
 * that same state, so a Load or AddComponents through one of them changes what the others work
 * with.
 */
#include "engine/com/Environment.h"

#include "engine/com/ArrayArgs.h"
#include "engine/com/PhysProp.h"

namespace zivare::com {
namespace {

std::string knownPackages() {
  std::string list;
  // The separator goes in only once list holds text, so names A and B give "A, B" without a
  // leading comma.
  for (const std::string& name : thermo::PropertyPackage::names()) list += (list.empty() ? "" : ", ") + name;
  return list;
}

}  // namespace

HRESULT PropertyPackage::Load(VARIANT name, VARIANT) {
  return guarded(Operation::Load, "ZivAre.PropertyPackage", bre::IID_IBrePropertyPackage, [&] {
    const std::string text = textOfVariant(name, "property package name");
    // The null result is dealt with before load, which takes a reference and keeps the address it
    // is given.
    const thermo::PropertyPackage* package = thermo::PropertyPackage::find(text);
    if (!package)
      throw EngineError(kUnknownPackage,
                        "unknown property package \"" + text + "\"; the known packages are " + knownPackages());
    state_->load(*package);
  });
}

HRESULT ComponentListObject::AddComponents(VARIANT components) {
  return guarded(Operation::AddComponents, "ZivAre.ComponentList", bre::IID_IBreComponentList,
                 [&] { state_->addComponents(componentsOfVariant(components, "component array")); });
}

Environment::Environment(const std::string& name) : state_(std::make_shared<EnvironmentState>(name)) {}
Environment::~Environment() = default;

HRESULT Environment::GetPropertyPackage(bre::IBrePropertyPackage** package) {
  // Nulled before guarded runs, so that a failure anywhere in the body leaves the caller a null
  // pointer, not an old value.
  if (package) *package = nullptr;
  return guarded(Operation::GetPropertyPackage, "ZivAre.Environment", bre::IID_IBreEnvironment, [&] {
    requireOut(package, "the property package");
    // Made on the first request and kept, so later calls return the same object. The temporary
    // ComPtr copy gives its reference to the caller, while package_ keeps its own.
    if (!package_) package_ = PropertyPackage::create(state_);
    *package = kovax::ComPtr<PropertyPackage>(package_).detach();
  });
}

HRESULT Environment::GetPhysProp(bre::IPhysProp** calculator) {
  if (calculator) *calculator = nullptr;
  return guarded(Operation::GetPhysProp, "ZivAre.Environment", bre::IID_IBreEnvironment, [&] {
    requireOut(calculator, "the calculator");
    if (!calculator_) calculator_ = PhysProp::create(state_, PhysProp::Follows::Environment);
    *calculator = kovax::ComPtr<PhysProp>(calculator_).detach();
  });
}

HRESULT Environment::NewPhysProp(bre::IPhysProp** calculator) {
  if (calculator) *calculator = nullptr;
  return guarded(Operation::NewPhysProp, "ZivAre.Environment", bre::IID_IBreEnvironment, [&] {
    // Unlike GetPhysProp, nothing is kept here: each call creates a separate calculator, started
    // on its own list instead of the environment's.
    requireOut(calculator, "the calculator");
    *calculator = PhysProp::create(state_, PhysProp::Follows::OwnList).detach();
  });
}

HRESULT Environment::GetComponentList(bre::IBreComponentList** list) {
  if (list) *list = nullptr;
  return guarded(Operation::GetComponentList, "ZivAre.Environment", bre::IID_IBreEnvironment, [&] {
    requireOut(list, "the component list");
    if (!list_) list_ = ComponentListObject::create(state_);
    *list = kovax::ComPtr<ComponentListObject>(list_).detach();
  });
}

HRESULT Environments::Add(VARIANT name, VARIANT, bre::IBreEnvironment** environment) {
  if (environment) *environment = nullptr;
  return guarded(Operation::Add, "ZivAre.Environments", bre::IID_IBreEnvironments, [&] {
    requireOut(environment, "the environment");
    const std::string text = textOfVariant(name, "environment name");
    if (text.empty()) invalidArgument("an environment needs a name; the name given is empty");
    kovax::ComPtr<Environment> made = Environment::create(text);
    bool replaced = false;
    // Names are compared exactly, case included. A match keeps its place: with A and B stored,
    // adding A again still leaves two entries, the new A first.
    for (auto& e : environments_)
      if (e->state()->name() == text) {
        e = made;
        replaced = true;
      }
    // Storing comes before made.detach(), which empties made; the other way round the collection
    // would hold a null pointer.
    if (!replaced) environments_.push_back(made);
    *environment = made.detach();
  });
}

}  // namespace zivare::com
