// Apartments, object creation and OleRun. Each case runs its COM calls on a thread of its
// own, so that the apartment state it sees is the one it made.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <thread>
#include <utility>

#include "common/KovaxCom.h"
#include "tests/support/AllocationHooks.h"
#include "tests/support/CountedObjects.h"

namespace kovax::test {
namespace {

// A class nobody registers.
const CLSID kUnregisteredClass = {0x3f9a6c10, 0x52e4, 0x4b7d, {0x91, 0x0c, 0x6e, 0x2a, 0xd4, 0x83, 0x17, 0xf5}};
// The class the test factory stands for.
const CLSID kTestClass = {0x8e27b4d9, 0x0a61, 0x4c35, {0xb2, 0x9f, 0x13, 0x7c, 0x5e, 0x08, 0xa4, 0x6b}};

// Joins before it returns, so the body may write the caller's locals by reference and the caller
// may read them right after without a lock. An exception leaving the body would end the process,
// as with any std::thread.
template <class F>
void onNewThread(F&& body) {
  std::thread t(std::forward<F>(body));
  t.join();
}

TEST(CoInitializeEx, RepeatGivesFalseAndOtherModelChangedMode) {
  HRESULT first = E_FAIL, again = E_FAIL, other = E_FAIL;
  onNewThread([&] {
    first = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    // S_FALSE is a success code: the repeat counts as a second entry and needs a CoUninitialize of
    // its own.
    again = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    other = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // One CoUninitialize per successful call; none for the refused one.
    if (SUCCEEDED(again)) CoUninitialize();
    if (SUCCEEDED(first)) CoUninitialize();
  });
  EXPECT_EQ(first, S_OK);
  EXPECT_EQ(again, S_FALSE);
  EXPECT_EQ(other, RPC_E_CHANGED_MODE);
}

TEST(CoInitializeEx, SingleThreadedThreadRefusesMultithreaded) {
  HRESULT first = E_FAIL, other = E_FAIL, afterLeaving = E_FAIL;
  onNewThread([&] {
    first = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    other = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(first)) CoUninitialize();
    // Once the thread has left its apartment it may join the other model.
    afterLeaving = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (SUCCEEDED(afterLeaving)) CoUninitialize();
  });
  EXPECT_EQ(first, S_OK);
  EXPECT_EQ(other, RPC_E_CHANGED_MODE);
  EXPECT_EQ(afterLeaving, S_OK);
}

TEST(CoCreateInstance, BeforeAnyInitialisationIsNotInitialized) {
  HRESULT hr = S_OK;
  // hr starts as a success and object as a non-null pointer, so the checks pass only if the
  // failing CoCreateInstance sets the one and clears the other.
  void* object = &hr;
  onNewThread([&] { hr = CoCreateInstance(kUnregisteredClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object); });
  EXPECT_EQ(hr, CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
}

// In-process only, and every context (0x17) as the plug-in asks for its engine.
class CoCreateUnregistered : public ::testing::TestWithParam<DWORD> {};

TEST_P(CoCreateUnregistered, IsClassNotRegistered) {
  HRESULT hr = S_OK;
  void* object = &hr;
  onNewThread([&] {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
    hr = CoCreateInstance(kUnregisteredClass, nullptr, GetParam(), IID_IUnknown, &object);
    CoUninitialize();
  });
  EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Contexts, CoCreateUnregistered,
                         ::testing::Values(static_cast<DWORD>(CLSCTX_INPROC_SERVER), static_cast<DWORD>(CLSCTX_ALL)));

TEST(CoCreateInstance, ThreadOutsideApartmentsUsesTheProcessMultithreadedOne) {
  HRESULT hr = E_FAIL;
  onNewThread([&] {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
    // The inner thread never calls CoInitializeEx; it relies on the multithreaded apartment the
    // outer thread holds open, so it must be joined before the outer CoUninitialize.
    // REGDB_E_CLASSNOTREG instead of CO_E_NOTINITIALIZED shows that the call got as far as looking
    // up the class.
    onNewThread([&] {
      void* object = nullptr;
      hr = CoCreateInstance(kUnregisteredClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object);
    });
    CoUninitialize();
  });
  EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);
}

// An in-process server's class announced with CoRegisterClassObject, as the engine does natively.
TEST(CoCreateInstance, CreatesThroughARegisteredFactoryAndReleasesIt) {
  CountedFactory factory;
  HRESULT registered = E_FAIL, created = E_FAIL, wrongInterface = S_OK, aggregated = S_OK, revoked = E_FAIL,
          afterRevoke = S_OK;
  IDispatch* object = nullptr;
  ULONG factoryRefsWhileRegistered = 0;
  onNewThread([&] {
    if (FAILED(CoInitializeEx(nullptr, COINIT_MULTITHREADED))) return;
    DWORD cookie = 0;
    registered = CoRegisterClassObject(kTestClass, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie);
    factoryRefsWhileRegistered = factory.refs();
    created = CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               reinterpret_cast<void**>(&object));
    void* other = nullptr;
    wrongInterface = CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IClassFactory, &other);
    CountedObject outer;
    aggregated = CoCreateInstance(kTestClass, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &other);
    revoked = CoRevokeClassObject(cookie);
    afterRevoke = CoCreateInstance(kTestClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &other);
    CoUninitialize();
  });
  ASSERT_EQ(registered, S_OK);
  // One reference is the test's own, the other is held by the registration. After
  // CoRevokeClassObject the count must be back at 1, because the factory lives on the test's stack
  // and nothing may still refer to it afterwards.
  EXPECT_EQ(factoryRefsWhileRegistered, 2u);
  EXPECT_EQ(created, S_OK);
  EXPECT_EQ(object, static_cast<IDispatch*>(&factory.product));
  // The factory hands out its own member, so the count is the product's own reference plus the one
  // CoCreateInstance passed to the caller, which is given back next.
  EXPECT_EQ(factory.product.refs(), 2u);
  if (object) object->Release();
  EXPECT_EQ(wrongInterface, E_NOINTERFACE);
  EXPECT_EQ(aggregated, CLASS_E_NOAGGREGATION);
  // Three requests reach the factory: the successful one, the one for an interface the product
  // lacks, and the aggregated one. The request after the revoke finds no class and never gets
  // there.
  EXPECT_EQ(factory.createCalls, 3);
  EXPECT_EQ(revoked, S_OK);
  EXPECT_EQ(afterRevoke, REGDB_E_CLASSNOTREG);
  EXPECT_EQ(factory.refs(), 1u);
