// Owners of BSTRs, SAFEARRAYs, locked array data and VARIANTs free what they hold.
// Natively the layer's counters prove nothing is left alive; in both builds the element
// references of interface arrays show it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "common/ComOwners.h"
#include "tests/support/CountedObjects.h"

namespace kovax::test {
namespace {

// Differs from IID_IDispatch, so an array that dropped the IID it was given and fell back to a
// default would fail the comparison further down.
const IID kElementIid = {0x1c7e93b0, 0x44d2, 0x4a8f, {0xbe, 0x05, 0x7f, 0x31, 0xc2, 0x9a, 0x60, 0xd4}};

// Natively each test is bracketed by two readings of the layer's counters, so a leak fails the
// test that caused it even when the test's own checks pass. Owners are locals of the test body and
// are gone by the time TearDown reads the counters. On Windows the fixture is empty.
class ComOwners : public ::testing::Test {
 protected:
#if !defined(_WIN32)
  // The live counts are compared with this reading rather than with zero, so arrays or strings
  // that were alive before the test don't count against it.
  void SetUp() override { before_ = KovaxCom_Counters(); }
  void TearDown() override {
    KovaxComCounters after = KovaxCom_Counters();
    EXPECT_EQ(after.liveSafeArrays, before_.liveSafeArrays) << "SAFEARRAYs left alive";
    EXPECT_EQ(after.liveBstrs, before_.liveBstrs) << "BSTRs left alive";
    // Locks are held to zero, not to the earlier reading: no lock may outlive a test.
    EXPECT_EQ(after.lockedSafeArrays, 0) << "SAFEARRAYs left locked";
  }
  KovaxComCounters before_{};
#endif
};

TEST_F(ComOwners, BstrConvertsFromTheAnsiCodePageAndBack) {
  // The space ends the hex escape; a letter such as "e" directly after \xE9 would be read as
  // another hex digit. The text has 10 characters, with the accented one at index 3.
  const std::string narrow = "Caf\xE9 ester";
  Bstr b(narrow);
  ASSERT_NE(b.get(), nullptr);
  EXPECT_EQ(SysStringLen(b.get()), narrow.size());
  EXPECT_EQ(static_cast<unsigned>(b.get()[3]), 0xE9u);
  EXPECT_EQ(b.narrow(), narrow);

  // The braces matter: with parentheses this line would declare a function instead of an object.
  // An empty text must give an allocated BSTR of length 0, not a null one.
  Bstr empty{std::string()};
  ASSERT_NE(empty.get(), nullptr);
  EXPECT_EQ(SysStringLen(empty.get()), 0u);
  // A null BSTR counts as an empty string in COM, so converting it back gives "".
  EXPECT_EQ(Bstr::toNarrow(nullptr), "");
}

TEST_F(ComOwners, BstrMovesAndPutFreesTheOldString) {
  Bstr first(std::string("PR"));
  Bstr second(std::move(first));
  // Reading the moved-from owner is deliberate: it must be empty, or both destructors would free
  // the same string.
  EXPECT_EQ(first.get(), nullptr);
  EXPECT_EQ(second.narrow(), "PR");
  Bstr third;
  third = std::move(second);
  EXPECT_EQ(third.narrow(), "PR");
  // put() frees "PR" and hands out the address of the emptied slot, as an out parameter needs.
  // What is stored there belongs to the owner, so "SRK" needs no free of its own.
  BSTR* out = third.put();
  EXPECT_EQ(*out, nullptr);
  *out = SysAllocString(L"SRK");
  EXPECT_EQ(third.narrow(), "SRK");
  // release() gives the string up without freeing it. From here the test owns it and must free it,
  // or TearDown counts a live BSTR.
  BSTR released = third.release();
  EXPECT_EQ(third.get(), nullptr);
  SysFreeString(released);
}

TEST_F(ComOwners, SafeArrayVectorIsDestroyedWithItsOwner) {
  SafeArray numbers = SafeArray::vector(VT_R8, 3);
  ASSERT_NE(numbers.get(), nullptr);
  EXPECT_EQ(numbers.size(), 3u);
  // The element size of a VT_R8 array, one eight-byte double.
  EXPECT_EQ(numbers.get()->cbElements, 8u);
  SafeArray moved(std::move(numbers));
  EXPECT_EQ(numbers.get(), nullptr);
  // size() of an emptied owner answers 0 instead of reading through a null array.
  EXPECT_EQ(numbers.size(), 0u);
  EXPECT_EQ(moved.size(), 3u);
  SafeArray assigned = SafeArray::vector(VT_R8, 1);
  assigned = std::move(moved);  // the one-element array is destroyed here
  EXPECT_EQ(assigned.size(), 3u);
}

TEST_F(ComOwners, DispatchVectorCarriesTheIidAndReleasesItsElements) {
  // Declared outside the inner block, so the objects outlive the array and their counts can be
  // read after it is destroyed.
  CountedObject items[2];
  {
    SafeArray objects = SafeArray::dispatchVector(2, kElementIid);
    GUID iid = {};
    ASSERT_EQ(SafeArrayGetIID(objects.get(), &iid), S_OK);
    EXPECT_TRUE(IsEqualGUID(iid, kElementIid));
    // The address of i serves as the index list, which has one LONG per dimension. Storing an
    // interface pointer adds a reference: 1 becomes 2.
    for (LONG i = 0; i < 2; ++i)
      ASSERT_EQ(SafeArrayPutElement(objects.get(), &i, static_cast<IDispatch*>(&items[i])), S_OK);
    EXPECT_EQ(items[0].refs(), 2u);
  }
  // Destroying the array releases each stored element, which takes the count from 2 back to the
  // object's own 1.
  for (const auto& item : items) EXPECT_EQ(item.refs(), 1u);
}

TEST_F(ComOwners, HoldsTellsAnAnswerOfTheWrongElementTypeOrShape) {
  // A peer's answer read as doubles must be one-dimensional VT_R8: four-byte elements read
  // as doubles would run past the end of the data.
  EXPECT_TRUE(SafeArray::vector(VT_R8, 3).holds(VT_R8));
  // Three four-byte elements are 12 bytes, while three doubles would need 24.
  EXPECT_FALSE(SafeArray::vector(VT_R4, 3).holds(VT_R8));
  EXPECT_FALSE(SafeArray::vector(VT_I4, 3).holds(VT_R8));
  // An owner without an array answers false, so callers need no null check before asking.
  EXPECT_FALSE(SafeArray().holds(VT_R8));
  // Each bound is a count and a lower index, so this is 2 by 3 doubles. The element type is right,
  // and only the number of dimensions can make holds() refuse it.
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 0}};
  SafeArray matrix(SafeArrayCreate(VT_R8, 2, bounds));
  ASSERT_TRUE(matrix.get());
  EXPECT_FALSE(matrix.holds(VT_R8));
}

