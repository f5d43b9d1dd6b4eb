// The COM, OLE Automation and registry subset that the plug-in and the engine use, for
// platforms without Windows. Names, layouts and results follow the documented Windows
// behaviour of each call; only what the project calls is here. Built as one shared
// library per process (as ole32/oleaut32 are), so that the plug-in and the engine see
// one class table, one registry and one apartment state.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#if defined(KOVAX_COM_PLATFORM_BUILD)
// Unmangled names, as Windows exports them, and exported even when the library is compiled with
// hidden visibility.
#define KOVAX_COM_API extern "C" __attribute__((visibility("default")))
#else
#define KOVAX_COM_API extern "C"
#endif

// ---- Basic types ---------------------------------------------------------------------
typedef int32_t HRESULT;
// Fixed-width types rather than long, which is 64 bits on LP64 platforms: structure layouts and
// the sign test on an HRESULT depend on exactly 32 bits.
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef uint32_t DWORD;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int32_t BOOL;
typedef uint16_t USHORT;
typedef int16_t SHORT;
typedef int64_t LONGLONG;
typedef float FLOAT;
typedef double DOUBLE;
typedef LONG SCODE;
typedef DWORD LCID;
typedef LONG DISPID;
typedef uint16_t VARTYPE;
// By COM convention true is -1, all bits set, so compare with zero and not with TRUE, which is 1.
typedef int16_t VARIANT_BOOL;
// wchar_t is 4 bytes on Linux and macOS, so byte counts of wide text must use sizeof(OLECHAR),
// never a fixed 2.
typedef wchar_t WCHAR;
typedef WCHAR OLECHAR;
// To the compiler the same type as LPOLESTR, so an ordinary wide string passes for a BSTR
// unnoticed. It has no length prefix, though, and SysStringLen or SysFreeString would read or free
// memory in front of it.
typedef OLECHAR* BSTR;
typedef OLECHAR* LPOLESTR;
typedef const OLECHAR* LPCOLESTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef char CHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef void* LPVOID;
typedef void* PVOID;
typedef const void* LPCVOID;
// An opaque handle: the structure is never defined here, which keeps a key from being mixed up
// with other pointer types.
typedef struct HKEY__* HKEY;
typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef LONG LSTATUS;

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

