// SAFEARRAY: descriptor with the element type and, for interface elements, the element
// interface's IID stored in front of it; element references are counted, locked arrays
// cannot be destroyed.
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/ArrayBlockCache.h"
#include "platform/ComPlatform.h"
#include "platform/PlatformCounters.h"

namespace {

struct Header {
  GUID iid;
  VARTYPE vt;
  kovax::platform::ArrayBlockClass blockClass;  // the kept size class of the whole block (0: not kept)
  void* inlineData;                             // where the elements start in the block
};
constexpr std::size_t kHeader = (sizeof(Header) + 15) & ~std::size_t(15);

Header* headerOf(SAFEARRAY* a) { return reinterpret_cast<Header*>(reinterpret_cast<char*>(a) - kHeader); }

// The descriptor with its bounds, rounded up so that the elements that follow it in the
// same block are aligned for any element type.
constexpr std::size_t descriptorBytes(UINT dims) {
  return (sizeof(SAFEARRAY) + (dims - 1) * sizeof(SAFEARRAYBOUND) + 15) & ~std::size_t(15);
}

// An array is made in one block (header, descriptor, elements); its data is freed with
// the block, unless something else was put in its place. The header keeps where they
// start, so that a destruction compares one pointer rather than working the place out.
void* inlineData(SAFEARRAY* a) { return headerOf(a)->inlineData; }

// A zeroed block of `bytes` for a new array, a kept one where there is, with its size in
// the header; null when there is no memory. Not calloc (nor malloc and memset, which the
// compiler turns into calloc): calloc skips the allocator's per-thread cache of small blocks.
char* newArrayBlock(std::size_t bytes) {
  kovax::platform::ArrayBlockClass blockClass = 0;
  auto* block = static_cast<char*>(kovax::platform::takeArrayBlock(bytes, blockClass));
  if (!block) return nullptr;
  std::memset(block, 0, bytes);
  reinterpret_cast<Header*>(block)->blockClass = blockClass;
  return block;
}

void countCreated() { ++kovax::platform::counters().createdSafeArrays; }

using kovax::platform::kArrayBlockClassBytes;

// Sixteen zero bytes at `where`, in one store where the machine has one.
inline void zero16(char* where) {
#if defined(__SSE2__)
  _mm_storeu_si128(reinterpret_cast<__m128i*>(where), _mm_setzero_si128());
#else
  std::memset(where, 0, 16);
#endif
}

ULONG elementSize(VARTYPE vt) {
  switch (vt) {
    case VT_I1:
    case VT_UI1: return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: return 2;
    case VT_I4:
    case VT_UI4:
    case VT_R4:
    case VT_ERROR:
    case VT_INT:
    case VT_UINT: return 4;
    case VT_R8:
    case VT_I8: return 8;
    case VT_BSTR: return sizeof(BSTR);
    case VT_DISPATCH:
    case VT_UNKNOWN: return sizeof(void*);
    case VT_VARIANT: return sizeof(VARIANT);
    default: return 0;
  }
}

ULONG elementCount(const SAFEARRAY* a) {
  ULONG n = 1;
  for (USHORT d = 0; d < a->cDims; ++d) n *= a->rgsabound[d].cElements;
  return n;
}

// Elements that hold something to release when the array goes.
constexpr USHORT kOwningElements = FADF_DISPATCH | FADF_UNKNOWN | FADF_BSTR | FADF_VARIANT;

bool isInterface(const SAFEARRAY* a) { return (a->fFeatures & (FADF_DISPATCH | FADF_UNKNOWN)) != 0; }

// Releases what the elements own and zeroes them.
void clearElements(SAFEARRAY* a) {
  if (!a->pvData) return;
  ULONG n = elementCount(a);
  if (isInterface(a)) {
    auto** items = static_cast<IUnknown**>(a->pvData);
    for (ULONG i = 0; i < n; ++i)
      if (items[i]) {
        IUnknown* item = items[i];
        items[i] = nullptr;
        item->Release();
      }
  } else if (a->fFeatures & FADF_BSTR) {
    auto* items = static_cast<BSTR*>(a->pvData);
    for (ULONG i = 0; i < n; ++i) {
      SysFreeString(items[i]);
      items[i] = nullptr;
    }
  } else if (a->fFeatures & FADF_VARIANT) {
    auto* items = static_cast<VARIANT*>(a->pvData);
    for (ULONG i = 0; i < n; ++i) VariantClear(&items[i]);
  }
}

// Offset of an element: indices[d] goes with the d-th bound given at creation (stored at
// rgsabound[cDims - 1 - d]), and indices[0] varies fastest in memory, as on Windows.
HRESULT elementAddress(SAFEARRAY* a, LONG* indices, void** where) {
  if (!a || !indices) return E_INVALIDARG;
  ULONG offset = 0, stride = 1;
  for (USHORT d = 0; d < a->cDims; ++d) {
    const SAFEARRAYBOUND& b = a->rgsabound[a->cDims - 1 - d];
    LONG i = indices[d] - b.lLbound;
    if (i < 0 || static_cast<ULONG>(i) >= b.cElements) return DISP_E_BADINDEX;
    offset += static_cast<ULONG>(i) * stride;
    stride *= b.cElements;
  }
  *where = static_cast<char*>(a->pvData) + static_cast<std::size_t>(offset) * a->cbElements;
  return S_OK;
}

}  // namespace

