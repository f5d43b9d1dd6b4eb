// The reference holder: one reference per holder, the old object released on assignment,
// the holder emptied before the release on reset; and calls through a holder.
#include <gtest/gtest.h>

#include <utility>

#include "common/ComCall.h"
#include "common/ComPtr.h"
#include "tests/support/CountedObjects.h"

namespace kovax::test {
namespace {

using Holder = ComPtr<IDispatch>;

// Pointers to compare with a holder's go through this cast, so both sides are addresses of the
// same interface within the object.
IDispatch* asDispatch(CountedObject& o) { return static_cast<IDispatch*>(&o); }

// Records what a holder holds at the moment an object is released.
struct ReleaseWatch {
  const Holder* holder = nullptr;
  bool released = false;
  IDispatch* heldDuringRelease = nullptr;

  // The hook keeps the address of this watch and of the holder, so both must stay where they are
  // for as long as the object can still be released with the hook set.
  void watch(CountedObject& object, const Holder& h) {
    holder = &h;
    object.onReleaseContext = this;
    // The lambda captures nothing and gets its watch back through the context pointer. It reads
    // the holder during the release, which shows the order of steps inside the holder; the counts
    // afterwards could not.
    object.onRelease = [](CountedObject*, void* context) {
      auto* self = static_cast<ReleaseWatch*>(context);
      self->released = true;
      self->heldDuringRelease = self->holder->get();
    };
  }
};

TEST(ComPtr, AttachTakesOverShareAddsAndDestructionReleases) {
  CountedObject object;
  {
    // attach() takes over a reference that already exists, so one is added here first: 1 becomes 2
    // and attach leaves it there. share() adds its own, giving 3, and the two destructors bring it
    // back to 1.
    object.AddRef();
    Holder attached = Holder::attach(asDispatch(object));
    EXPECT_EQ(object.refs(), 2u);
    Holder shared = Holder::share(asDispatch(object));
    EXPECT_EQ(object.refs(), 3u);
  }
  EXPECT_EQ(object.refs(), 1u);
}

TEST(ComPtr, ResetEmptiesTheHolderBeforeReleasing) {
  CountedObject object;
  Holder holder = Holder::share(asDispatch(object));
  ReleaseWatch watch;
  watch.watch(object, holder);
  holder.reset();
  EXPECT_TRUE(watch.released);
  // A release can run code that comes back to the holder. That code must find it empty, not
  // pointing at an object that is going away.
  EXPECT_EQ(watch.heldDuringRelease, nullptr);
  EXPECT_FALSE(holder);
  EXPECT_EQ(object.refs(), 1u);
}

TEST(ComPtr, AssignmentReleasesTheOldObjectWithTheNewInPlace) {
  CountedObject oldObject, newObject;
  Holder holder = Holder::share(asDispatch(oldObject));
  ReleaseWatch watch;
  watch.watch(oldObject, holder);

  Holder source = Holder::share(asDispatch(newObject));
  holder = source;  // copy: both hold a reference
  EXPECT_TRUE(watch.released);
  // The new pointer is in place before the old object is released, so code run by that release
  // sees the new object.
  EXPECT_EQ(watch.heldDuringRelease, asDispatch(newObject));
  EXPECT_EQ(oldObject.refs(), 1u);
  // One reference is the object's own, one is held by source and one by holder.
  EXPECT_EQ(newObject.refs(), 3u);

  // Assigning clears the results but keeps the watch at the same address, so the hook set earlier
  // on oldObject remains valid.
  watch = ReleaseWatch{};
  watch.watch(newObject, holder);
  holder = Holder::share(asDispatch(oldObject));  // move from a temporary
  EXPECT_TRUE(watch.released);
  EXPECT_EQ(watch.heldDuringRelease, asDispatch(oldObject));
  // holder has let go, leaving the object's own reference and the one in source.
  EXPECT_EQ(newObject.refs(), 2u);
  EXPECT_EQ(oldObject.refs(), 2u);
  // holder was declared before watch and is destroyed after it. Its last release would call a hook
  // whose context no longer exists, so the hooks are taken off first.
  newObject.onRelease = nullptr;
  oldObject.onRelease = nullptr;
}

TEST(ComPtr, SelfAssignmentKeepsTheReference) {
  CountedObject object;
  Holder holder = Holder::share(asDispatch(object));
  // The alias makes source and target the same holder. An assignment that released its old object
  // or emptied its source without care would lose the reference here, for the copy as well as the
  // move.
  Holder& same = holder;
  holder = same;
  EXPECT_EQ(holder.get(), asDispatch(object));
  holder = std::move(same);
  EXPECT_EQ(holder.get(), asDispatch(object));
  EXPECT_EQ(object.refs(), 2u);
}

TEST(ComPtr, MovesTransferTheReference) {
  CountedObject object;
  Holder first = Holder::share(asDispatch(object));
  Holder second(std::move(first));
  EXPECT_FALSE(first);
  EXPECT_EQ(second.get(), asDispatch(object));
  // Still 2, the object's own and one holder's: a move neither adds nor releases a reference.
  EXPECT_EQ(object.refs(), 2u);
  Holder third;
  third = std::move(second);
  EXPECT_FALSE(second);
  EXPECT_EQ(object.refs(), 2u);
  // detach() empties the holder without releasing, so the reference now belongs to the raw pointer
  // and has to be released by hand.
  IDispatch* detached = third.detach();
  EXPECT_FALSE(third);
  EXPECT_EQ(object.refs(), 2u);
  detached->Release();
}

TEST(ComPtr, PutReleasesWhatWasHeldForAnOutValue) {
  CountedObject held, fresh;
  Holder holder = Holder::share(asDispatch(held));
  IDispatch** out = holder.put();
  // The old object is released as soon as put() is called, not when the new pointer is stored; a
  // callee that overwrites the slot would otherwise lose that reference.
  EXPECT_EQ(held.refs(), 1u);
  EXPECT_EQ(*out, nullptr);
  // Plays the part of a callee, which hands out a pointer together with a reference. The holder
  // takes that reference over without adding one.
  fresh.AddRef();
  *out = asDispatch(fresh);
  EXPECT_EQ(holder.get(), asDispatch(fresh));
  holder = nullptr;
  EXPECT_EQ(fresh.refs(), 1u);
}

// Fails in a single method, so the error can be traced to that call; the plain CountedObject
// succeeds in the same method.
class FailingObject : public CountedObject {
 public:
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT*) override { return DISP_E_EXCEPTION; }
};

TEST(ComCall, EmptyHolderIsPointerErrorWithTheInterfaceIid) {
  Holder empty;
  try {
    // The call must not go through the null pointer. The error has no object to name, but the IID
    // is known from the holder's type.
    comCall(empty, &IDispatch::GetTypeInfoCount, nullptr);
    FAIL() << "no COM error raised";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_POINTER);
    EXPECT_EQ(e.object(), nullptr);
    EXPECT_TRUE(IsEqualIID(e.iid(), IID_IDispatch));
  }
}