// 16 bytes without padding (4 + 2 + 2 + 8), the layout in which identifiers cross the library
// boundary.
struct GUID {
  uint32_t Data1;
  uint16_t Data2;
  uint16_t Data3;
  uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;

inline bool IsEqualGUID(REFGUID a, REFGUID b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
// IID and CLSID are typedefs of GUID, so one comparison by value serves all three.
#define IsEqualIID(a, b) IsEqualGUID(a, b)
#define IsEqualCLSID(a, b) IsEqualGUID(a, b)
inline bool operator==(REFGUID a, REFGUID b) { return IsEqualGUID(a, b); }
inline bool operator!=(REFGUID a, REFGUID b) { return !IsEqualGUID(a, b); }

#define STDMETHODCALLTYPE
#define STDAPICALLTYPE
#define WINAPI

// ---- HRESULTs -----------------------------------------------------------------------
#define SUCCEEDED(hr) (static_cast<HRESULT>(hr) >= 0)
// Tests the sign bit only. S_FALSE is 1 and therefore a success; code that must tell it from S_OK
// has to compare with S_OK.
#define FAILED(hr) (static_cast<HRESULT>(hr) < 0)
#define SEVERITY_SUCCESS 0
#define SEVERITY_ERROR 1
#define FACILITY_ITF 4
#define FACILITY_WIN32 7
// Severity goes to bit 31, facility to bit 16 upwards, the code to the low 16 bits. For example
// MAKE_HRESULT(SEVERITY_ERROR, FACILITY_ITF, 0x201) is 0x80000000 | 0x00040000 | 0x201 =
// 0x80040201, the value of SELFREG_E_CLASS.
#define MAKE_HRESULT(sev, fac, code)                                                             \
  static_cast<HRESULT>((static_cast<uint32_t>(sev) << 31) | (static_cast<uint32_t>(fac) << 16) | \
                       static_cast<uint32_t>(code))
#define HRESULT_CODE(hr) ((hr)&0xFFFF)
// The mask removes the severity bit and the sign bits that the shift of a negative HRESULT brings
// in: 0x80070005 gives 7, FACILITY_WIN32.
#define HRESULT_FACILITY(hr) (((hr) >> 16) & 0x1fff)
// ERROR_ACCESS_DENIED (5) becomes 0x80070005, which is E_ACCESSDENIED. Zero stays S_OK, and a
// value that is already a failing HRESULT is negative and passes unchanged. The argument is
// evaluated more than once, so it must have no side effects.
#define HRESULT_FROM_WIN32(x)    \
  (static_cast<HRESULT>(x) <= 0  \
       ? static_cast<HRESULT>(x) \
       : static_cast<HRESULT>((static_cast<uint32_t>(x) & 0x0000FFFF) | (FACILITY_WIN32 << 16) | 0x80000000u))

// Goes through uint32_t so that constants from 0x80000000 up keep their bits and become negative,
// as FAILED expects.
#define KOVAX_HR(x) static_cast<HRESULT>(static_cast<uint32_t>(x))
#define S_OK KOVAX_HR(0x00000000u)
// A success that carries a "no": CoInitializeEx returns it for a repeated call, GetErrorInfo when
// the thread has no error object.
#define S_FALSE KOVAX_HR(0x00000001u)
#define E_NOTIMPL KOVAX_HR(0x80004001u)
#define E_NOINTERFACE KOVAX_HR(0x80004002u)
#define E_POINTER KOVAX_HR(0x80004003u)
#define E_ABORT KOVAX_HR(0x80004004u)
#define E_FAIL KOVAX_HR(0x80004005u)
#define E_UNEXPECTED KOVAX_HR(0x8000FFFFu)
// This code and the next three are Win32 errors 5, 6, 14 and 87 in FACILITY_WIN32; 87 is 0x57,
// hence 0x80070057.
#define E_ACCESSDENIED KOVAX_HR(0x80070005u)
#define E_HANDLE KOVAX_HR(0x80070006u)
#define E_OUTOFMEMORY KOVAX_HR(0x8007000Eu)
#define E_INVALIDARG KOVAX_HR(0x80070057u)
#define DISP_E_UNKNOWNINTERFACE KOVAX_HR(0x80020001u)
#define DISP_E_MEMBERNOTFOUND KOVAX_HR(0x80020003u)
#define DISP_E_PARAMNOTFOUND KOVAX_HR(0x80020004u)
#define DISP_E_TYPEMISMATCH KOVAX_HR(0x80020005u)
#define DISP_E_BADVARTYPE KOVAX_HR(0x80020008u)
#define DISP_E_EXCEPTION KOVAX_HR(0x80020009u)
#define DISP_E_OVERFLOW KOVAX_HR(0x8002000Au)
#define DISP_E_BADINDEX KOVAX_HR(0x8002000Bu)
#define DISP_E_ARRAYISLOCKED KOVAX_HR(0x8002000Du)
#define RPC_E_CHANGED_MODE KOVAX_HR(0x80010106u)
#define CO_E_NOTINITIALIZED KOVAX_HR(0x800401F0u)
#define REGDB_E_CLASSNOTREG KOVAX_HR(0x80040154u)
#define CLASS_E_NOAGGREGATION KOVAX_HR(0x80040110u)
#define CLASS_E_CLASSNOTAVAILABLE KOVAX_HR(0x80040111u)
#define SELFREG_E_CLASS KOVAX_HR(0x80040201u)

// ---- Win32 errors and messages ----------------------------------------------------------
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_OUTOFMEMORY 14L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MR_MID_NOT_FOUND 317L

#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define LANG_NEUTRAL 0x00
#define SUBLANG_DEFAULT 0x01
// The sublanguage starts at bit 10: MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT) is 0x0400.
#define MAKELANGID(p, s) ((static_cast<WORD>(s) << 10) | static_cast<WORD>(p))
#define CP_ACP 0

KOVAX_COM_API DWORD WINAPI GetLastError();
KOVAX_COM_API void WINAPI SetLastError(DWORD error);
// The system's message text for a code, with Windows' wording and its trailing CR LF.
// Only FORMAT_MESSAGE_FROM_SYSTEM is supported; 0 and ERROR_MR_MID_NOT_FOUND when the
// system has no text, ERROR_INSUFFICIENT_BUFFER when it does not fit.
KOVAX_COM_API DWORD WINAPI FormatMessageA(DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPSTR buffer,
                                          DWORD size, va_list* arguments);
// Code page conversion; CP_ACP here is Latin-1 (each byte one character).
KOVAX_COM_API int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR out,
                                             int outChars);
KOVAX_COM_API int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int chars, LPSTR out,
                                             int outBytes, LPCSTR defaultChar, BOOL* usedDefault);