KOVAX_COM_API SAFEARRAY* WINAPI SafeArrayCreateEx(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds, PVOID extra) {
  const ULONG size = elementSize(vt);
  if (dims == 0 || !bounds || size == 0) return nullptr;
  const std::size_t descriptor = descriptorBytes(dims);
  // No more elements than a ULONG counts (as elementCount does), nor than one block holds;
  // checked by overflowing multiplications rather than divisions, which cost more on the
  // path of every property request.
  std::size_t elements = 1;
  for (UINT d = 0; d < dims; ++d) {
    if (__builtin_mul_overflow(elements, std::size_t{bounds[d].cElements}, &elements) ||
        elements > std::numeric_limits<ULONG>::max()) {
      return nullptr;
    }
  }
  std::size_t dataBytes = 0, bytes = 0;
  if (__builtin_mul_overflow(elements, std::size_t{size}, &dataBytes) ||
      __builtin_add_overflow(dataBytes, kHeader + descriptor, &bytes)) {
    return nullptr;
  }
  // One block for the descriptor and the elements: arrays are made and destroyed on every
  // property request.
  char* block = newArrayBlock(bytes);
  if (!block) return nullptr;
  auto* a = reinterpret_cast<SAFEARRAY*>(block + kHeader);
  Header* h = headerOf(a);
  h->vt = vt;
  a->cDims = static_cast<USHORT>(dims);
  a->cbElements = size;
  for (UINT d = 0; d < dims; ++d) a->rgsabound[dims - 1 - d] = bounds[d];
  if (vt == VT_DISPATCH || vt == VT_UNKNOWN) {
    a->fFeatures = static_cast<USHORT>(FADF_HAVEIID | (vt == VT_DISPATCH ? FADF_DISPATCH : FADF_UNKNOWN));
    h->iid = extra ? *static_cast<const GUID*>(extra) : (vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown);
  } else {
    a->fFeatures = FADF_HAVEVARTYPE;
    if (vt == VT_BSTR) a->fFeatures |= FADF_BSTR;
    if (vt == VT_VARIANT) a->fFeatures |= FADF_VARIANT;
  }
  a->pvData = h->inlineData = block + kHeader + descriptor;
  countCreated();
  return a;
}

KOVAX_COM_API SAFEARRAY* WINAPI SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
  return SafeArrayCreateEx(vt, dims, bounds, nullptr);
}