TEST_F(ComOwners, SafeArrayDataLocksForItsLifetime) {
  SafeArray numbers = SafeArray::vector(VT_R8, 3);
  {
    // The lock lasts as long as this object, and the inner block ends it before the lock count is
    // read again.
    SafeArrayData<double> data(numbers.get());
    EXPECT_EQ(numbers.get()->cLocks, 1u);
    for (int i = 0; i < 3; ++i) data[static_cast<std::size_t>(i)] = 0.5 * i;
    // The refusal leaves the array intact and still owned by numbers, which is why the elements
    // can be read back below.
    EXPECT_EQ(SafeArrayDestroy(numbers.get()), DISP_E_ARRAYISLOCKED);
  }
  EXPECT_EQ(numbers.get()->cLocks, 0u);
  LONG index = 2;
  double value = 0;
  ASSERT_EQ(SafeArrayGetElement(numbers.get(), &index, &value), S_OK);
  // Element 2 was written as 0.5 * 2 through the locked data, so the ordinary element call must
  // find 1.0 there.
  EXPECT_EQ(value, 1.0);
}

TEST_F(ComOwners, SafeArrayDataOfNoArrayIsAComError) {
  // Caught by hand rather than with EXPECT_THROW, because the HRESULT inside the error is checked
  // too.
  try {
    SafeArrayData<double> data(nullptr);
    FAIL() << "no COM error raised";
  } catch (const ComError& e) {
    EXPECT_EQ(e.hr(), E_INVALIDARG);
  }
}

TEST_F(ComOwners, VariantsHoldTheirValuesAndFreeThem) {
  Variant count = Variant::i4(-7);
  EXPECT_EQ(V_VT(count.get()), VT_I4);
  EXPECT_EQ(V_I4(count.get()), -7);
  Variant value = Variant::r8(2.5);
  EXPECT_EQ(V_VT(value.get()), VT_R8);
  EXPECT_EQ(V_R8(value.get()), 2.5);
  Variant text = Variant::bstr("PR");
  ASSERT_EQ(V_VT(text.get()), VT_BSTR);
  EXPECT_EQ(Bstr::toNarrow(V_BSTR(text.get())), "PR");
  // VT_ERROR with DISP_E_PARAMNOTFOUND is how Automation marks an optional argument that was left
  // out; VT_EMPTY would be a value that was passed.
  Variant missing = Variant::missing();
  EXPECT_EQ(V_VT(missing.get()), VT_ERROR);
  EXPECT_EQ(V_ERROR(missing.get()), DISP_E_PARAMNOTFOUND);

  Variant moved(std::move(text));
  // The source of a move must read VT_EMPTY, otherwise its destructor would free the string a
  // second time.
  EXPECT_EQ(V_VT(text.get()), VT_EMPTY);
  EXPECT_EQ(V_VT(moved.get()), VT_BSTR);
  moved = Variant::r8(1.0);  // the string is freed here
  EXPECT_EQ(V_VT(moved.get()), VT_R8);
  EXPECT_EQ(moved.clear(), S_OK);
  EXPECT_EQ(V_VT(moved.get()), VT_EMPTY);
}

TEST_F(ComOwners, VariantArrayOwnsTheArray) {
  CountedObject item;
  {
    SafeArray objects = SafeArray::dispatchVector(1, kElementIid);
    LONG index = 0;
    ASSERT_EQ(SafeArrayPutElement(objects.get(), &index, static_cast<IDispatch*>(&item)), S_OK);
    // The array changes hands without being copied. A copy would have added a reference to the
    // element, and the count below would be 3 instead of 2.
    Variant v = Variant::array(std::move(objects), VT_DISPATCH);
    EXPECT_EQ(objects.get(), nullptr);
    EXPECT_EQ(V_VT(v.get()), VT_ARRAY | VT_DISPATCH);
    EXPECT_EQ(item.refs(), 2u);
  }
  EXPECT_EQ(item.refs(), 1u);
}

}  // namespace
}  // namespace kovax::test
