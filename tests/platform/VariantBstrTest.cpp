// VARIANT clearing and copying, and BSTR lengths, as the engine and the plug-in use them.
#include <gtest/gtest.h>

#include <cstring>

#include "common/KovaxCom.h"
#include "tests/support/CountedObjects.h"

namespace kovax::test {
namespace {

#if !defined(_WIN32)
// Natively the layer counts what is alive, so a clear that forgets to free shows.
struct LiveCounts {
  // A test takes one snapshot before and another after and compares the two, so arrays or strings
  // that were alive beforehand do not disturb the result.
  long arrays, bstrs;
  static LiveCounts now() {
    KovaxComCounters c = KovaxCom_Counters();
    return {c.liveSafeArrays, c.liveBstrs};
  }
};
#endif

const IID kElementIid = {0x0b64e2f7, 0x9c1d, 0x4e58, {0xa3, 0x7b, 0x52, 0xd0, 0x6f, 0x18, 0xc9, 0x2e}};

// Builds an array in which slot i holds items[i], adding one reference to each object. It returns
// null if the array could not be made, which callers have to check. The status of each put is
// dropped; a put that failed shows up in the callers' reference counts.
SAFEARRAY* dispatchVector(CountedObject* items, LONG n) {
  SAFEARRAYBOUND bound;
  bound.cElements = static_cast<ULONG>(n);
  bound.lLbound = 0;
  SAFEARRAY* a = SafeArrayCreateEx(VT_DISPATCH, 1, &bound, const_cast<IID*>(&kElementIid));
  for (LONG i = 0; a && i < n; ++i) SafeArrayPutElement(a, &i, static_cast<IDispatch*>(&items[i]));
  return a;
}

TEST(VariantClear, FreesADoubleArrayAndLeavesEmpty) {
#if !defined(_WIN32)
  LiveCounts before = LiveCounts::now();
#endif
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_ARRAY | VT_R8;
  // The VARIANT owns the array from here on, so VariantClear destroys it and the test makes no
  // SafeArrayDestroy call.
  V_ARRAY(&v) = SafeArrayCreateVector(VT_R8, 0, 8);
  ASSERT_NE(V_ARRAY(&v), nullptr);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(V_VT(&v), VT_EMPTY);
#if !defined(_WIN32)
  EXPECT_EQ(LiveCounts::now().arrays, before.arrays);
#endif
}

TEST(VariantClear, DestroysADispatchArrayReleasingItsElements) {
  CountedObject items[2];
  VARIANT v;
  VariantInit(&v);
  V_VT(&v) = VT_ARRAY | VT_DISPATCH;
  V_ARRAY(&v) = dispatchVector(items, 2);
  ASSERT_NE(V_ARRAY(&v), nullptr);
  EXPECT_EQ(items[1].refs(), 2u);
  EXPECT_EQ(VariantClear(&v), S_OK);
  EXPECT_EQ(V_VT(&v), VT_EMPTY);
  for (const auto& item : items) EXPECT_EQ(item.refs(), 1u);
}

TEST(VariantClear, FreesABstrAndReleasesAnInterface) {
#if !defined(_WIN32)
  LiveCounts before = LiveCounts::now();
#endif
  VARIANT text;
  VariantInit(&text);
  V_VT(&text) = VT_BSTR;
  V_BSTR(&text) = SysAllocString(L"methane");
  ASSERT_NE(V_BSTR(&text), nullptr);
  EXPECT_EQ(VariantClear(&text), S_OK);
  EXPECT_EQ(V_VT(&text), VT_EMPTY);
#if !defined(_WIN32)
  EXPECT_EQ(LiveCounts::now().bstrs, before.bstrs);
#endif

  CountedObject object;
  object.AddRef();  // the VARIANT's reference
  VARIANT held;
  VariantInit(&held);
  V_VT(&held) = VT_DISPATCH;
  // The macro stores the bare pointer and counts nothing, which is why the reference was added by
  // hand. VariantClear gives it back, taking the count from 2 to 1.
  V_DISPATCH(&held) = &object;
  EXPECT_EQ(VariantClear(&held), S_OK);
  EXPECT_EQ(V_VT(&held), VT_EMPTY);
  EXPECT_EQ(object.refs(), 1u);
}

TEST(VariantCopy, DeepCopiesADispatchArray) {
  CountedObject items[2];
  VARIANT source, copy;
  VariantInit(&source);
  // The destination has to be initialised too: VariantCopy clears it before writing, and would
  // otherwise act on whatever type the stack memory suggests.
  VariantInit(&copy);
  V_VT(&source) = VT_ARRAY | VT_DISPATCH;
  V_ARRAY(&source) = dispatchVector(items, 2);
  ASSERT_NE(V_ARRAY(&source), nullptr);

  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
  EXPECT_EQ(V_VT(&copy), VT_ARRAY | VT_DISPATCH);
  ASSERT_NE(V_ARRAY(&copy), nullptr);
  EXPECT_NE(V_ARRAY(&copy), V_ARRAY(&source));
  // Separate descriptors are not enough: if both shared one data block, clearing the copy would
  // release the source's elements.
  EXPECT_NE(V_ARRAY(&copy)->pvData, V_ARRAY(&source)->pvData);
  EXPECT_EQ(V_ARRAY(&copy)->fFeatures, FADF_HAVEIID | FADF_DISPATCH);
  GUID iid = {};
  ASSERT_EQ(SafeArrayGetIID(V_ARRAY(&copy), &iid), S_OK);
  EXPECT_TRUE(IsEqualGUID(iid, kElementIid));
  for (LONG i = 0; i < 2; ++i) {
    IDispatch* got = nullptr;
    ASSERT_EQ(SafeArrayGetElement(V_ARRAY(&copy), &i, &got), S_OK);
    // The copy is deep for the array only; its slots point to the same objects, each with one more
    // reference.
    EXPECT_EQ(got, static_cast<IDispatch*>(&items[i]));
    if (got) got->Release();
    EXPECT_EQ(items[i].refs(), 3u);  // the test, the source, the copy
  }

  EXPECT_EQ(VariantClear(&copy), S_OK);
  // Clearing the copy takes each count from 3 to 2, so the source still holds its elements.
  for (const auto& item : items) EXPECT_EQ(item.refs(), 2u);
  EXPECT_EQ(VariantClear(&source), S_OK);
  for (const auto& item : items) EXPECT_EQ(item.refs(), 1u);
}

TEST(VariantCopy, CopiesABstrIntoItsOwnString) {
  VARIANT source, copy;
  VariantInit(&source);
  VariantInit(&copy);
  V_VT(&source) = VT_BSTR;
  V_BSTR(&source) = SysAllocString(L"SRK");
  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
  ASSERT_EQ(V_VT(&copy), VT_BSTR);
  EXPECT_NE(V_BSTR(&copy), V_BSTR(&source));
  EXPECT_EQ(SysStringLen(V_BSTR(&copy)), 3u);
  // Four characters are compared, the three letters and the terminating zero, which SysStringLen
  // does not count.
  EXPECT_EQ(std::memcmp(V_BSTR(&copy), L"SRK", 4 * sizeof(OLECHAR)), 0);
  EXPECT_EQ(VariantClear(&copy), S_OK);
  EXPECT_EQ(VariantClear(&source), S_OK);
}

TEST(Bstr, LengthsCountCharactersAndBytes) {
  BSTR text = SysAllocString(L"ethane");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 6u);
  EXPECT_EQ(SysStringByteLen(text), 6u * sizeof(OLECHAR));
  // The terminator lies just past the counted characters, so index 6 of a six-character string may
  // be read.
  EXPECT_EQ(text[6], 0);
  SysFreeString(text);

