// SAFEARRAY semantics the plug-in and the engine rely on: interface elements with an
// element IID hold their own references, locked arrays cannot be destroyed, bounds are
// checked. Written against the Windows API, so under Wine it checks the real oleaut32.
#include <gtest/gtest.h>

#include <ostream>

#include "common/KovaxCom.h"
#include "tests/support/CountedObjects.h"

namespace kovax::test {
namespace {

// An element interface of our own, as the engine's interfaces are.
const IID kElementIid = {0x5d0c41a2, 0x7b3e, 0x4f19, {0x8a, 0x61, 0x2c, 0x93, 0x0e, 0x47, 0xb5, 0xd8}};

// Makes a one-dimensional array of interface pointers, all null at first, which the caller has to
// destroy. Valid indices run from lowerBound to lowerBound + elements - 1. A null iid leaves the
// choice of element IID to SafeArrayCreateEx; the cast is there because that function takes a
// pointer to non-const.
SAFEARRAY* dispatchArray(ULONG elements, const IID* iid, LONG lowerBound = 0) {
  SAFEARRAYBOUND bound;
  bound.cElements = elements;
  bound.lLbound = lowerBound;
  return SafeArrayCreateEx(VT_DISPATCH, 1, &bound, const_cast<IID*>(iid));
}

// For interface elements SafeArrayPutElement takes the interface pointer itself, not the address
// of a variable holding it, unlike the doubles and LONGs further down, which are passed by
// address.
HRESULT put(SAFEARRAY* a, LONG index, IDispatch* item) { return SafeArrayPutElement(a, &index, item); }

TEST(SafeArrayOfDispatch, WithElementIidCarriesItAndInterfaceFeatures) {
  SAFEARRAY* a = dispatchArray(3, &kElementIid);
  ASSERT_NE(a, nullptr);
  // The comparison is exact rather than masked, so one feature flag too many fails as well.
  EXPECT_EQ(a->fFeatures, FADF_HAVEIID | FADF_DISPATCH);
  EXPECT_EQ(a->cbElements, sizeof(IDispatch*));
  EXPECT_EQ(SafeArrayGetDim(a), 1u);
  GUID iid = {};
  ASSERT_EQ(SafeArrayGetIID(a, &iid), S_OK);
  EXPECT_TRUE(IsEqualGUID(iid, kElementIid));
  VARTYPE vt = VT_EMPTY;
  ASSERT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
  EXPECT_EQ(vt, VT_DISPATCH);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArrayOfDispatch, WithoutElementIidDefaultsToIDispatch) {
  SAFEARRAYBOUND bound;
  bound.cElements = 2;
  bound.lLbound = 0;
  // Passing a null IID and using plain SafeArrayCreate are two routes to the same result, so both
  // arrays go through the same checks.
  SAFEARRAY* made[] = {dispatchArray(2, nullptr), SafeArrayCreate(VT_DISPATCH, 1, &bound)};
  for (SAFEARRAY* a : made) {
    ASSERT_NE(a, nullptr);
    GUID iid = {};
    ASSERT_EQ(SafeArrayGetIID(a, &iid), S_OK);
    EXPECT_TRUE(IsEqualGUID(iid, IID_IDispatch));
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  }
}

TEST(SafeArrayOfDouble, HasNoIidAndEightByteElements) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, 4);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->cbElements, 8u);
  // Only these two flags are looked at, because an array from SafeArrayCreateVector may carry
  // others, such as FADF_CREATEVECTOR.
  EXPECT_EQ(a->fFeatures & (FADF_HAVEIID | FADF_DISPATCH), 0);
  GUID iid = {};
  EXPECT_EQ(SafeArrayGetIID(a, &iid), E_INVALIDARG);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArrayOfDispatch, PutElementAddRefsNewAndReleasesOverwritten) {
  // Each object starts with one reference, the test's own, so refs() reads 1 plus the slots and
  // pointers that hold it. The objects live on the stack, so the array has to let go of them
  // before the case ends.
  CountedObject first, second;
  SAFEARRAY* a = dispatchArray(2, &kElementIid);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(put(a, 0, &first), S_OK);
  EXPECT_EQ(first.refs(), 2u);
  ASSERT_EQ(put(a, 0, &second), S_OK);
  EXPECT_EQ(first.refs(), 1u);
  EXPECT_EQ(second.refs(), 2u);
  // Putting null empties the slot and drops its reference.
  ASSERT_EQ(put(a, 0, nullptr), S_OK);
  EXPECT_EQ(second.refs(), 1u);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArrayOfDispatch, GetElementHandsOutItsOwnReference) {
  CountedObject item;
  SAFEARRAY* a = dispatchArray(1, &kElementIid);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(put(a, 0, &item), S_OK);
  LONG index = 0;
  IDispatch* got = nullptr;
  ASSERT_EQ(SafeArrayGetElement(a, &index, &got), S_OK);
  EXPECT_EQ(got, static_cast<IDispatch*>(&item));
  // Three references: the test's, the slot's and the one handed out in got, which the Release
  // below gives back.
  EXPECT_EQ(item.refs(), 3u);
  got->Release();
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  EXPECT_EQ(item.refs(), 1u);
}

