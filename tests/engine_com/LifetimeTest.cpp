// Every engine object is counted from creation to its last release; after a client has
// released everything, nothing of the engine is alive (class factories counted too).
#include <gtest/gtest.h>

#include "engine/com/ZivAreControl.h"
#include "tests/support/EngineSession.h"

namespace engine_test {
namespace {

// The first two tests create objects inside a block, check the counts while they live, and check
// again once the block has released them. These names are the classes that must be seen alive and
// then gone. Factories are left out because native registration keeps some of them alive, and a
// separate test follows those through registration and unloading. The counts span the whole
// process, so each test relies on earlier ones having released everything.
const char* const kClasses[] = {"Application", "Workspace",       "ComponentDatabase", "Component", "Environments",
                                "Environment", "PropertyPackage", "ComponentList",     "PhysProp",  "Stream",
                                "Flash"};

TEST(Lifetime, EveryObjectGoneAfterTheLastRelease) {
  // Leftovers from an earlier test would blur the counts below, so they stop the test here.
  ASSERT_EQ(liveObjectsBesideFactories(), 0);
  {
    Session s;
    ComPtr<bre::IBreEnvironment> env = s.environment("PR", {74828, 74840, 74986});
    ComPtr<bre::IPhysProp> all, subset;
    check(env->GetPhysProp(all.put()), "GetPhysProp");
    check(env->NewPhysProp(subset.put()), "NewPhysProp");
    SAFEARRAY* got = nullptr;
    check(all->GetComponents(&got), "GetComponents");
    // The variant takes over the array and with it the references to the components. The clear()
    // below drops them early, so this array no longer adds to the Component count taken at the end
    // of the block.
    kovax::Variant components = kovax::Variant::array(kovax::SafeArray(got), VT_DISPATCH);
    check(subset->PutComponents(components.value()), "PutComponents");
    components.clear();
    ComPtr<bre::IBreStream> stream = createEngineObject<bre::IBreStream>(bre::CLSID_BreStream);
    ComPtr<bre::IBreFlash> flash = createEngineObject<bre::IBreFlash>(bre::CLSID_BreFlash);
    check(stream->PutEnvironment(env.get()), "PutEnvironment");
    kovax::SafeArray z = doubles({0.8, 0.15, 0.05});
    SAFEARRAY* zp = z.get();
    check(stream->PutComposition(5, &zp), "PutComposition");
    LONG iterations = 0;
    // The flash is solved, not just created, so that references taken during a calculation are
    // covered by the zero counts as well.
    check(flash->Solve(0, kovax::Variant::r8(250).value(), 1, kovax::Variant::r8(2e6).value(), stream.get(),
                       kovax::Variant::missing().value(), &iterations),
          "Solve");
    // The environment keeps what it needs of its components, not the objects Item made.
    ComPtr<bre::IBreComponent> held = s.item(74828);
    // Without this check the zeros after the block would prove little: a class that was never
    // created or never counted would also show 0.
    for (const char* c : kClasses) EXPECT_GT(ZivAreControl_LiveObjects(c), 0) << c;
  }
  for (const char* c : kClasses) EXPECT_EQ(ZivAreControl_LiveObjects(c), 0) << c;
}

// The environment keeps its calculator and the calculator only the environment's state,
// so there is no cycle: the calculator outlives its environment, still calculates, and
// goes with its last release.
TEST(Lifetime, CalculatorOutlivingItsEnvironmentIsReleasedWithIt) {
  // Declared outside the block so that it survives the session and the environment made there.
  ComPtr<bre::IPhysProp> calc;
  {
    Session s;
    calc = s.calculator("SRK", {74828, 7727379});
  }
  EXPECT_EQ(ZivAreControl_LiveObjects("Environment"), 0);
  EXPECT_EQ(ZivAreControl_LiveObjects("PhysProp"), 1);
  kovax::SafeArray x = doubles({0.5, 0.5});
  SAFEARRAY* xp = x.get();
  double h = 0;
  LONG info = 0;
  check(calc->CalcMixture(3, 0, 0, &info, 300, 1e5, &xp, &h), "CalcMixture");
  calc.reset();
  EXPECT_EQ(liveObjectsBesideFactories(), 0);
}

TEST(Lifetime, ClassFactoriesAreCounted) {
#if defined(_WIN32)
  // CoCreateInstance releases the factory before it returns.
  ComPtr<bre::IBreStream> stream = createEngineObject<bre::IBreStream>(bre::CLSID_BreStream);
  EXPECT_EQ(ZivAreControl_LiveObjects("ClassFactory"), 0);
  EXPECT_EQ(ZivAreControl_LiveObjects(nullptr), 1);
  using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, LPVOID*);
  using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
  // GetModuleHandleA adds no reference to the DLL, so there is nothing to free; the test
  // environment's LoadLibraryA keeps it loaded.
  HMODULE dll = GetModuleHandleA("zivare.dll");
  auto getClassObject = reinterpret_cast<GetClassObject>(
      reinterpret_cast<void*>(GetProcAddress(dll, "DllGetClassObject")));
  auto canUnloadNow = reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(dll, "DllCanUnloadNow")));
  ASSERT_TRUE(getClassObject && canUnloadNow);
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(getClassObject(bre::CLSID_BreFlash, IID_IClassFactory, factory.putVoid()), S_OK);
  EXPECT_EQ(ZivAreControl_LiveObjects("ClassFactory"), 1);
  stream.reset();
  // With the stream gone, the factory alone must keep the DLL from being unloaded. Only after its
  // release does the answer turn to S_OK.
  EXPECT_EQ(canUnloadNow(), S_FALSE);
  factory.reset();
  EXPECT_EQ(canUnloadNow(), S_OK);
  ComPtr<IClassFactory> none;
  // An interface ID is passed where a class ID belongs: a well-formed GUID that names no class.
  EXPECT_EQ(getClassObject(bre::IID_IBreFlash, IID_IClassFactory, none.putVoid()), CLASS_E_CLASSNOTAVAILABLE);
