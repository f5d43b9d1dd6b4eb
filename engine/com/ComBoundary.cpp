/*
 * Turns whatever exception a COM method body threw into an HRESULT plus an IErrorInfo description
 * for the calling thread. failWithCurrentException rethrows the exception, picks the code and text
 * by its type, and passes them to reportFailure, which publishes the text and returns the same
 * code.
 */
#include "engine/com/ComBoundary.h"

#include <new>

#include "common/ComOwners.h"
#include "common/ComPtr.h"
#include "engine/com/EngineErrors.h"
#include "engine/thermo/model/Mixture.h"

namespace zivare::com {
namespace {

HRESULT hrOfThermo(const thermo::ThermoError& e) {
  switch (e.kind()) {
    case thermo::ThermoError::Kind::InvalidInput:
    case thermo::ThermoError::Kind::OutsideDomain: return E_INVALIDARG;
    case thermo::ThermoError::Kind::NotConverged: return kNotConverged;
    default: return kUnsupported;
  }
}

}  // namespace

// Describing the error is best effort: if the error object cannot be made, hr is still returned
// unchanged.
HRESULT reportFailure(HRESULT hr, const char* source, Operation op, const char* what, const IID& iid) noexcept {
  try {
    const std::string description = std::string(source) + "." + operationName(op) + ": " + what;
    kovax::ComPtr<ICreateErrorInfo> create;
    if (FAILED(CreateErrorInfo(create.put()))) return hr;
    kovax::Bstr text(description);
    kovax::Bstr from(source);
    create->SetGUID(iid);
    create->SetSource(from.get());
    create->SetDescription(text.get());
    kovax::ComPtr<IErrorInfo> info;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, info.putVoid()))) SetErrorInfo(0, info.get());
  } catch (...) {
    // The description is lost; the HRESULT still tells the caller what happened.
  }
  return hr;
}

HRESULT failWithCurrentException(Operation op, const char* source, const IID& iid) noexcept {
  try {
    // Needs an exception in flight, so call it only from a catch block; a bare throw without one
    // ends the process.
    throw;
  } catch (const EngineError& e) {
    return reportFailure(e.hr(), source, op, e.what(), iid);
  } catch (const thermo::ThermoError& e) {
    return reportFailure(hrOfThermo(e), source, op, e.what(), iid);
  } catch (const kovax::ComError& e) {
    return reportFailure(e.hr(), source, op, "a COM call inside the engine failed", iid);
  } catch (const std::bad_alloc&) {
    return reportFailure(E_OUTOFMEMORY, source, op, "out of memory", iid);
  } catch (const std::exception& e) {
    // This handler must stay below the specific ones, since it would also catch EngineError and
    // bad_alloc and lose their codes.
    return reportFailure(E_FAIL, source, op, e.what(), iid);
  } catch (...) {
    return reportFailure(E_FAIL, source, op, "internal failure of unknown kind", iid);
  }
}

}  // namespace zivare::com
