// The control API makes the engine fail, run short or answer non-finite numbers exactly
// where a test asks, and counts calls.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/com/ZivAreControl.h"
#include "tests/support/EngineSession.h"

namespace engine_test {
namespace {

// Each test arms a fault by operation or class name through a ZivAreControl function, then acts as
// an ordinary client and checks the HRESULT or the numbers it gets. The functions take names, not
// objects, so faults and counts are shared by whatever the process does with the engine. The
// fixture therefore resets them before and after each test, and tests also reset midway to show
// that normal service returns. The enthalpy helper supplies the repeated CalcMixture call.
class Control : public ::testing::Test {
 protected:
  void SetUp() override { ZivAreControl_Reset(); }
  void TearDown() override { ZivAreControl_Reset(); }

  // The composition has two fractions, so calc must have exactly two components. The HRESULT is
  // returned unchecked because callers often expect a failure.
  HRESULT enthalpy(bre::IPhysProp* calc, double* value) {
    kovax::SafeArray x = doubles({0.9, 0.1});
    SAFEARRAY* xp = x.get();
    LONG info = 0;
    return calc->CalcMixture(3, 0, 0, &info, 300, 1e5, &xp, value);
  }
};

TEST_F(Control, FailsOnTheKthCallOrOnEveryCall) {
  Session s;
  ComPtr<bre::IPhysProp> calc = s.calculator("PR", {74828, 74840});
  double h = 0;
  // The last argument picks the call: with 2, the first call succeeds, the second aborts and the
  // third succeeds again. The failed call is counted too, hence the count of 3 below.
  ASSERT_EQ(ZivAreControl_FailOperation("CalcMixture", E_ABORT, 2), 0);
  EXPECT_EQ(enthalpy(calc.get(), &h), S_OK);
  EXPECT_EQ(enthalpy(calc.get(), &h), E_ABORT);
  EXPECT_NE(takeErrorDescription().find("CalcMixture"), std::string::npos);
  EXPECT_EQ(enthalpy(calc.get(), &h), S_OK);
  EXPECT_EQ(ZivAreControl_CallCount("CalcMixture"), 3);

  // Zero in place of a call number means that each call fails until the reset.
  ASSERT_EQ(ZivAreControl_FailOperation("CalcMixture", E_FAIL, 0), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(enthalpy(calc.get(), &h), E_FAIL);
  ZivAreControl_Reset();
  EXPECT_EQ(enthalpy(calc.get(), &h), S_OK);
  // The reset clears counts as well as faults: six calls went before it, yet only the one after it
  // is counted.
  EXPECT_EQ(ZivAreControl_CallCount("CalcMixture"), 1);
}

TEST_F(Control, BadAllocBecomesOutOfMemory) {
  Session s;
  ComPtr<bre::IBreEnvironments> environments;
  check(s.workspace->GetEnvironments(environments.put()), "GetEnvironments");
  ComPtr<bre::IBreEnvironment> env;
  check(environments->Add(kovax::Variant::bstr("PR").value(), kovax::Variant::missing().value(), env.put()), "Add");
  ComPtr<bre::IBrePropertyPackage> package;
  check(env->GetPropertyPackage(package.put()), "GetPropertyPackage");
  ZivAreControl_ThrowBadAlloc("Load", 0);
  // A C++ exception must not cross a COM boundary, so the client sees the bad_alloc only as this
  // HRESULT. The same package object then loads normally, so the failed attempt has not spoiled
  // it.
  EXPECT_EQ(package->Load(kovax::Variant::bstr("PR").value(), kovax::Variant::missing().value()), E_OUTOFMEMORY);
  ZivAreControl_Reset();
  EXPECT_EQ(package->Load(kovax::Variant::bstr("PR").value(), kovax::Variant::missing().value()), S_OK);
}

TEST_F(Control, ClassCreationQueryInterfaceAndRunFail) {
  ZivAreControl_FailOperation("Create:Stream", E_NOINTERFACE, 0);
  ComPtr<IUnknown> object;
  EXPECT_EQ(CoCreateInstance(bre::CLSID_BreStream, nullptr, 0x17, IID_IUnknown, object.putVoid()), E_NOINTERFACE);
  EXPECT_FALSE(object);
  // The fault on Stream is still armed here but does not touch Flash. With call number 1, the
  // first creation fails and the next one succeeds.
  ZivAreControl_FailOperation("Create:Flash", E_OUTOFMEMORY, 1);
  EXPECT_EQ(CoCreateInstance(bre::CLSID_BreFlash, nullptr, 0x17, IID_IUnknown, object.putVoid()), E_OUTOFMEMORY);
  EXPECT_EQ(CoCreateInstance(bre::CLSID_BreFlash, nullptr, 0x17, IID_IUnknown, object.putVoid()), S_OK);
  object.reset();

  ZivAreControl_FailOperation("Create:Application", E_ACCESSDENIED, 0);
  EXPECT_EQ(CoCreateInstance(bre::CLSID_BreApplication, nullptr, 0x17, IID_IUnknown, object.putVoid()), E_ACCESSDENIED);
  ZivAreControl_Reset();

  ASSERT_EQ(CoCreateInstance(bre::CLSID_BreApplication, nullptr, 0x17, IID_IUnknown, object.putVoid()), S_OK);
  // OleRun asks the object for IRunnableObject and then calls Run. The QueryInterface fault is
  // therefore armed only after it; armed earlier, it would hit that query and Run would not be
  // reached.
  ZivAreControl_FailOperation("Run", E_FAIL, 0);
  EXPECT_EQ(OleRun(object.get()), E_FAIL);
  ZivAreControl_FailOperation("QueryInterface", E_NOINTERFACE, 0);
  ComPtr<bre::IBreApplication> application;
  EXPECT_EQ(object->QueryInterface(bre::IID_IBreApplication, application.putVoid()), E_NOINTERFACE);
  EXPECT_NE(takeErrorDescription().find("QueryInterface"), std::string::npos);
  EXPECT_FALSE(application);
  ZivAreControl_Reset();
  EXPECT_EQ(object->QueryInterface(bre::IID_IBreApplication, application.putVoid()), S_OK);

  // The application's own interfaces are there at creation too.
  ComPtr<IRunnableObject> runnable;
  EXPECT_EQ(CoCreateInstance(bre::CLSID_BreApplication, nullptr, 0x17, IID_IRunnableObject, runnable.putVoid()), S_OK);
  EXPECT_TRUE(runnable);
}

TEST_F(Control, ItemFailsForOneCasNumber) {
  Session s;
  // This fault is tied to a CAS number, not to a call number, so the other component can still be
  // fetched while it is armed.
  ZivAreControl_FailItem(74840, E_FAIL);
  ComPtr<bre::IBreComponent> c;
  EXPECT_EQ(s.database->Item(kovax::Variant::i4(74840).value(), c.put()), E_FAIL);
  EXPECT_EQ(s.database->Item(kovax::Variant::i4(74828).value(), c.put()), S_OK);
}

TEST_F(Control, ShortAndNonFiniteAnswers) {
  Session s;
  ComPtr<bre::IPhysProp> calc = s.calculator("PR", {74828, 74840});
  kovax::SafeArray x = doubles({0.9, 0.1});
  SAFEARRAY* xp = x.get();
  LONG info = 0;

  // One value comes back for two components, and the call still returns S_OK. The HRESULT alone
  // does not vouch for the length of an answer.
  ZivAreControl_ShortAnswer("CalcComponent", 1);
  SAFEARRAY* values = nullptr;
  ASSERT_EQ(calc->CalcComponent(1, 0, 0, &info, 300, 1e5, &xp, &values), S_OK);
  kovax::SafeArray owner(values);
  EXPECT_EQ(owner.size(), 1u);
  ZivAreControl_ShortAnswer("GetComponents", 0);
  SAFEARRAY* components = nullptr;
  ASSERT_EQ(calc->GetComponents(&components), S_OK);
  kovax::SafeArray componentsOwner(components);
  EXPECT_EQ(componentsOwner.size(), 0u);

  double h = 0;
  // Kind 0 puts in a NaN and kind 1 an infinity, again with S_OK.
  ZivAreControl_NonFiniteAnswer("CalcMixture", 0);
  ASSERT_EQ(enthalpy(calc.get(), &h), S_OK);
  EXPECT_TRUE(std::isnan(h));
  ZivAreControl_NonFiniteAnswer("CalcMixture", 1);
  ASSERT_EQ(enthalpy(calc.get(), &h), S_OK);
  EXPECT_TRUE(std::isinf(h));
  ZivAreControl_Reset();
  ASSERT_EQ(enthalpy(calc.get(), &h), S_OK);
  EXPECT_TRUE(std::isfinite(h));

  // Injected numbers reach the answer handed out, never the answer kept for the next call.
  ZivAreControl_NonFiniteAnswer("CalcComponent", 0);
  SAFEARRAY* injected = nullptr;
  ASSERT_EQ(calc->CalcComponent(1, 0, 0, &info, 300, 1e5, &xp, &injected), S_OK);
  kovax::SafeArray injectedOwner(injected);
  // The reset above also lifted the short answer set earlier for CalcComponent. Should the array
  // be empty all the same, at() throws instead of reading past the end.
  EXPECT_TRUE(std::isnan(doublesOf(injected).at(0)));
  ZivAreControl_Reset();
  SAFEARRAY* clean = nullptr;
  // The arguments equal those of the injected call, so this answer may come from the one kept. A
  // NaN written into the kept values would show up here.
  ASSERT_EQ(calc->CalcComponent(1, 0, 0, &info, 300, 1e5, &xp, &clean), S_OK);
  kovax::SafeArray cleanOwner(clean);
  for (double v : doublesOf(clean)) EXPECT_TRUE(std::isfinite(v));
}

TEST_F(Control, UnknownNamesAreRefused) {
  EXPECT_EQ(ZivAreControl_FailOperation("CalcEverything", E_FAIL, 0), -1);
  EXPECT_EQ(ZivAreControl_CallCount("CalcEverything"), -1);
  EXPECT_EQ(ZivAreControl_LiveObjects("Reactor"), -1);
  EXPECT_EQ(ZivAreControl_NonFiniteAnswer("CalcMixture", 7), -1);
  EXPECT_EQ(ZivAreControl_FailOperation("CalcMixture", S_FALSE, 0), -1);  // would succeed with no answer
}

TEST_F(Control, LiveObjectsPerClass) {
  // The total is compared with a starting value because class factories may already be alive. The
  // counts per class below are absolute and need earlier tests to have left no components or
  // applications behind.
  const int32_t before = ZivAreControl_LiveObjects(nullptr);
  {
    Session s;
    ComPtr<bre::IBreComponent> a = s.item(74828), b = s.item(74840);
    EXPECT_EQ(ZivAreControl_LiveObjects("Component"), 2);
    EXPECT_EQ(ZivAreControl_LiveObjects("Application"), 1);
    // The application, its workspace with environments and database, two components.
    EXPECT_EQ(ZivAreControl_LiveObjects(nullptr), before + 6);
  }
  EXPECT_EQ(ZivAreControl_LiveObjects(nullptr), before);
}

}  // namespace
}  // namespace engine_test