TEST(SafeArrayOfDispatch, DestroyReleasesEveryElement) {
  CountedObject items[3];
  SAFEARRAY* a = dispatchArray(3, &kElementIid);
  ASSERT_NE(a, nullptr);
  for (LONG i = 0; i < 3; ++i) ASSERT_EQ(put(a, i, &items[i]), S_OK);
  // The same object twice holds two references.
  ASSERT_EQ(put(a, 2, &items[0]), S_OK);
  // items[0] now sits in slots 0 and 2, so 1 + 2 = 3. items[2] was pushed out of slot 2 and is
  // back to the test's reference alone.
  EXPECT_EQ(items[0].refs(), 3u);
  EXPECT_EQ(items[2].refs(), 1u);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  for (const auto& item : items) EXPECT_EQ(item.refs(), 1u);
}

TEST(SafeArrayLocks, DestroyingALockedArrayFailsAndKeepsTheElements) {
  CountedObject item;
  SAFEARRAY* a = dispatchArray(1, &kElementIid);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(put(a, 0, &item), S_OK);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  EXPECT_EQ(a->cLocks, 1u);
  EXPECT_EQ(data, a->pvData);

  // A refused destroy has to leave the descriptor, the data block and the references as they were;
  // the checks that follow read all three.
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(SafeArrayDestroyData(a), DISP_E_ARRAYISLOCKED);
  EXPECT_EQ(item.refs(), 2u);
  EXPECT_EQ(static_cast<IDispatch**>(data)[0], static_cast<IDispatch*>(&item));

  ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);
  EXPECT_EQ(a->cLocks, 0u);
  // The lock count is unsigned and already 0, so one more unaccess must be refused instead of
  // wrapping it round.
  EXPECT_EQ(SafeArrayUnaccessData(a), E_UNEXPECTED);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  EXPECT_EQ(item.refs(), 1u);
}

TEST(SafeArrayLocks, NestedAccessNeedsAsManyUnaccesses) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 0, 2);
  ASSERT_NE(a, nullptr);
  void* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
  ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);
  // Two accesses less one unaccess leave a lock count of 1, which is enough to refuse.
  EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
  ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

TEST(SafeArrayLocks, DestroyOfNoArraySucceedsDestroyDataRefusesIt) {
  EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
  EXPECT_EQ(SafeArrayDestroyData(nullptr), E_INVALIDARG);
}

// One index tried on arrays of three elements. valid is written out by hand and must agree with
// lowerBound <= index < lowerBound + 3.
struct IndexCase {
  LONG lowerBound;
  LONG index;
  bool valid;
};

// GoogleTest prints a parameter through this operator, so a failing case shows its numbers instead
// of raw bytes.
std::ostream& operator<<(std::ostream& out, const IndexCase& c) {
  return out << "lower bound " << c.lowerBound << ", index " << c.index;
}

class SafeArrayIndex : public ::testing::TestWithParam<IndexCase> {};