// ---- IUnknown, IDispatch, class factories, error objects --------------------------------
struct ITypeInfo;
// Invoke takes these structures by pointer only, so a declaration is enough at this point; VARIANT
// is defined further down.
struct DISPPARAMS;
struct EXCEPINFO;
struct VARIANT;

// The order of the virtual methods is the binary contract between separately built modules:
// inserting, moving or removing one shifts the slots that callers use. There is no virtual
// destructor for the same reason; an object ends through Release.
struct IUnknown {
  // On success the caller receives a reference of its own and must Release it. Asking one object
  // for IID_IUnknown must give the same pointer each time, since COM compares identity that way.
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};

// Its methods take the slots after the three of IUnknown, so any IDispatch pointer can also be
// used as an IUnknown.
struct IDispatch : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                                  DISPID* ids) = 0;
  virtual HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params,
                                           VARIANT* result, EXCEPINFO* exception, UINT* argError) = 0;
};

// The interface CoCreateInstance asks a registered class object for; a class object without it
// cannot create anything.
struct IClassFactory : IUnknown {
  // outer is not null only when the new object is to be aggregated; a class that does not support
  // this answers CLASS_E_NOAGGREGATION.
  virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) = 0;
};

// The reading side of an error object. The strings come back as new BSTRs that the caller frees
// with SysFreeString.
struct IErrorInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetGUID(GUID* guid) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSource(BSTR* source) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDescription(BSTR* description) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* helpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* helpContext) = 0;
};

// The writing side of the same object: a server fills it in here, then asks it for IErrorInfo and
// passes that to SetErrorInfo.
struct ICreateErrorInfo : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE SetGUID(REFGUID guid) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR source) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR description) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR helpFile) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD helpContext) = 0;
};

// What OleRun asks an object for: it runs the object through Run when it has it.
struct IBindCtx;
// OleRun passes a null bind context to Run, so an implementation must accept one.
typedef IBindCtx* LPBINDCTX;
struct IRunnableObject : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetRunningClass(CLSID* clsid) = 0;
  virtual HRESULT STDMETHODCALLTYPE Run(LPBINDCTX bindContext) = 0;
  virtual BOOL STDMETHODCALLTYPE IsRunning() = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRunning(BOOL lock, BOOL lastUnlockCloses) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL contained) = 0;
};

// Defined once elsewhere; extern is needed because a const object would otherwise be local to each
// source file in C++.
extern "C" const IID IID_IUnknown;
extern "C" const IID IID_IRunnableObject;
extern "C" const IID IID_IDispatch;
extern "C" const IID IID_IClassFactory;
extern "C" const IID IID_IErrorInfo;
extern "C" const IID IID_ICreateErrorInfo;
extern "C" const GUID GUID_NULL;