  // A counted string may hold zeros; its length is the count, not the first zero.
  const OLECHAR withZero[] = {'a', 0, 'b'};
  BSTR counted = SysAllocStringLen(withZero, 3);
  ASSERT_NE(counted, nullptr);
  EXPECT_EQ(SysStringLen(counted), 3u);
  EXPECT_EQ(counted[2], 'b');
  EXPECT_EQ(counted[3], 0);
  SysFreeString(counted);

  // With no source the characters are left uninitialised, so only the length and the terminator
  // are checked.
  BSTR blank = SysAllocStringLen(nullptr, 4);
  ASSERT_NE(blank, nullptr);
  EXPECT_EQ(SysStringLen(blank), 4u);
  EXPECT_EQ(blank[4], 0);
  SysFreeString(blank);

  BSTR empty = SysAllocString(L"");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SysStringLen(empty), 0u);
  SysFreeString(empty);

  // A null BSTR is a valid string of length 0, and freeing it does nothing.
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  EXPECT_EQ(SysStringByteLen(nullptr), 0u);
  SysFreeString(nullptr);
}

TEST(Bstr, ByteLengthStringKeepsItsBytesUnconverted) {
  BSTR bytes = SysAllocStringByteLen("abc", 3);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(SysStringByteLen(bytes), 3u);
  // The division rounds down: 3 bytes make 1 character where OLECHAR has two bytes and 0 where it
  // has four.
  EXPECT_EQ(SysStringLen(bytes), 3u / sizeof(OLECHAR));
  EXPECT_EQ(std::memcmp(bytes, "abc", 3), 0);
  // Read as a byte, because the terminator follows byte 2 directly, and that is not a multiple of
  // the size of OLECHAR.
  EXPECT_EQ(reinterpret_cast<const char*>(bytes)[3], 0);
  SysFreeString(bytes);
}

}  // namespace
}  // namespace kovax::test