TEST_P(SafeArrayIndex, OutOfBoundsIsBadIndexAndTouchesNothing) {
  const IndexCase c = GetParam();
  CountedObject item;
  SAFEARRAY* a = dispatchArray(3, &kElementIid, c.lowerBound);
  ASSERT_NE(a, nullptr);
  LONG index = c.index;
  IDispatch* got = nullptr;
  if (c.valid) {
    EXPECT_EQ(SafeArrayPutElement(a, &index, &item), S_OK);
    EXPECT_EQ(SafeArrayGetElement(a, &index, &got), S_OK);
    // With the reference from the get returned, the count of 2 below is the test's and the slot's.
    if (got) got->Release();
    EXPECT_EQ(item.refs(), 2u);
  } else {
    EXPECT_EQ(SafeArrayPutElement(a, &index, &item), DISP_E_BADINDEX);
    EXPECT_EQ(SafeArrayGetElement(a, &index, &got), DISP_E_BADINDEX);
    // A refused get must leave the output as it was, and a refused put must not have taken a
    // reference.
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(item.refs(), 1u);
  }
  double value = 1.5;
  SAFEARRAY* numbers = SafeArrayCreateVector(VT_R8, c.lowerBound, 3);
  ASSERT_NE(numbers, nullptr);
  // The same index goes to an array of plain values, so the bounds check is seen to hold without
  // interface elements too.
  EXPECT_EQ(SafeArrayPutElement(numbers, &index, &value), c.valid ? S_OK : DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(numbers), S_OK);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  EXPECT_EQ(item.refs(), 1u);
}

// Each end is tried from both sides: from 0 the indices 0 and 2 are valid while -1 and 3 are not;
// from 1 the indices 1 and 3 are valid while 0 and 4 are not.
INSTANTIATE_TEST_SUITE_P(Bounds, SafeArrayIndex,
                         ::testing::Values(IndexCase{0, 0, true}, IndexCase{0, 2, true}, IndexCase{0, 3, false},
                                           IndexCase{0, -1, false}, IndexCase{1, 0, false}, IndexCase{1, 1, true},
                                           IndexCase{1, 3, true}, IndexCase{1, 4, false}));

// A vector of doubles made where arrays of its size were destroyed just before (one of
// interface elements with an element IID, one of doubles accessed and written all
// over) is a new array all the same: its own bounds and type, no IID, no lock, zeroed
// elements. Sizes across the size classes of the layer's kept blocks and past the largest.
TEST(SafeArrayOfDouble, AVectorMadeAfterOthersOfItsSizeIsNew) {
  for (const ULONG n : {0u, 1u, 2u, 3u, 4u, 11u, 12u, 13u, 100u, 119u, 120u, 121u, 126u, 127u, 128u, 300u}) {
    SAFEARRAY* objects = dispatchArray(n, &kElementIid);
    ASSERT_NE(objects, nullptr);
    // The lower bound 5 differs from the -3 used afterwards, so bounds left over from this array
    // would show.
    SAFEARRAY* numbers = SafeArrayCreateVector(VT_R8, 5, n);
    ASSERT_NE(numbers, nullptr);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(numbers, &data), S_OK);
    // None of these values is zero (-1.5, -2.5, -3.5 and so on), so an element that was not
    // cleared cannot pass the check for 0.0.
    for (ULONG k = 0; k < n; ++k) static_cast<double*>(data)[k] = -1.5 - k;
    ASSERT_EQ(SafeArrayUnaccessData(numbers), S_OK);
    // Both arrays are alive together until here, so they occupy separate blocks, and both are gone
    // before the next vector is made, which may then receive either one.
    ASSERT_EQ(SafeArrayDestroy(objects), S_OK);
    ASSERT_EQ(SafeArrayDestroy(numbers), S_OK);

    SAFEARRAY* a = SafeArrayCreateVector(VT_R8, -3, n);
    ASSERT_NE(a, nullptr) << n << " elements";
    EXPECT_EQ(SafeArrayGetDim(a), 1u);
    EXPECT_EQ(a->cbElements, 8u);
    EXPECT_EQ(a->cLocks, 0u);
    EXPECT_EQ(a->fFeatures & (FADF_HAVEIID | FADF_DISPATCH | FADF_UNKNOWN | FADF_BSTR | FADF_VARIANT), 0);
    VARTYPE vt = VT_EMPTY;
    EXPECT_EQ(SafeArrayGetVartype(a, &vt), S_OK);
    EXPECT_EQ(vt, VT_R8);
    GUID iid = {};
    EXPECT_EQ(SafeArrayGetIID(a, &iid), E_INVALIDARG);
    LONG lower = 0, upper = 0;
    EXPECT_EQ(SafeArrayGetLBound(a, 1, &lower), S_OK);
    EXPECT_EQ(SafeArrayGetUBound(a, 1, &upper), S_OK);
    EXPECT_EQ(lower, -3);
    // For n = 4 the upper bound is 0. For n = 0 it is -4, one below the lower bound, which is how
    // an empty dimension reads. The cast keeps the sum signed.
    EXPECT_EQ(upper, -3 + static_cast<LONG>(n) - 1);
    ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
    for (ULONG k = 0; k < n; ++k) EXPECT_EQ(static_cast<double*>(data)[k], 0.0) << n << " elements, element " << k;
    ASSERT_EQ(SafeArrayUnaccessData(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);
  }
}

