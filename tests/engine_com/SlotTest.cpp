// Every operation of the engine's interfaces sits at its vtable slot.
//
// Method: under the Itanium C++ ABI (GCC and Clang, mingw-w64 included, so both builds)
// a pointer to a virtual member function holds 1 + the byte offset of the function's
// entry in the vtable; the slot is that offset divided by the size of a pointer. The
// table lists every slot of each interface, IUnknown's and IDispatch's included.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "interfaces/BreInterfaces.h"

#if !defined(__GNUC__)
#error "slot indices are read from member-function pointers in the Itanium C++ ABI"
#endif

namespace {

namespace bre = kovax::bre;

// A slot number is read out of a member-function pointer, without creating an object or calling
// anything. The macros turn an interface and method name into a SlotCase holding the printed name,
// the slot found and the slot expected. The single test builds the table from these and compares
// row by row. Only positions are checked: a method whose parameters change but whose place does
// not would still pass.
template <class Method>
long slotOf(Method method) {
  // The pointer consists of two words, the function part and an adjustment to this, so 16 bytes on
  // a 64-bit build and 8 on a 32-bit one. Another size would mean another layout, and the
  // arithmetic below would be meaningless.
  static_assert(sizeof(Method) == 2 * sizeof(std::uintptr_t), "Itanium member-function pointer expected");
  std::uintptr_t words[2];
  // Copying the bytes is the defined way to look inside, since a member-function pointer cannot be
  // cast to an integer.
  std::memcpy(words, &method, sizeof words);
  if ((words[0] & 1) == 0) return -1;  // not virtual
  // For slot 8 on a 64-bit build the byte offset is 64 and the word holds 65, so (65 - 1) / 8
  // gives 8. With 4-byte pointers the word is 33, and 32 / 4 gives 8 again.
  return static_cast<long>((words[0] - 1) / sizeof(void*));
}

// The slots are signed because slotOf answers -1 for a function that is not virtual. No row
// expects -1, so such a function fails the test.
struct SlotCase {
  const char* operation;
  long actual;
  long expected;
};

// The name is joined from string literals, as in "IPhysProp::CalcPure", so the pointer in SlotCase
// stays valid without a copy. The method must not be overloaded, or its address would be
// ambiguous.
#define SLOT(I, method, n) \
  SlotCase { #I "::" #method, slotOf(&bre::I::method), n }
// Windows' IUnknown adds a template overload of QueryInterface: name the virtual one.
#define QUERY_INTERFACE_SLOT(I)                                                                                 \
  SlotCase {                                                                                                    \
#I "::QueryInterface",                                                                                      \
        slotOf(static_cast <HRESULT (STDMETHODCALLTYPE bre::I::*)(REFIID, void**)>(&bre::I::QueryInterface)), 0 \
  }
// IUnknown takes slots 0 to 2 and IDispatch 3 to 6, so an interface's own methods begin at 7.
#define BASE_SLOTS(I)                                                                             \
  QUERY_INTERFACE_SLOT(I), SLOT(I, AddRef, 1), SLOT(I, Release, 2), SLOT(I, GetTypeInfoCount, 3), \
      SLOT(I, GetTypeInfo, 4), SLOT(I, GetIDsOfNames, 5), SLOT(I, Invoke, 6)

TEST(InterfaceSlots, EveryOperationAtItsSlot) {
  // A new row needs the method's place in declaration order. One virtual method inserted before
  // GetWorkspace, for example, would move it from 8 to 9, and clients built against the old order
  // would call the wrong function.
  const SlotCase cases[] = {
      BASE_SLOTS(IBreApplication),
      SLOT(IBreApplication, Unused7, 7),
      SLOT(IBreApplication, GetWorkspace, 8),

      BASE_SLOTS(IBreWorkspace),
      SLOT(IBreWorkspace, GetEnvironments, 7),
      SLOT(IBreWorkspace, Unused8, 8),
      SLOT(IBreWorkspace, Unused9, 9),
      SLOT(IBreWorkspace, GetComponentDatabase, 10),

      BASE_SLOTS(IBreComponentDatabase),
      SLOT(IBreComponentDatabase, Unused7, 7),
      SLOT(IBreComponentDatabase, Unused11, 11),
      SLOT(IBreComponentDatabase, Item, 12),

      BASE_SLOTS(IBreComponent),

      BASE_SLOTS(IBreEnvironments),
      SLOT(IBreEnvironments, Unused7, 7),
      SLOT(IBreEnvironments, Unused11, 11),
      SLOT(IBreEnvironments, Add, 12),

      BASE_SLOTS(IBreEnvironment),
      SLOT(IBreEnvironment, Unused7, 7),
      SLOT(IBreEnvironment, Unused12, 12),
      SLOT(IBreEnvironment, GetPropertyPackage, 13),
      SLOT(IBreEnvironment, GetPhysProp, 14),
      SLOT(IBreEnvironment, NewPhysProp, 15),
      SLOT(IBreEnvironment, Unused16, 16),
      SLOT(IBreEnvironment, Unused18, 18),
      SLOT(IBreEnvironment, GetComponentList, 19),

      BASE_SLOTS(IBrePropertyPackage),
      SLOT(IBrePropertyPackage, Unused7, 7),
      SLOT(IBrePropertyPackage, Unused9, 9),
      SLOT(IBrePropertyPackage, Load, 10),

      BASE_SLOTS(IBreComponentList),
      SLOT(IBreComponentList, Unused7, 7),
      SLOT(IBreComponentList, Unused15, 15),
      SLOT(IBreComponentList, AddComponents, 16),

      BASE_SLOTS(IPhysProp),
      SLOT(IPhysProp, Unused7, 7),
      SLOT(IPhysProp, Unused9, 9),
      SLOT(IPhysProp, CalcComponent, 10),
      SLOT(IPhysProp, CalcComponent_dT, 11),
      SLOT(IPhysProp, CalcInterPhase, 12),
      SLOT(IPhysProp, CalcInterPhase_dT, 13),
      SLOT(IPhysProp, CalcMixture, 14),
      SLOT(IPhysProp, CalcMixture_dT, 15),
      SLOT(IPhysProp, CalcPure, 16),
      SLOT(IPhysProp, CalcPure_dT, 17),
      SLOT(IPhysProp, Unused18, 18),
      SLOT(IPhysProp, Unused19, 19),
      SLOT(IPhysProp, GetComponents, 20),
      SLOT(IPhysProp, PutComponents, 21),

      BASE_SLOTS(IBreStream),
      SLOT(IBreStream, Unused7, 7),
      SLOT(IBreStream, Unused8, 8),
      SLOT(IBreStream, PutEnvironment, 9),
      SLOT(IBreStream, Unused10, 10),
      SLOT(IBreStream, Unused11, 11),
      SLOT(IBreStream, GetComposition, 12),
      SLOT(IBreStream, PutComposition, 13),
      SLOT(IBreStream, GetPhaseValue, 14),
      SLOT(IBreStream, GetValue, 15),

      BASE_SLOTS(IBreFlash),
      SLOT(IBreFlash, Unused7, 7),
      SLOT(IBreFlash, Unused9, 9),
      SLOT(IBreFlash, Solve, 10),
  };
  // EXPECT_EQ does not stop the loop, so one run names each operation that has moved, not just the
  // first.
  for (const SlotCase& c : cases) EXPECT_EQ(c.actual, c.expected) << c.operation;
}

}  // namespace