namespace {

constexpr std::size_t kVectorDescriptor = descriptorBytes(1);

// The header and descriptor of a vector of doubles in `block`, written whole, its elements
// left as they are: only they need zeroing, rather than the whole block zeroed first and
// most of it written again.
SAFEARRAY* describeDoubleVector(char* block, kovax::platform::ArrayBlockClass blockClass, LONG lowerBound,
                                ULONG elements) {
  // The header's IID is read only for arrays of interfaces (FADF_HAVEIID): it is not written.
  auto* h = reinterpret_cast<Header*>(block);
  h->vt = VT_R8;
  h->blockClass = blockClass;
  auto* a = reinterpret_cast<SAFEARRAY*>(block + kHeader);
  *a = SAFEARRAY{};
  a->cDims = 1;
  a->fFeatures = FADF_HAVEVARTYPE;
  a->cbElements = sizeof(double);
  a->rgsabound[0] = SAFEARRAYBOUND{elements, lowerBound};
  a->pvData = h->inlineData = block + kHeader + kVectorDescriptor;
  countCreated();
  return a;
}

// A vector of doubles in a block from the heap, or in a new one of a kept class; null when
// there is no memory.
__attribute__((noinline)) SAFEARRAY* newDoubleVector(LONG lowerBound, ULONG elements) {
  const std::size_t dataBytes = std::size_t{elements} * sizeof(double);
  kovax::platform::ArrayBlockClass blockClass = 0;
  auto* block = static_cast<char*>(
      kovax::platform::takeArrayBlock(kHeader + kVectorDescriptor + dataBytes, blockClass));
  if (!block) return nullptr;
  SAFEARRAY* a = describeDoubleVector(block, blockClass, lowerBound, elements);
  std::memset(a->pvData, 0, dataBytes);
  return a;
}

// Any other vector, made by the general creation.
__attribute__((noinline)) SAFEARRAY* newVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  SAFEARRAYBOUND bound{elements, lowerBound};
  return SafeArrayCreateEx(vt, 1, &bound, nullptr);
}

}  // namespace

KOVAX_COM_API SAFEARRAY* WINAPI SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
  // A vector of doubles, the array of every property request and flash, is made here
  // without the general creation's loops over dimensions and element kinds, and, in a kept
  // block, without a call: every other way goes on to a function of its own, so that this
  // one keeps no register of its caller's.
  if (vt != VT_R8) return newVector(vt, lowerBound, elements);
  static_assert(sizeof(std::size_t) > sizeof(ULONG), "a ULONG count of doubles always fits a block size");
  const std::size_t dataBytes = std::size_t{elements} * sizeof(double);
  kovax::platform::ArrayBlockClass blockClass = 0;
  auto* block = static_cast<char*>(
      kovax::platform::takeKeptArrayBlock(kHeader + kVectorDescriptor + dataBytes, blockClass));
  if (!block) return newDoubleVector(lowerBound, elements);
  SAFEARRAY* a = describeDoubleVector(block, blockClass, lowerBound, elements);
  // A kept block is a whole number of its class's 64 bytes, and the elements start at a
  // multiple of 64 in it: they are zeroed 64 bytes a turn up to the next multiple of 64,
  // still inside the block.
  static_assert((kHeader + kVectorDescriptor) % kArrayBlockClassBytes == 0 && kArrayBlockClassBytes == 64,
                "whole turns fit in the block");
  char* const data = block + kHeader + kVectorDescriptor;
  for (std::size_t k = 0; k < dataBytes; k += 64) {
    zero16(data + k);
    zero16(data + k + 16);
    zero16(data + k + 32);
    zero16(data + k + 48);
  }
  return a;
}

// Unlike SafeArrayDestroy, no array is an invalid argument here, as on Windows.
KOVAX_COM_API HRESULT WINAPI SafeArrayDestroyData(SAFEARRAY* a) {
  if (!a) return E_INVALIDARG;
  if (a->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  clearElements(a);
  if (a->pvData != inlineData(a)) std::free(a->pvData);
  a->pvData = nullptr;
  return S_OK;
}

namespace {

// The array's block kept or freed, and the array counted gone. Inline in the common path of
// SafeArrayDestroy, which then ends without a jump to it.
inline __attribute__((always_inline)) HRESULT releaseArrayBlock(SAFEARRAY* a) {
  ++kovax::platform::counters().destroyedSafeArrays;
  Header* h = headerOf(a);
  kovax::platform::keepArrayBlock(h, h->blockClass);
  return S_OK;
}

// Out of the common path: the elements release what they own, or data of its own is freed.
__attribute__((noinline)) HRESULT destroyDataAndBlock(SAFEARRAY* a) {
  SafeArrayDestroyData(a);
  return releaseArrayBlock(a);
}

}  // namespace

KOVAX_COM_API HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* a) {
  if (!a) return S_OK;
  if (a->cLocks > 0) return DISP_E_ARRAYISLOCKED;
  // Elements of plain numbers own nothing, and data in the array's own block goes with it:
  // the arrays of every property request are destroyed without a call more.
  if ((a->fFeatures & kOwningElements) != 0 || a->pvData != inlineData(a)) return destroyDataAndBlock(a);
  return releaseArrayBlock(a);
}