// ---- BSTR -------------------------------------------------------------------------------
KOVAX_COM_API BSTR WINAPI SysAllocString(const OLECHAR* text);
// Takes the length as given, so embedded zeros survive. Null text gives a zero-filled string of
// that length, and 0 characters give an empty string that is not null. Null is returned when
// memory runs out or the byte count does not fit a UINT.
KOVAX_COM_API BSTR WINAPI SysAllocStringLen(const OLECHAR* text, UINT chars);
// The length is in bytes and may be no multiple of the character size; SysStringLen then rounds
// down.
KOVAX_COM_API BSTR WINAPI SysAllocStringByteLen(LPCSTR bytes, UINT length);
// Accepts null and does nothing then.
KOVAX_COM_API void WINAPI SysFreeString(BSTR text);
// The stored byte length divided by sizeof(OLECHAR): 12 bytes are 3 characters where wchar_t has 4
// bytes. A null BSTR counts as empty and gives 0.
KOVAX_COM_API UINT WINAPI SysStringLen(BSTR text);
// Leaves out the terminating zero.
KOVAX_COM_API UINT WINAPI SysStringByteLen(BSTR text);

// ---- SAFEARRAY ----------------------------------------------------------------------------
struct SAFEARRAYBOUND {
  // A count, not an upper bound: 5 elements from lower bound 1 have the indices 1 to 5.
  ULONG cElements;
  LONG lLbound;
};
struct SAFEARRAY {
  USHORT cDims;
  USHORT fFeatures;
  ULONG cbElements;
  // While this is above zero the data must stay where it is; destroying the array is refused with
  // DISP_E_ARRAYISLOCKED.
  ULONG cLocks;
  PVOID pvData;
  // Declared with one entry, but an array has cDims of them, so sizeof(SAFEARRAY) is too small for
  // more than one dimension. In the documented layout the rightmost dimension comes first.
  SAFEARRAYBOUND rgsabound[1];
};
typedef SAFEARRAY* LPSAFEARRAY;

#define FADF_AUTO 0x0001
#define FADF_STATIC 0x0002
#define FADF_EMBEDDED 0x0004
#define FADF_FIXEDSIZE 0x0010
#define FADF_RECORD 0x0020
#define FADF_HAVEIID 0x0040
#define FADF_HAVEVARTYPE 0x0080
// This flag and the next three mark elements that own something, a string, a reference or a
// variant, which must be freed or released along with the data.
#define FADF_BSTR 0x0100
#define FADF_UNKNOWN 0x0200
#define FADF_DISPATCH 0x0400
#define FADF_VARIANT 0x0800

KOVAX_COM_API SAFEARRAY* WINAPI SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds);
// extra: for VT_DISPATCH and VT_UNKNOWN the element interface's IID (GUID*), or null.
KOVAX_COM_API SAFEARRAY* WINAPI SafeArrayCreateEx(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds, PVOID extra);
// The one-dimensional short form: the bounds are passed as values and not through a
// SAFEARRAYBOUND.
KOVAX_COM_API SAFEARRAY* WINAPI SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements);
KOVAX_COM_API HRESULT WINAPI SafeArrayDestroy(SAFEARRAY* array);
KOVAX_COM_API HRESULT WINAPI SafeArrayDestroyData(SAFEARRAY* array);
KOVAX_COM_API HRESULT WINAPI SafeArrayLock(SAFEARRAY* array);
KOVAX_COM_API HRESULT WINAPI SafeArrayUnlock(SAFEARRAY* array);
// Locks the array and hands out its data pointer. Each success needs one SafeArrayUnaccessData,
// and the pointer must not be used after that.
KOVAX_COM_API HRESULT WINAPI SafeArrayAccessData(SAFEARRAY* array, void** data);
KOVAX_COM_API HRESULT WINAPI SafeArrayUnaccessData(SAFEARRAY* array);
// Stores a copy of the value. For BSTR and interface elements, value is the pointer itself and not
// its address.
KOVAX_COM_API HRESULT WINAPI SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value);
// The caller owns the copy it gets: a string has to be freed, an interface released.
KOVAX_COM_API HRESULT WINAPI SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value);
// Dimensions are numbered from 1, not 0.
KOVAX_COM_API HRESULT WINAPI SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound);
// The bound is inclusive: 5 elements from lower bound 0 give 4, so the element count is upper -
// lower + 1.
KOVAX_COM_API HRESULT WINAPI SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound);
KOVAX_COM_API UINT WINAPI SafeArrayGetDim(SAFEARRAY* array);
KOVAX_COM_API UINT WINAPI SafeArrayGetElemsize(SAFEARRAY* array);
KOVAX_COM_API HRESULT WINAPI SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt);
KOVAX_COM_API HRESULT WINAPI SafeArrayGetIID(SAFEARRAY* array, GUID* iid);
KOVAX_COM_API HRESULT WINAPI SafeArrayCopy(SAFEARRAY* array, SAFEARRAY** copy);