TEST(ComCall, FailingHresultCarriesTheObjectAndIid) {
  FailingObject object;
  Holder holder = Holder::share(asDispatch(object));
  UINT count = 0;
  try {
    comCall(holder, &IDispatch::GetTypeInfoCount, &count);
    FAIL() << "no COM error raised";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), DISP_E_EXCEPTION);
    // The error keeps the object as IUnknown, so the expected pointer is converted the same way
    // before comparing.
    EXPECT_EQ(e.object(), static_cast<IUnknown*>(asDispatch(object)));
    EXPECT_TRUE(IsEqualIID(e.iid(), IID_IDispatch));
  }
  CountedObject fine;
  Holder good = Holder::share(asDispatch(fine));
  EXPECT_NO_THROW(comCall(good, &IDispatch::GetTypeInfoCount, &count));
}

TEST(ComCall, QueryInterfaceGivesAHeldReferenceOrAComError) {
  CountedObject object;
  Holder holder = Holder::share(asDispatch(object));
  {
    ComPtr<IUnknown> unknown = queryInterface<IUnknown>(holder);
    // The object's own reference, holder's, and the one that came with the queried interface.
    EXPECT_EQ(object.refs(), 3u);
  }
  EXPECT_EQ(object.refs(), 2u);
  ComPtr<IUnknown> plain = ComPtr<IUnknown>::share(static_cast<IUnknown*>(asDispatch(object)));
  EXPECT_EQ(queryInterface<IDispatch>(plain).get(), asDispatch(object));
  // An empty source raises an error rather than giving an empty result, so callers can use what
  // they get without testing it.
  EXPECT_THROW(queryInterface<IDispatch>(ComPtr<IUnknown>()), ComError);
}

}  // namespace
}  // namespace kovax::test