#if !defined(_WIN32)
  EXPECT_EQ(KovaxCom_Counters().registeredClasses, 0);
  EXPECT_EQ(KovaxCom_Counters().apartmentThreads, 0);
#endif
}

TEST(OleRun, ObjectWithoutIRunnableObjectIsRunningAlready) {
  CountedObject object;
  EXPECT_EQ(OleRun(static_cast<IDispatch*>(&object)), S_OK);
  EXPECT_EQ(object.refs(), 1u);
}

// Wraps the HRESULT, a plain integer type, so that the parameter can have a printed form of its
// own.
struct RunCase {
  HRESULT runResult;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// RunCase. With the cast to 32 unsigned bits, E_FAIL prints as 0x80004005.
std::ostream& operator<<(std::ostream& out, const RunCase& c) {
  return out << "Run answers 0x" << std::hex << static_cast<uint32_t>(c.runResult);
}

class OleRunRunnable : public ::testing::TestWithParam<RunCase> {};

// A failure from Run must come back unchanged, and any reference OleRun takes on the way must be
// given back on failure as well as on success.
TEST_P(OleRunRunnable, RunsTheObjectOnceAndPassesItsResultOn) {
  RunnableObject object(GetParam().runResult);
  EXPECT_EQ(OleRun(static_cast<IDispatch*>(&object)), GetParam().runResult);
  EXPECT_EQ(object.runCalls(), 1);
  EXPECT_EQ(object.refs(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Results, OleRunRunnable, ::testing::Values(RunCase{S_OK}, RunCase{E_FAIL}));

// An error object that counts its references, as a server's own error objects may be.
class CountedErrorInfo : public IErrorInfo {
 public:
  ULONG refs() const { return refs_; }
  // Clears the caller's pointer before the interface check, so a refused query leaves null behind.
  // A granted one adds a reference that the caller has to release.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IErrorInfo)) return E_NOINTERFACE;
    *object = static_cast<IErrorInfo*>(this);
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  // Does not delete at 0, since the object lives on the test's stack. A plain counter is enough
  // because onNewThread joins before the test's thread goes on, so the two never touch it at once.
  ULONG STDMETHODCALLTYPE Release() override { return --refs_; }
  HRESULT STDMETHODCALLTYPE GetGUID(GUID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetSource(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetDescription(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD*) override { return E_NOTIMPL; }

 private:
  ULONG refs_ = 1;  // the test's own
};

TEST(SetErrorInfo, AThreadEndingWithAnErrorObjectSetReleasesIt) {
  CountedErrorInfo info;
  ULONG whileSet = 0;
  onNewThread([&] {
    EXPECT_EQ(SetErrorInfo(0, &info), S_OK);
    whileSet = info.refs();
  });
  // The test's own reference plus the one held for the thread. The body does not clear the error
  // object, so the drop back to 1 comes from the thread's end.
  EXPECT_EQ(whileSet, 2u);
  EXPECT_EQ(info.refs(), 1u);
}

#if !defined(_WIN32)
// An error object's texts are copied; with no memory left the copy answers E_OUTOFMEMORY
// and keeps the text it had.
TEST(CreateErrorInfo, SettingATextWithNoMemoryIsOutOfMemory) {
  ICreateErrorInfo* info = nullptr;
  ASSERT_EQ(CreateErrorInfo(&info), S_OK);
  wchar_t before[] = L"the engine's first text";
  wchar_t after[] = L"a text that needs memory to be kept";
  using Setter = HRESULT (STDMETHODCALLTYPE ICreateErrorInfo::*)(LPOLESTR);
  const Setter setters[] = {&ICreateErrorInfo::SetSource, &ICreateErrorInfo::SetDescription,
                            &ICreateErrorInfo::SetHelpFile};
  for (Setter set : setters) {
    ASSERT_EQ((info->*set)(before), S_OK);
    // Allocations fail from the very first one, but only around this one setter. The result is
    // kept in hr and checked after the stop, since a GoogleTest failure report needs memory
    // itself.
    failAllocationsFrom(1);
    const HRESULT hr = (info->*set)(after);
    stopFailingAllocations();
    EXPECT_EQ(hr, E_OUTOFMEMORY);
  }
  IErrorInfo* read = nullptr;
  ASSERT_EQ(info->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&read)), S_OK);
  BSTR description = nullptr;
  ASSERT_EQ(read->GetDescription(&description), S_OK);
  // The failed copy must have neither emptied nor cut the first text. Of the three texts only the
  // description is read back.
  EXPECT_EQ(std::wstring(description), before);
  SysFreeString(description);
  read->Release();
  info->Release();
}
#endif

}  // namespace
}  // namespace kovax::test