KOVAX_COM_API HRESULT WINAPI SafeArrayLock(SAFEARRAY* a) {
  if (!a) return E_INVALIDARG;
  if (a->cLocks++ == 0) ++kovax::platform::counters().lockedSafeArrays;
  return S_OK;
}

KOVAX_COM_API HRESULT WINAPI SafeArrayUnlock(SAFEARRAY* a) {
  if (!a) return E_INVALIDARG;
  if (a->cLocks == 0) return E_UNEXPECTED;
  if (--a->cLocks == 0) --kovax::platform::counters().lockedSafeArrays;
  return S_OK;
}

KOVAX_COM_API HRESULT WINAPI SafeArrayAccessData(SAFEARRAY* a, void** data) {
  if (!a || !data) return E_INVALIDARG;
  HRESULT hr = SafeArrayLock(a);
  *data = SUCCEEDED(hr) ? a->pvData : nullptr;
  return hr;
}

KOVAX_COM_API HRESULT WINAPI SafeArrayUnaccessData(SAFEARRAY* a) { return SafeArrayUnlock(a); }

KOVAX_COM_API HRESULT WINAPI SafeArrayPutElement(SAFEARRAY* a, LONG* indices, void* value) {
  void* where = nullptr;
  HRESULT hr = elementAddress(a, indices, &where);
  if (FAILED(hr)) return hr;
  if (isInterface(a)) {
    // The value is the interface pointer itself; the array keeps its own reference.
    auto* item = static_cast<IUnknown*>(value);
    if (item) item->AddRef();
    IUnknown* old = *static_cast<IUnknown**>(where);
    *static_cast<IUnknown**>(where) = item;
    if (old) old->Release();
  } else if (a->fFeatures & FADF_BSTR) {
    BSTR copy = nullptr;
    if (value) {
      copy = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(value), SysStringByteLen(static_cast<BSTR>(value)));
      if (!copy) return E_OUTOFMEMORY;
    }
    SysFreeString(*static_cast<BSTR*>(where));
    *static_cast<BSTR*>(where) = copy;
  } else if (a->fFeatures & FADF_VARIANT) {
    return VariantCopy(static_cast<VARIANT*>(where), static_cast<VARIANT*>(value));
  } else {
    if (!value) return E_INVALIDARG;
    std::memcpy(where, value, a->cbElements);
  }
  return S_OK;
}

KOVAX_COM_API HRESULT WINAPI SafeArrayGetElement(SAFEARRAY* a, LONG* indices, void* value) {
  void* where = nullptr;
  if (!value) return E_INVALIDARG;
  HRESULT hr = elementAddress(a, indices, &where);
  if (FAILED(hr)) return hr;
  if (isInterface(a)) {
    IUnknown* item = *static_cast<IUnknown**>(where);
    if (item) item->AddRef();
    *static_cast<IUnknown**>(value) = item;
  } else if (a->fFeatures & FADF_BSTR) {
    BSTR item = *static_cast<BSTR*>(where);
    BSTR copy = item ? SysAllocStringByteLen(reinterpret_cast<LPCSTR>(item), SysStringByteLen(item)) : nullptr;
    if (item && !copy) return E_OUTOFMEMORY;
    *static_cast<BSTR*>(value) = copy;
  } else if (a->fFeatures & FADF_VARIANT) {
    VariantInit(static_cast<VARIANT*>(value));
    return VariantCopy(static_cast<VARIANT*>(value), static_cast<VARIANT*>(where));
  } else {
    std::memcpy(value, where, a->cbElements);
  }
  return S_OK;
}

