// The engine's failures, with its own wording; the COM layer maps each kind to an HRESULT.
#pragma once

#include <stdexcept>
#include <string>

namespace zivare::thermo {

// A failure with the engine's own wording, e.g. "temperature must be above zero, got -3 K".
// The COM layer turns it into E_INVALIDARG (InvalidInput, OutsideDomain) or an engine HRESULT.
class ThermoError : public std::runtime_error {
 public:
  // OutsideDomain: a flash specification that no state of the model's domain meets, found
  // by the search itself (so the flash does not take it for an iterate gone astray).
  enum class Kind { InvalidInput, NotConverged, Unsupported, OutsideDomain };
  ThermoError(Kind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
};

}  // namespace zivare::thermo