#else
  // Registered natively: one factory per creatable class, held by the class table.
  EXPECT_EQ(ZivAreControl_LiveObjects("ClassFactory"), 3);
  // Registering twice returns S_FALSE, and the single unregistration that follows still takes the
  // factories from 3 to 0. Registrations are not counted, so one call undoes both.
  EXPECT_EQ(ZivAreRegisterServer(), S_FALSE);
  EXPECT_EQ(ZivAreUnregisterServer(), S_OK);
  EXPECT_EQ(ZivAreControl_LiveObjects("ClassFactory"), 0);
  ComPtr<IUnknown> none;
  EXPECT_EQ(CoCreateInstance(bre::CLSID_BreFlash, nullptr, 0x17, IID_IUnknown, none.putVoid()), REGDB_E_CLASSNOTREG);
  HKEY key = nullptr;
  EXPECT_NE(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Brennmoor Reaction Engines, Inc.\\ZivAre", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  // The tests that run after this one need the classes, so the server has to be registered again
  // before leaving.
  EXPECT_EQ(ZivAreRegisterServer(), S_OK);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Brennmoor Reaction Engines, Inc.\\ZivAre", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(ZivAreControl_LiveObjects("ClassFactory"), 3);
#endif
}

TEST(Lifetime, AggregationIsRefused) {
  ComPtr<bre::IBreStream> outer = createEngineObject<bre::IBreStream>(bre::CLSID_BreStream);
  ComPtr<IUnknown> inner;
  // COM lets an aggregated object be created only through IID_IUnknown. Asking for that interface
  // keeps the request valid otherwise, so the refusal is about the aggregation itself.
  EXPECT_EQ(CoCreateInstance(bre::CLSID_BreFlash, outer.get(), 0x17, IID_IUnknown, inner.putVoid()),
            CLASS_E_NOAGGREGATION);
  EXPECT_FALSE(inner);
}

}  // namespace
}  // namespace engine_test