KOVAX_COM_API HRESULT WINAPI SafeArrayGetLBound(SAFEARRAY* a, UINT dim, LONG* bound) {
  if (!a || !bound) return E_INVALIDARG;
  if (dim < 1 || dim > a->cDims) return DISP_E_BADINDEX;
  *bound = a->rgsabound[a->cDims - dim].lLbound;
  return S_OK;
}

KOVAX_COM_API HRESULT WINAPI SafeArrayGetUBound(SAFEARRAY* a, UINT dim, LONG* bound) {
  if (!a || !bound) return E_INVALIDARG;
  if (dim < 1 || dim > a->cDims) return DISP_E_BADINDEX;
  const SAFEARRAYBOUND& b = a->rgsabound[a->cDims - dim];
  *bound = b.lLbound + static_cast<LONG>(b.cElements) - 1;
  return S_OK;
}

KOVAX_COM_API UINT WINAPI SafeArrayGetDim(SAFEARRAY* a) { return a ? a->cDims : 0; }

KOVAX_COM_API UINT WINAPI SafeArrayGetElemsize(SAFEARRAY* a) { return a ? a->cbElements : 0; }

KOVAX_COM_API HRESULT WINAPI SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* vt) {
  if (!a || !vt) return E_INVALIDARG;
  *vt = headerOf(a)->vt;
  return S_OK;
}

KOVAX_COM_API HRESULT WINAPI SafeArrayGetIID(SAFEARRAY* a, GUID* iid) {
  if (!a || !iid) return E_INVALIDARG;
  if (!(a->fFeatures & FADF_HAVEIID)) return E_INVALIDARG;
  *iid = headerOf(a)->iid;
  return S_OK;
}

KOVAX_COM_API HRESULT WINAPI SafeArrayCopy(SAFEARRAY* a, SAFEARRAY** copy) {
  if (!copy) return E_INVALIDARG;
  *copy = nullptr;
  if (!a) return S_OK;
  SAFEARRAYBOUND bounds[64];
  if (a->cDims > 64) return E_INVALIDARG;
  for (USHORT d = 0; d < a->cDims; ++d) bounds[d] = a->rgsabound[a->cDims - 1 - d];
  Header* h = headerOf(a);
  SAFEARRAY* out = SafeArrayCreateEx(h->vt, a->cDims, bounds, isInterface(a) ? &h->iid : nullptr);
  if (!out) return E_OUTOFMEMORY;
  ULONG n = elementCount(a);
  if (isInterface(a)) {
    auto** from = static_cast<IUnknown**>(a->pvData);
    auto** to = static_cast<IUnknown**>(out->pvData);
    for (ULONG i = 0; i < n; ++i) {
      to[i] = from[i];
      if (to[i]) to[i]->AddRef();
    }
  } else if (a->fFeatures & FADF_BSTR) {
    auto* from = static_cast<BSTR*>(a->pvData);
    auto* to = static_cast<BSTR*>(out->pvData);
    for (ULONG i = 0; i < n; ++i) {
      if (!from[i]) continue;
      to[i] = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(from[i]), SysStringByteLen(from[i]));
      if (!to[i]) {
        // No partial copy: the strings made so far go with it.
        SafeArrayDestroy(out);
        return E_OUTOFMEMORY;
      }
    }
  } else if (a->fFeatures & FADF_VARIANT) {
    auto* from = static_cast<VARIANT*>(a->pvData);
    auto* to = static_cast<VARIANT*>(out->pvData);
    for (ULONG i = 0; i < n; ++i) {
      HRESULT hr = VariantCopy(&to[i], &from[i]);
      if (FAILED(hr)) {
        SafeArrayDestroy(out);
        return hr;
      }
    }
  } else {
    std::memcpy(out->pvData, a->pvData, static_cast<std::size_t>(n) * a->cbElements);
  }
  *copy = out;
  return S_OK;
}