TEST(SafeArrayBounds, LowerAndUpperBoundOfAVector) {
  SAFEARRAY* a = SafeArrayCreateVector(VT_R8, 1, 5);
  ASSERT_NE(a, nullptr);
  LONG lower = 0, upper = 0;
  ASSERT_EQ(SafeArrayGetLBound(a, 1, &lower), S_OK);
  ASSERT_EQ(SafeArrayGetUBound(a, 1, &upper), S_OK);
  EXPECT_EQ(lower, 1);
  EXPECT_EQ(upper, 5);
  // Dimensions count from 1, so a vector has no dimension 2.
  EXPECT_EQ(SafeArrayGetUBound(a, 2, &upper), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

// A 2 x 3 array (first dimension from 0, second from 10): indices[0] goes with the first
// bound given to SafeArrayCreate and varies fastest in memory; dimension 1 of the bound
// queries is the first bound given; the descriptor keeps the bounds in reverse.
TEST(SafeArrayBounds, TwoDimensionalElementsLieFirstIndexFastest) {
  // Each pair is the element count, then the lower bound: {3, 10} covers the indices 10 to 12.
  SAFEARRAYBOUND bounds[2] = {{2, 0}, {3, 10}};
  SAFEARRAY* a = SafeArrayCreate(VT_I4, 2, bounds);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->rgsabound[0].cElements, 3u);
  EXPECT_EQ(a->rgsabound[0].lLbound, 10);
  EXPECT_EQ(a->rgsabound[1].cElements, 2u);
  for (LONG j = 10; j < 13; ++j)
    for (LONG i = 0; i < 2; ++i) {
      LONG indices[2] = {i, j};
      // The value spells out its indices: 110 can only come from i = 1, j = 10.
      LONG value = 100 * i + j;
      ASSERT_EQ(SafeArrayPutElement(a, indices, &value), S_OK) << "indices " << i << ", " << j;
    }
  const LONG* data = static_cast<const LONG*>(a->pvData);
  // Element (i, j) lies at position i + 2 * (j - 10). For i = 1, j = 11 that is 3, where 111
  // stands.
  const LONG expected[6] = {10, 110, 11, 111, 12, 112};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(data[k], expected[k]) << "element " << k << " in memory";
  LONG upper = 0;
  ASSERT_EQ(SafeArrayGetUBound(a, 1, &upper), S_OK);
  EXPECT_EQ(upper, 1);
  ASSERT_EQ(SafeArrayGetUBound(a, 2, &upper), S_OK);
  EXPECT_EQ(upper, 12);
  // Only the first index is out of range (0 and 1 are valid); 10 is valid for the second. One bad
  // index is enough for the refusal.
  LONG outside[2] = {2, 10};
  LONG value = 0;
  EXPECT_EQ(SafeArrayGetElement(a, outside, &value), DISP_E_BADINDEX);
  EXPECT_EQ(SafeArrayDestroy(a), S_OK);
}

}  // namespace
}  // namespace kovax::test