// ---- VARIANT --------------------------------------------------------------------------------
enum VARENUM : VARTYPE {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I2 = 2,
  VT_I4 = 3,
  VT_R4 = 4,
  VT_R8 = 5,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  // With DISP_E_PARAMNOTFOUND as its scode, a variant of this type stands for an optional argument
  // left out.
  VT_ERROR = 10,
  VT_BOOL = 11,
  VT_VARIANT = 12,
  VT_UNKNOWN = 13,
  VT_I1 = 16,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_INT = 22,
  VT_UINT = 23,
  // A flag added to the element type: VT_ARRAY | VT_R8 is 0x2005, and the value is then in parray.
  // Comparing vt with VT_R8 alone misses it.
  VT_ARRAY = 0x2000,
  // Also a flag: the variant then points to a value it does not own, and clearing the variant
  // leaves that value alone.
  VT_BYREF = 0x4000,
};

// A type tag and a union of 8 bytes, 16 bytes in all. vt alone says which union member is valid;
// reading another one reinterprets its bits.
struct VARIANT {
  VARTYPE vt;
  // The three reserved words fill the header to 8 bytes, which keeps the union aligned for doubles
  // and pointers.
  WORD wReserved1;
  WORD wReserved2;
  WORD wReserved3;
  union {
    LONGLONG llVal;
    LONG lVal;
    BYTE bVal;
    SHORT iVal;
    FLOAT fltVal;
    DOUBLE dblVal;
    VARIANT_BOOL boolVal;
    SCODE scode;
    BSTR bstrVal;
    IUnknown* punkVal;
    IDispatch* pdispVal;
    SAFEARRAY* parray;
    void* byref;
  };
};
typedef VARIANT VARIANTARG;

// These macros reach a field without checking or setting the type. Filling a variant takes two
// steps, V_VT and the matching value.
#define V_VT(v) ((v)->vt)
#define V_I4(v) ((v)->lVal)
#define V_R8(v) ((v)->dblVal)
#define V_BOOL(v) ((v)->boolVal)
#define V_ERROR(v) ((v)->scode)
#define V_BSTR(v) ((v)->bstrVal)
#define V_UNKNOWN(v) ((v)->punkVal)
#define V_DISPATCH(v) ((v)->pdispVal)
#define V_ARRAY(v) ((v)->parray)

// Needed before the first VariantClear or VariantCopy into a fresh variant, because both act on
// the old vt and would take stray memory for something to free.
KOVAX_COM_API void WINAPI VariantInit(VARIANT* v);
// Frees the string or array, or releases the interface, that the variant owns and leaves it
// VT_EMPTY.
KOVAX_COM_API HRESULT WINAPI VariantClear(VARIANT* v);
// Clears the destination first and then makes a copy of its own, so both variants need their own
// VariantClear.
KOVAX_COM_API HRESULT WINAPI VariantCopy(VARIANT* destination, const VARIANT* source);

// ---- COM runtime ----------------------------------------------------------------------------
#define COINIT_MULTITHREADED 0x0
// CoInitializeEx tests this as a bit, so other bits in the model do not change the choice.
#define COINIT_APARTMENTTHREADED 0x2
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
// 0x17 in total. CoCreateInstance takes a context but pays no attention to it here.
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1

