/*
 * Checks the arrays and variants a client passes in and builds the arrays handed back. Incoming
 * values go through tests ordered so that each one makes the next read valid: pointer, dimensions,
 * element type, then bounds and data. A mismatch ends in invalidArgument with a text naming the
 * argument and what was found. Numeric input is read in place, while component arrays are turned
 * into a list of the engine's own component pointers.
 */
#include "engine/com/ArrayArgs.h"

#include "common/ComOwners.h"
#include "engine/com/ComObject.h"
#include "engine/com/Component.h"

namespace zivare::com {

// The flag bits become prefixes and the low twelve bits choose the name: 0x2005 gives
// "VT_ARRAY|VT_R8", and a type not listed, such as 11, gives "variant type 11".
std::string variantTypeName(VARTYPE vt) {
  std::string s;
  if (vt & VT_ARRAY) s = "VT_ARRAY|";
  if (vt & VT_BYREF) s += "VT_BYREF|";
  switch (vt & 0x0FFF) {
    case VT_EMPTY: return s + "VT_EMPTY";
    case VT_I2: return s + "VT_I2";
    case VT_I4: return s + "VT_I4";
    case VT_R4: return s + "VT_R4";
    case VT_R8: return s + "VT_R8";
    case VT_BSTR: return s + "VT_BSTR";
    case VT_DISPATCH: return s + "VT_DISPATCH";
    case VT_ERROR: return s + "VT_ERROR";
    case VT_VARIANT: return s + "VT_VARIANT";
    case VT_UNKNOWN: return s + "VT_UNKNOWN";
    default: return s + "variant type " + std::to_string(vt & 0x0FFF);
  }
}

// Accepts only a one-dimensional, zero-based VT_R8 array of exactly length elements. data_ points
// into the caller's array and owns nothing, so it must not be used after that array is gone.
DoubleArrayArg::DoubleArrayArg(SAFEARRAY** array, std::size_t length, const char* what) {
  if (!array || !*array) invalidArgument(std::string("no ") + what + " array was given");
  SAFEARRAY* a = *array;
  if (a->cDims != 1)
    invalidArgument(std::string("the ") + what + " array must have one dimension, it has " + std::to_string(a->cDims));
  VARTYPE vt = VT_EMPTY;
  // vt starts as VT_EMPTY, so an array whose type cannot be read is refused and reported as such.
  // The element size is compared as well, because the data is later read as plain doubles.
  if (FAILED(SafeArrayGetVartype(a, &vt)) || vt != VT_R8 || a->cbElements != sizeof(double))
    invalidArgument(std::string("the ") + what + " array must hold VT_R8 values, it holds " + variantTypeName(vt));
  if (a->rgsabound[0].lLbound != 0)
    invalidArgument(std::string("the ") + what + " array must start at index 0, it starts at " +
                    std::to_string(a->rgsabound[0].lLbound));
  if (a->rgsabound[0].cElements != length)
    invalidArgument(std::string("the ") + what + " array must hold " + std::to_string(length) +
                    " values, one per component of the calculator, it holds " +
                    std::to_string(a->rgsabound[0].cElements));
  // Read in place, unlocked: the caller's array cannot change or go during this call, and
  // locking it would cost two more calls on every request.
  if (!a->pvData && length > 0) invalidArgument(std::string("the ") + what + " array holds no data");
  data_ = static_cast<const double*>(a->pvData);
}

// release() gives the array up to the caller, who must destroy it or pass it on.
SAFEARRAY* newDoubleArray(const double* values, std::size_t length) {
  return kovax::SafeArray::doubles(values, static_cast<ULONG>(length)).release();
}

// The array gets the first length components, each in a new wrapper object. components must hold
// at least that many, since the index is not checked here.
SAFEARRAY* newComponentArray(const ComponentList& components, std::size_t length) {
  // Each new object is held only until the array has added its own reference.
  kovax::ComPtr<Component> made;
  return kovax::SafeArray::objects(bre::IID_IBreComponent, static_cast<ULONG>(length),
                                   [&](ULONG i) {
                                     made = Component::create(*components[i]);
                                     return static_cast<IDispatch*>(static_cast<bre::IBreComponent*>(made.get()));
                                   })
      .release();
}

ComponentList componentsOfVariant(const VARIANT& v, const char* what) {
  const VARTYPE vt = V_VT(&v);
  // The comparison is exact, so a variant with VT_BYREF set is refused even when it refers to a
  // suitable array.
  if (vt != (VT_ARRAY | VT_DISPATCH) && vt != (VT_ARRAY | VT_UNKNOWN))
    invalidArgument(std::string("the ") + what + " must be a VT_ARRAY|VT_DISPATCH of components, got " +
                    variantTypeName(vt));
  SAFEARRAY* a = V_ARRAY(&v);
  if (!a) invalidArgument(std::string("the ") + what + " holds no array");
  if (a->cDims != 1)
    invalidArgument(std::string("the ") + what + " array must have one dimension, it has " + std::to_string(a->cDims));
  // The tag is the caller's word only: the elements are read as interface pointers, so the
  // array itself must hold them.
  VARTYPE elements = VT_EMPTY;
  if (FAILED(SafeArrayGetVartype(a, &elements)) || (elements != VT_DISPATCH && elements != VT_UNKNOWN))
    invalidArgument(std::string("the ") + what + " array must hold VT_DISPATCH components, it holds " +
                    variantTypeName(elements));
  if (a->cbElements != sizeof(IUnknown*))
    invalidArgument(std::string("the ") + what + " array must hold interface pointers of " +
                    std::to_string(sizeof(IUnknown*)) + " bytes, its elements have " + std::to_string(a->cbElements) +
                    " bytes");
  const std::size_t n = a->rgsabound[0].cElements;
  ComponentList out;
  out.reserve(n);
  // Holds the lock for the whole loop; its destructor unlocks the array even when a bad element
  // ends the call early.
  kovax::SafeArrayData<IUnknown*> data(a);
  for (std::size_t i = 0; i < n; ++i) {
    if (!data[i]) invalidArgument(std::string("element ") + std::to_string(i) + " of the " + what + " is empty");
    IUnknown* element = data[i];
    kovax::ComPtr<Component> c;
    // Asking for the implementation's private IID, not the public interface, makes the cast to
    // Component valid: an object that merely implements IBreComponent is refused here.
    if (FAILED(element->QueryInterface(Component::kImplementationIid, c.putVoid())) || !c)
      invalidArgument(std::string("element ") + std::to_string(i) + " of the " + what +
                      " is not a component of this engine's database (get components with Item)");
    // The list keeps the address component() returns, not a reference to the wrapper; c drops its
    // reference at the end of each pass.
    out.push_back(&c->component());
  }
  return out;
}

// Other types are not converted to text. A null BSTR counts as empty text.
std::string textOfVariant(const VARIANT& v, const char* what) {
  if (V_VT(&v) != VT_BSTR)
    invalidArgument(std::string("the ") + what + " must be a VT_BSTR text, got " + variantTypeName(V_VT(&v)));
  return kovax::Bstr::toNarrow(V_BSTR(&v));
}

// Both integer types fit a double exactly, and VT_R4 widens without changing its value, so a float
// 0.1 arrives as about 0.100000001. Numbers given as text or by reference are refused.
double numberOfVariant(const VARIANT& v, const char* what) {
  switch (V_VT(&v)) {
    case VT_R8: return V_R8(&v);
    case VT_R4: return v.fltVal;
    case VT_I4: return V_I4(&v);
    case VT_I2: return v.iVal;
    default: invalidArgument(std::string("the ") + what + " must be a VT_R8 number, got " + variantTypeName(V_VT(&v)));
  }
}

}  // namespace zivare::com
