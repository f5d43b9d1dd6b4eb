/*
 * Drives the engine directly through its COM interfaces, without the link, so that tests have
 * something to compare the link with. A Session walks from the application to the workspace and
 * the component database, then builds environments and calculators from them. Each COM result goes
 * through check, which turns a failure into an exception with the step's name. The remaining
 * helpers supply the same kind of inputs to the engine's core classes and read results back.
 */
#include "tests/support/EngineSession.h"

#include <cstdio>
#include <stdexcept>

#include "engine/com/ZivAreControl.h"
#include "tests/support/ReferenceMixtures.h"

namespace kovax::test {

std::string hrText(HRESULT hr) {
  char text[16];
  // The cast shows a negative HRESULT as its bit pattern: E_POINTER becomes 0x80004003. That is
  // ten characters and the terminator, within the 16 available.
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

}  // namespace kovax::test

namespace engine_test {

std::string takeErrorDescription() {
  ComPtr<IErrorInfo> info;
  // GetErrorInfo also clears the thread's error object, so a second call in a row returns an empty
  // text. It answers S_FALSE, which is not a failure code, when there is none; hence the
  // comparison with S_OK.
  if (GetErrorInfo(0, info.put()) != S_OK || !info) return "";
  kovax::Bstr text;
  info->GetDescription(text.put());
  return text.narrow();
}

void check(HRESULT hr, const std::string& what) {
  // Success codes other than S_OK, such as S_FALSE, pass without an exception.
  if (FAILED(hr))
    throw std::runtime_error(what + " failed with " + kovax::test::hrText(hr) + ": " + takeErrorDescription());
}

std::vector<double> doublesOf(SAFEARRAY* array) {
  if (!array) return {};
  kovax::SafeArrayData<double> data(array);
  // Only the first bound is read, so the array must be one-dimensional and hold doubles. The
  // values are copied, and the caller may destroy the array afterwards.
  return std::vector<double>(data.data(), data.data() + array->rgsabound[0].cElements);
}

// Each pointer is obtained from the one before, so the order is fixed. If a step throws, the
// members already filled are destroyed, and no half-built Session remains.
Session::Session() {
  ComPtr<IUnknown> unknown;
  check(CoCreateInstance(bre::CLSID_BreApplication, nullptr, 0x17, IID_IUnknown, unknown.putVoid()),
        "CoCreateInstance(Application)");
  check(OleRun(unknown.get()), "OleRun");
  check(unknown->QueryInterface(bre::IID_IBreApplication, application.putVoid()), "QueryInterface");
  check(application->GetWorkspace(workspace.put()), "GetWorkspace");
  check(workspace->GetComponentDatabase(database.put()), "GetComponentDatabase");
}

ComPtr<bre::IBreComponent> Session::item(int32_t cas) {
  ComPtr<bre::IBreComponent> c;
  // The temporary variant lives until the end of the full expression, so the value passed stays
  // valid throughout the call.
  check(database->Item(kovax::Variant::i4(cas).value(), c.put()), "Item(" + std::to_string(cas) + ")");
  return c;
}

// Adds an environment, loads the package into it and then gives it the components in the order of
// cas. A failing step throws, and the local holders release what was obtained so far.
ComPtr<bre::IBreEnvironment> Session::environment(const std::string& package, const std::vector<int32_t>& cas) {
  ComPtr<bre::IBreEnvironments> environments;
  check(workspace->GetEnvironments(environments.put()), "GetEnvironments");
  ComPtr<bre::IBreEnvironment> env;
  check(environments->Add(kovax::Variant::bstr(package).value(), kovax::Variant::missing().value(), env.put()), "Add");
  ComPtr<bre::IBrePropertyPackage> pkg;
  check(env->GetPropertyPackage(pkg.put()), "GetPropertyPackage");
  check(pkg->Load(kovax::Variant::bstr(package).value(), kovax::Variant::missing().value()), "Load");
  kovax::SafeArray components = kovax::SafeArray::dispatchVector(static_cast<ULONG>(cas.size()),
                                                                 bre::IID_IBreComponent);
  for (std::size_t i = 0; i < cas.size(); ++i) {
    ComPtr<bre::IBreComponent> c = item(cas[i]);
    LONG index = static_cast<LONG>(i);
    // For an array of interface pointers this call takes the pointer itself and adds a reference,
    // so c may go at the end of each pass. The cast matters because the parameter is a void
    // pointer, which would not adjust the address to IDispatch.
    check(SafeArrayPutElement(components.get(), &index, static_cast<IDispatch*>(c.get())), "SafeArrayPutElement");
  }
  ComPtr<bre::IBreComponentList> list;
  check(env->GetComponentList(list.put()), "GetComponentList");
  // The array moves into the variant, so components must not be used after this line.
  kovax::Variant v = kovax::Variant::array(std::move(components), VT_DISPATCH);
  check(list->AddComponents(v.value()), "AddComponents");
  return env;
}

ComPtr<bre::IPhysProp> Session::calculator(const std::string& package, const std::vector<int32_t>& cas) {
  ComPtr<bre::IPhysProp> calc;
  // The environment is a temporary released at the end of this statement; the caller keeps only
  // the calculator.
  check(environment(package, cas)->GetPhysProp(calc.put()), "GetPhysProp");
  return calc;
}

// The core counterpart of Session::environment, with no COM involved. The package must be a known
// name, because the lookup result is dereferenced; components keep the order of cas.
zivare::thermo::Mixture coreMixture(const std::string& package, const std::vector<int32_t>& cas) {
  std::vector<const zivare::thermo::Component*> components;
  for (int32_t n : cas) components.push_back(zivare::thermo::ComponentDatabase::instance().find(n));
  return zivare::thermo::Mixture(*zivare::thermo::PropertyPackage::find(package), components);
}

EngineFeed engineFeed(const std::string& id) {
  const kovax::test::ReferenceMixture& data = kovax::test::referenceMixture(id);
  EngineFeed out;
  // Narrowed one by one to the integer type that Session takes; z keeps its order, so z[i] still
  // belongs to cas[i].
  for (long cas : data.casInts) out.cas.push_back(static_cast<int32_t>(cas));
  out.z = data.z;
  return out;
}

int32_t liveObjectsBesideFactories() { return ZivAreControl_LiveEngineObjects(); }

}  // namespace engine_test
