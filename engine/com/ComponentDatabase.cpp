/*
 * Answers a client's lookup of a component by CAS number with a new COM object around the
 * database's own record. Injected failures and unknown numbers end as EngineErrors, which guarded
 * converts.
 */
#include "engine/com/ComponentDatabase.h"

#include "engine/com/ArrayArgs.h"
#include "engine/com/Component.h"

namespace zivare::com {

HRESULT ComponentDatabase::Item(VARIANT casNumber, bre::IBreComponent** component) {
  // Cleared before guarded, because an injected failure can throw before the body runs.
  if (component) *component = nullptr;
  return guarded(Operation::Item, "ZivAre.ComponentDatabase", bre::IID_IBreComponentDatabase, [&] {
    requireOut(component, "the component");
    if (V_VT(&casNumber) != VT_I4)
      invalidArgument("the CAS number must be a VT_I4 integer (digits without hyphens), got " +
                      variantTypeName(V_VT(&casNumber)));
    const int32_t cas = V_I4(&casNumber);
    // Asked before the lookup, so a test can fail any number, whether or not the database holds
    // it.
    if (const HRESULT injected = control::itemFailure(cas); FAILED(injected))
      throw EngineError(injected,
                        "lookup of CAS number " + std::to_string(cas) + " made to fail by the test control API");
    const thermo::Component* c = thermo::ComponentDatabase::instance().find(cas);
    if (!c)
      throw EngineError(kUnknownComponent, "the component database has no component with CAS number " +
                                               std::to_string(cas) + "; check the number or add the component");
    *component = Component::create(*c).detach();
  });
}

}  // namespace zivare::com
