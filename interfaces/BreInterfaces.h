// The ZivAre engine's interfaces as the plug-in knows them: each an abstract class
// deriving from IDispatch, operations at their vtable slots (the engine's own slots start
// at 7; unused slots are placeholders). An engine built from this same table interoperates.
#pragma once

#include "common/ComCall.h"
#include "common/KovaxCom.h"

// Expands to a braced initializer, with the last eight bytes in inner braces because they form the
// GUID's Data4 array.
#define KOVAX_GUID(l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
  {                                                           \
    l, w1, w2, { b1, b2, b3, b4, b5, b6, b7, b8 }             \
  }

// A placeholder occupies one unused vtable slot.
#define KOVAX_SLOT_PLACEHOLDER(n) virtual HRESULT STDMETHODCALLTYPE Unused##n() = 0

namespace kovax::bre {

// Only these classes have a CLSID here. The other objects are reached by calls that start at the
// application: workspace, then database or environments, then what an environment hands out.
inline const CLSID CLSID_BreApplication = KOVAX_GUID(0x346EF8E7, 0x08FF, 0x4BEC, 0xB3, 0x09, 0xF2, 0x53, 0xEF, 0x17,
                                                     0x5E, 0x85);
inline const CLSID CLSID_BreStream = KOVAX_GUID(0xDDB47578, 0x0F23, 0x11D5, 0x91, 0x09, 0x00, 0xE0, 0x29, 0x6B, 0x75,
                                                0xD3);
inline const CLSID CLSID_BreFlash = KOVAX_GUID(0x28D18082, 0x5A6E, 0x11D3, 0xA6, 0x3D, 0x00, 0xA0, 0xC9, 0xF0, 0x5A,
                                               0xF2);

// QueryInterface compares all 16 bytes, so one wrong digit makes an object deny an interface it
// has. The iidOf specializations at the end of the header tie these values to their types.
inline const IID IID_IBreApplication = KOVAX_GUID(0xC60CCC7C, 0xAD63, 0x479A, 0x83, 0x5B, 0x5C, 0x65, 0x4E, 0x4F, 0x8B,
                                                  0x66);
inline const IID IID_IBreWorkspace = KOVAX_GUID(0x962965F0, 0x527E, 0x11D3, 0xB4, 0x58, 0x00, 0x90, 0x27, 0x42, 0x96,
                                                0xB5);
inline const IID IID_IBreComponentDatabase = KOVAX_GUID(0x434D3FFC, 0x8F6B, 0x11D2, 0x88, 0xFC, 0x00, 0x00, 0xC0, 0xDB,
                                                        0xA3, 0xEF);
inline const IID IID_IBreComponent = KOVAX_GUID(0x434D3FFE, 0x8F6B, 0x11D2, 0x88, 0xFC, 0x00, 0x00, 0xC0, 0xDB, 0xA3,
                                                0xEF);
inline const IID IID_IBreEnvironments = KOVAX_GUID(0x6AD925DD, 0xF7A2, 0x475C, 0xB5, 0x5C, 0x9A, 0xC6, 0xFD, 0x30, 0x96,
                                                   0x46);
inline const IID IID_IBreEnvironment = KOVAX_GUID(0x962965EE, 0x527E, 0x11D3, 0xB4, 0x58, 0x00, 0x90, 0x27, 0x42, 0x96,
                                                  0xB5);
inline const IID IID_IBrePropertyPackage = KOVAX_GUID(0x1CC0B451, 0x855E, 0x11D3, 0xB4, 0x91, 0x00, 0x90, 0x27, 0x42,
                                                      0x96, 0xB5);
inline const IID IID_IBreComponentList = KOVAX_GUID(0x2BC0B590, 0x94F1, 0x474D, 0xBD, 0x51, 0x4A, 0xF2, 0xEF, 0xC5,
                                                    0xA1, 0xA2);
inline const IID IID_IPhysProp = KOVAX_GUID(0xB2723992, 0xE21E, 0x11D2, 0xB0, 0x5E, 0x00, 0xA0, 0xC9, 0x95, 0x7E, 0xFD);
// Differs from CLSID_BreStream only in the last digit of the first field (77 against 78), and the
// flash pair likewise (81 against 82). Swapping them still compiles, as IID and CLSID are the same
// GUID type.
inline const IID IID_IBreStream = KOVAX_GUID(0xDDB47577, 0x0F23, 0x11D5, 0x91, 0x09, 0x00, 0xE0, 0x29, 0x6B, 0x75,
                                             0xD3);
inline const IID IID_IBreFlash = KOVAX_GUID(0x28D18081, 0x5A6E, 0x11D3, 0xA6, 0x3D, 0x00, 0xA0, 0xC9, 0xF0, 0x5A, 0xF2);

// Declared ahead because interfaces name others defined further down; a pointer parameter needs no
// complete type.
struct IBreWorkspace;
struct IBreComponentDatabase;
struct IBreComponent;
struct IBreEnvironments;
struct IBreEnvironment;
struct IBrePropertyPackage;
struct IBreComponentList;
struct IPhysProp;
struct IBreStream;
struct IBreFlash;

// IUnknown fills slots 0 to 2 and IDispatch 3 to 6, so the first method declared here lands in
// slot 7. Methods must stay in this order and must not be overloaded, since a call goes through
// the slot's position alone.
struct IBreApplication : IDispatch {
  // The number only forms the name Unused7; the position comes from the order of declaration.
  // Without this line GetWorkspace would move to slot 7 and callers would jump to another
  // function. A placeholder must not be called, as its empty parameter list says nothing about the
  // engine's real one.
  KOVAX_SLOT_PLACEHOLDER(7);
  // By COM's rules an interface pointer returned through an out parameter carries a reference that
  // the caller must release. This holds for the other getters below as well.
  virtual HRESULT STDMETHODCALLTYPE GetWorkspace(IBreWorkspace** workspace) = 0;  // 8
};

struct IBreWorkspace : IDispatch {
  virtual HRESULT STDMETHODCALLTYPE GetEnvironments(IBreEnvironments** environments) = 0;  // 7
  KOVAX_SLOT_PLACEHOLDER(8);
  KOVAX_SLOT_PLACEHOLDER(9);
  virtual HRESULT STDMETHODCALLTYPE GetComponentDatabase(IBreComponentDatabase** database) = 0;  // 10
};

struct IBreComponentDatabase : IDispatch {
  KOVAX_SLOT_PLACEHOLDER(7);
  KOVAX_SLOT_PLACEHOLDER(8);
  KOVAX_SLOT_PLACEHOLDER(9);
  KOVAX_SLOT_PLACEHOLDER(10);
  KOVAX_SLOT_PLACEHOLDER(11);
  // VT_I4 CAS number as an integer; fails for a number the database lacks.
  virtual HRESULT STDMETHODCALLTYPE Item(VARIANT casNumber, IBreComponent** component) = 0;  // 12
};

// Adds no slots of its own. The separate type gives it its own IID, and its pointers go into the
// VT_DISPATCH arrays that AddComponents and PutComponents take.
struct IBreComponent : IDispatch {};

struct IBreEnvironments : IDispatch {
  KOVAX_SLOT_PLACEHOLDER(7);
  KOVAX_SLOT_PLACEHOLDER(8);
  KOVAX_SLOT_PLACEHOLDER(9);
  KOVAX_SLOT_PLACEHOLDER(10);
  KOVAX_SLOT_PLACEHOLDER(11);
  // A vtable call has no default arguments, so the second VARIANT must be passed as well. COM's
  // convention for an omitted optional argument is VT_ERROR with DISP_E_PARAMNOTFOUND.
  virtual HRESULT STDMETHODCALLTYPE Add(VARIANT name, VARIANT missing, IBreEnvironment** environment) = 0;  // 12
};

struct IBreEnvironment : IDispatch {
  KOVAX_SLOT_PLACEHOLDER(7);
  KOVAX_SLOT_PLACEHOLDER(8);
  KOVAX_SLOT_PLACEHOLDER(9);
  KOVAX_SLOT_PLACEHOLDER(10);
  KOVAX_SLOT_PLACEHOLDER(11);
  KOVAX_SLOT_PLACEHOLDER(12);
  virtual HRESULT STDMETHODCALLTYPE GetPropertyPackage(IBrePropertyPackage** package) = 0;  // 13
  // GetPhysProp and NewPhysProp have identical signatures, so exchanging the two lines would
  // compile and silently call the other operation.
  virtual HRESULT STDMETHODCALLTYPE GetPhysProp(IPhysProp** calculator) = 0;                // 14
  virtual HRESULT STDMETHODCALLTYPE NewPhysProp(IPhysProp** calculator) = 0;                // 15
  KOVAX_SLOT_PLACEHOLDER(16);
  KOVAX_SLOT_PLACEHOLDER(17);
  KOVAX_SLOT_PLACEHOLDER(18);
  virtual HRESULT STDMETHODCALLTYPE GetComponentList(IBreComponentList** list) = 0;  // 19
};

struct IBrePropertyPackage : IDispatch {
  KOVAX_SLOT_PLACEHOLDER(7);
  KOVAX_SLOT_PLACEHOLDER(8);
  KOVAX_SLOT_PLACEHOLDER(9);
  // VARIANTs passed by value remain the caller's: a string in name is still the caller's to clear
  // after the call, whether or not it succeeded.
  virtual HRESULT STDMETHODCALLTYPE Load(VARIANT name, VARIANT missing) = 0;  // 10
};

struct IBreComponentList : IDispatch {
  KOVAX_SLOT_PLACEHOLDER(7);
  KOVAX_SLOT_PLACEHOLDER(8);
  KOVAX_SLOT_PLACEHOLDER(9);
  KOVAX_SLOT_PLACEHOLDER(10);
  KOVAX_SLOT_PLACEHOLDER(11);
  KOVAX_SLOT_PLACEHOLDER(12);
  KOVAX_SLOT_PLACEHOLDER(13);
  KOVAX_SLOT_PLACEHOLDER(14);
  KOVAX_SLOT_PLACEHOLDER(15);
  // VT_ARRAY | VT_DISPATCH of IBreComponent objects.
  virtual HRESULT STDMETHODCALLTYPE AddComponents(VARIANT components) = 0;  // 16
};

// The Calc operations take: property code, phase, 0, the info word (in/out, unread),
// temperature, pressure, then the composition (VT_R8 array from 0 in the calculator's
// component order) or for the pure operations the 0-based component position, and last
// the out value.
struct IPhysProp : IDispatch {
  // Three placeholders, eight Calc operations in slots 10 to 17 and two more placeholders bring
  // GetComponents to slot 20. Each value operation has an even slot and its _dT partner, with the
  // same parameter types, the odd one after it, so the compiler cannot notice a swapped pair.
  KOVAX_SLOT_PLACEHOLDER(7);
  KOVAX_SLOT_PLACEHOLDER(8);
  KOVAX_SLOT_PLACEHOLDER(9);
  // The result is an array rather than a single double. As an out SAFEARRAY it belongs to the
  // caller, who destroys it after use.
  virtual HRESULT STDMETHODCALLTYPE CalcComponent(LONG code, LONG phase, LONG zero, LONG* info, double temperature,
                                                  double pressure, SAFEARRAY** composition,
                                                  SAFEARRAY** values) = 0;  // 10
  virtual HRESULT STDMETHODCALLTYPE CalcComponent_dT(LONG code, LONG phase, LONG zero, LONG* info, double temperature,
                                                     double pressure, SAFEARRAY** composition,
                                                     SAFEARRAY** derivatives) = 0;  // 11
  // Takes two compositions but only one phase argument, and answers one number for the pair.
  virtual HRESULT STDMETHODCALLTYPE CalcInterPhase(LONG code, LONG phase, LONG zero, LONG* info, double temperature,
                                                   double pressure, SAFEARRAY** composition, SAFEARRAY** composition2,
                                                   double* value) = 0;  // 12
  virtual HRESULT STDMETHODCALLTYPE CalcInterPhase_dT(LONG code, LONG phase, LONG zero, LONG* info, double temperature,
                                                      double pressure, SAFEARRAY** composition,
                                                      SAFEARRAY** composition2, double* derivative) = 0;  // 13
  virtual HRESULT STDMETHODCALLTYPE CalcMixture(LONG code, LONG phase, LONG zero, LONG* info, double temperature,
                                                double pressure, SAFEARRAY** composition, double* value) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE CalcMixture_dT(LONG code, LONG phase, LONG zero, LONG* info, double temperature,
                                                   double pressure, SAFEARRAY** composition,
                                                   double* derivative) = 0;  // 15
  // The position goes by value where the mixture operations take an array; the third component is
  // 2, not 3.
  virtual HRESULT STDMETHODCALLTYPE CalcPure(LONG code, LONG phase, LONG zero, LONG* info, double temperature,
                                             double pressure, LONG component, double* value) = 0;  // 16
  virtual HRESULT STDMETHODCALLTYPE CalcPure_dT(LONG code, LONG phase, LONG zero, LONG* info, double temperature,
                                                double pressure, LONG component, double* derivative) = 0;  // 17
  KOVAX_SLOT_PLACEHOLDER(18);
  KOVAX_SLOT_PLACEHOLDER(19);
  // Destroying the returned array also releases the interface pointers in it. PutComponents wants
  // a VARIANT instead, so such an array has to be wrapped with both type flags set before it can
  // be passed on.
  virtual HRESULT STDMETHODCALLTYPE GetComponents(SAFEARRAY** components) = 0;  // 20: VT_DISPATCH array
  virtual HRESULT STDMETHODCALLTYPE PutComponents(VARIANT components) = 0;      // 21: VT_ARRAY | VT_DISPATCH
};

struct IBreStream : IDispatch {
  KOVAX_SLOT_PLACEHOLDER(7);
  KOVAX_SLOT_PLACEHOLDER(8);
  virtual HRESULT STDMETHODCALLTYPE PutEnvironment(IBreEnvironment* environment) = 0;  // 9
  KOVAX_SLOT_PLACEHOLDER(10);
  KOVAX_SLOT_PLACEHOLDER(11);
  // The first argument is a phase here but a basis in PutComposition. Both are LONG, so a mix-up
  // compiles.
  virtual HRESULT STDMETHODCALLTYPE GetComposition(LONG phase, SAFEARRAY** fractions) = 0;    // 12
  virtual HRESULT STDMETHODCALLTYPE PutComposition(LONG basis, SAFEARRAY** fractions) = 0;    // 13
  virtual HRESULT STDMETHODCALLTYPE GetPhaseValue(LONG code, LONG phase, double* value) = 0;  // 14
  virtual HRESULT STDMETHODCALLTYPE GetValue(LONG code, double* value) = 0;                   // 15
};

// Solve takes two pairs, each a type code followed by its value, so a code must move together with
// its value. Its only output is the iteration count; the solved state is not among its parameters.
struct IBreFlash : IDispatch {
  KOVAX_SLOT_PLACEHOLDER(7);
  KOVAX_SLOT_PLACEHOLDER(8);
  KOVAX_SLOT_PLACEHOLDER(9);
  // Answers the number of iterations.
  virtual HRESULT STDMETHODCALLTYPE Solve(LONG type1, VARIANT value1, LONG type2, VARIANT value2, IBreStream* stream,
                                          VARIANT missing, LONG* iterations) = 0;  // 10
};

}  // namespace kovax::bre

namespace kovax {
// Pastes the interface name onto IID_, so IBreStream yields bre::IID_IBreStream. The inline is
// needed because a full specialization is an ordinary function, and defining it in several source
// files would otherwise clash at link time.
#define KOVAX_BRE_IID(I)              \
  template <>                         \
  inline const IID& iidOf<bre::I>() { \
    return bre::IID_##I;              \
  }
// Every interface above has an entry here; a new one needs its IID constant and a line in this
// list before iidOf can name it.
KOVAX_BRE_IID(IBreApplication)
KOVAX_BRE_IID(IBreWorkspace)
KOVAX_BRE_IID(IBreComponentDatabase)
KOVAX_BRE_IID(IBreComponent)
KOVAX_BRE_IID(IBreEnvironments)
KOVAX_BRE_IID(IBreEnvironment)
KOVAX_BRE_IID(IBrePropertyPackage)
KOVAX_BRE_IID(IBreComponentList)
KOVAX_BRE_IID(IPhysProp)
KOVAX_BRE_IID(IBreStream)
KOVAX_BRE_IID(IBreFlash)
#undef KOVAX_BRE_IID
}  // namespace kovax
