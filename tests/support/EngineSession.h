// A few lines to reach the engine through COM as a client does: the application made by
// CoCreateInstance and OleRun, its workspace, environments with a package and components,
// and the arrays the operations take.
#pragma once

#include <string>
#include <vector>

#include "common/ComOwners.h"
#include "common/ComPtr.h"
#include "engine/thermo/model/Mixture.h"
#include "interfaces/BreInterfaces.h"

namespace kovax::test {
std::string hrText(HRESULT hr);  // "0x80004003"
}  // namespace kovax::test

namespace engine_test {

using kovax::ComPtr;
namespace bre = kovax::bre;

// Throws with the HRESULT and the engine's error description when hr is a failure.
void check(HRESULT hr, const std::string& what);
// The description the engine left with SetErrorInfo (taken from the thread), or "".
std::string takeErrorDescription();

// CoCreateInstance with the context and interface the plug-in uses, then QueryInterface.
template <class I>
ComPtr<I> createEngineObject(REFCLSID clsid) {
  ComPtr<IUnknown> unknown;
  check(CoCreateInstance(clsid, nullptr, 0x17, IID_IUnknown, unknown.putVoid()), "CoCreateInstance");
  ComPtr<I> out;
  check(unknown->QueryInterface(kovax::iidOf<I>(), out.putVoid()), "QueryInterface");
  return out;
}

inline kovax::SafeArray doubles(const std::vector<double>& values) {
  return kovax::SafeArray::doubles(values.data(), static_cast<ULONG>(values.size()));
}
std::vector<double> doublesOf(SAFEARRAY* array);

struct Session {
  Session();  // application (run), workspace, component database
  ComPtr<bre::IBreComponent> item(int32_t cas);
  // An environment named after the package, the package loaded, the components added.
  ComPtr<bre::IBreEnvironment> environment(const std::string& package, const std::vector<int32_t>& cas);
  ComPtr<bre::IPhysProp> calculator(const std::string& package, const std::vector<int32_t>& cas);

  ComPtr<bre::IBreApplication> application;
  ComPtr<bre::IBreWorkspace> workspace;
  ComPtr<bre::IBreComponentDatabase> database;
};

// The thermo core's mixture of the same package and components, to compare against.
zivare::thermo::Mixture coreMixture(const std::string& package, const std::vector<int32_t>& cas);

// A reference mixture of the thermo reference data (ng10, ...): CAS numbers as the
// engine's database takes them, and the feed.
struct EngineFeed {
  std::vector<int32_t> cas;
  std::vector<double> z;
};
EngineFeed engineFeed(const std::string& id);

// Live engine objects without the class factories (natively those stay registered).
int32_t liveObjectsBesideFactories();

}  // namespace engine_test
