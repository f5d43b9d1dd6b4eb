// The automation arguments of the engine's operations, checked on the way in and made on
// the way out. Every check failure is an E_INVALIDARG EngineError naming the argument and
// the value that was wrong.
#pragma once

#include <cstddef>
#include <string>

#include "common/KovaxCom.h"
#include "engine/com/EnvironmentState.h"

namespace zivare::com {

// A VT_R8 array argument from 0 with exactly `length` elements, read in place.
class DoubleArrayArg {
 public:
  DoubleArrayArg(SAFEARRAY** array, std::size_t length, const char* what);
  DoubleArrayArg(const DoubleArrayArg&) = delete;
  DoubleArrayArg& operator=(const DoubleArrayArg&) = delete;
  const double* data() const { return data_; }

 private:
  const double* data_ = nullptr;
};

// A new VT_R8 array from 0 holding values[0..length).
SAFEARRAY* newDoubleArray(const double* values, std::size_t length);
// A new VT_DISPATCH array of new component objects (element interface IBreComponent).
SAFEARRAY* newComponentArray(const ComponentList& components, std::size_t length);

// The components of a VT_ARRAY|VT_DISPATCH argument, each an engine component object.
ComponentList componentsOfVariant(const VARIANT& components, const char* what);
// A text argument (VT_BSTR).
std::string textOfVariant(const VARIANT& v, const char* what);
// A number argument (VT_R8; VT_R4, VT_I4 and VT_I2 are converted).
double numberOfVariant(const VARIANT& v, const char* what);

std::string variantTypeName(VARTYPE vt);

}  // namespace zivare::com
