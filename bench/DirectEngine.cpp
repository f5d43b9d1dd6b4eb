#include "bench/DirectEngine.h"

#include <utility>

#include "common/ComCall.h"
#include "common/ComOwners.h"

namespace kovax::bench {

DirectEngine openDirectEngine(const char* package, const std::vector<int32_t>& cas) {
  DirectEngine e;
  checkHr(CoCreateInstance(bre::CLSID_BreApplication, nullptr, CLSCTX_INPROC_SERVER, bre::IID_IBreApplication,
                           e.application.putVoid()));
  comCall(e.application, &bre::IBreApplication::GetWorkspace, e.workspace.put());
  ComPtr<bre::IBreComponentDatabase> database;
  comCall(e.workspace, &bre::IBreWorkspace::GetComponentDatabase, database.put());
  SafeArray all = SafeArray::dispatchVector(static_cast<ULONG>(cas.size()), bre::IID_IBreComponent);
  for (LONG k = 0; k < static_cast<LONG>(cas.size()); ++k) {
    ComPtr<bre::IBreComponent> component;
    Variant number = Variant::i4(static_cast<LONG>(cas[static_cast<std::size_t>(k)]));
    comCall(database, &bre::IBreComponentDatabase::Item, *number.get(), component.put());
    checkHr(SafeArrayPutElement(all.get(), &k, component.get()));
    e.components.push_back(std::move(component));
  }
  ComPtr<bre::IBreEnvironments> environments;
  comCall(e.workspace, &bre::IBreWorkspace::GetEnvironments, environments.put());
  Variant name = Variant::bstr(package), missing = Variant::missing();
  comCall(environments, &bre::IBreEnvironments::Add, *name.get(), *missing.get(), e.environment.put());
  ComPtr<bre::IBrePropertyPackage> loaded;
  comCall(e.environment, &bre::IBreEnvironment::GetPropertyPackage, loaded.put());
  comCall(loaded, &bre::IBrePropertyPackage::Load, *name.get(), *missing.get());
  ComPtr<bre::IBreComponentList> list;
  comCall(e.environment, &bre::IBreEnvironment::GetComponentList, list.put());
  Variant allList = Variant::array(std::move(all), VT_DISPATCH);
  comCall(list, &bre::IBreComponentList::AddComponents, *allList.get());
  comCall(e.environment, &bre::IBreEnvironment::GetPhysProp, e.calculator.put());
  return e;
}

}  // namespace kovax::bench
