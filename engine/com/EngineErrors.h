// The engine's own failure codes (FACILITY_ITF) and the exception that carries one to the
// COM boundary. The codes start at 0x80040301, above the range the system has message
// texts for, so that a client shows the engine's description instead of a system text.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/KovaxCom.h"

namespace zivare::com {

constexpr HRESULT engineCode(uint32_t code) { return static_cast<HRESULT>(0x80040000u | code); }

inline constexpr HRESULT kNotConverged = engineCode(0x301);      // a flash or root search did not converge
inline constexpr HRESULT kUnknownPackage = engineCode(0x302);    // Load: no property package of that name
inline constexpr HRESULT kNoPackage = engineCode(0x303);         // a calculation before Load
inline constexpr HRESULT kUnknownComponent = engineCode(0x304);  // Item: CAS number not in the database
inline constexpr HRESULT kNoEnvironment = engineCode(0x305);     // stream or flash without PutEnvironment
inline constexpr HRESULT kNoComposition = engineCode(0x306);     // Solve before PutComposition
inline constexpr HRESULT kNotSolved = engineCode(0x307);         // a stream value before Solve
inline constexpr HRESULT kPhaseAbsent = engineCode(0x308);       // a phase the flash result does not have
inline constexpr HRESULT kForeignObject = engineCode(0x309);     // an object this engine did not make
inline constexpr HRESULT kUnsupported = engineCode(0x30A);       // a model feature the engine lacks

// A failure with an HRESULT of its own and a description for IErrorInfo.
class EngineError : public std::runtime_error {
 public:
  EngineError(HRESULT hr, const std::string& what) : std::runtime_error(what), hr_(hr) {}
  HRESULT hr() const { return hr_; }

 private:
  HRESULT hr_;
};

[[noreturn]] inline void invalidArgument(const std::string& what) { throw EngineError(E_INVALIDARG, what); }

}  // namespace zivare::com