// Per-thread apartments: S_OK on the first call, S_FALSE on a repeat in the same model
// (each needs its CoUninitialize), RPC_E_CHANGED_MODE for another model.
KOVAX_COM_API HRESULT WINAPI CoInitializeEx(LPVOID reserved, DWORD model);
// Leaves the apartment when the last successful CoInitializeEx of the thread is balanced; a
// surplus call does nothing.
KOVAX_COM_API void WINAPI CoUninitialize();
// Stands for an in-process server's registration: process-wide, kept until revoked,
// whatever the apartments do meanwhile.
KOVAX_COM_API HRESULT WINAPI CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD context, DWORD flags,
                                                   DWORD* cookie);
// Drops the table's reference to the factory; E_INVALIDARG for a cookie that is not in the table.
KOVAX_COM_API HRESULT WINAPI CoRevokeClassObject(DWORD cookie);
// CO_E_NOTINITIALIZED unless the thread is in an apartment (or the process has a
// multithreaded one); REGDB_E_CLASSNOTREG for a class nobody registered.
KOVAX_COM_API HRESULT WINAPI CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid,
                                              void** object);
KOVAX_COM_API HRESULT WINAPI OleRun(IUnknown* object);
// Takes a reference of its own and releases the object held before; null just clears the slot.
KOVAX_COM_API HRESULT WINAPI SetErrorInfo(ULONG reserved, IErrorInfo* info);
// Passes the slot's reference to the caller, so a second call in a row answers S_FALSE with null.
KOVAX_COM_API HRESULT WINAPI GetErrorInfo(ULONG reserved, IErrorInfo** info);
KOVAX_COM_API HRESULT WINAPI CreateErrorInfo(ICreateErrorInfo** info);

// ---- Registry (an in-memory HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT) ---------------------------
#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u)))
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
// Query, enumerate and notify (0x01 + 0x08 + 0x10 = 0x19) on top of 0x20000; KEY_WRITE adds set
// and create (0x02 + 0x04) to the same bit.
#define KEY_READ 0x20019
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F
#define REG_OPTION_NON_VOLATILE 0
#define REG_CREATED_NEW_KEY 1
#define REG_OPENED_EXISTING_KEY 2

// The registry calls return Win32 codes, not HRESULTs. ERROR_FILE_NOT_FOUND is 2 and would pass
// SUCCEEDED, so compare with ERROR_SUCCESS or convert with HRESULT_FROM_WIN32 first.
KOVAX_COM_API LSTATUS WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                                             REGSAM access, void* security, PHKEY result, DWORD* disposition);
KOVAX_COM_API LSTATUS WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
KOVAX_COM_API LSTATUS WINAPI RegCloseKey(HKEY key);
KOVAX_COM_API LSTATUS WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey);

// ---- Counters and controls for tests ------------------------------------------------------------
struct KovaxComCounters {
  long liveSafeArrays;     // created and not yet destroyed
  long lockedSafeArrays;   // live arrays with a lock count above zero
  long liveBstrs;          // allocated and not yet freed
  long liveErrorObjects;   // error objects not yet released
  long coInitializeCalls;  // successful CoInitializeEx calls (S_OK and S_FALSE)
  // Surplus calls are left out, so this equals coInitializeCalls once every thread has balanced
  // its own.
  long coUninitializeCalls;
  long apartmentThreads;   // threads currently in an apartment
  long registeredClasses;  // class objects currently registered
  long createdSafeArrays;  // every array made so far, destroyed or not
};
// Returns a copy, so a test can take one before and one after a step and compare them.
KOVAX_COM_API KovaxComCounters KovaxCom_Counters();
// Registry access refused (every open and create answers ERROR_ACCESS_DENIED) while set.
KOVAX_COM_API void KovaxCom_SetRegistryDenied(int denied);
