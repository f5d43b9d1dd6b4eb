// The host's flash codes: the two variables each one fixes, in the order of its two
// values. What a flash does with a code follows from this table alone: the value that is
// a pressure takes the stream's when not above 0, and the stream vector gets back the
// temperature or pressure the code leaves free.
#pragma once

#include <cstdint>

#include "interfaces/HostStreamLayout.h"

namespace kovax::flashcode {

enum class Variable {
  Temperature,
  Pressure,
  VapourFraction,
  HeatDuty,        // added to the stream's specific enthalpy
  EntropyFlow,     // added to the stream's specific entropy
  InternalEnergy,  // no flash takes it
};

struct FlashCode {
  int32_t code;
  Variable first, second;
  bool supported;
};

inline constexpr FlashCode kFlashCodes[] = {
    {1, Variable::Pressure, Variable::HeatDuty, true},          {2, Variable::Temperature, Variable::Pressure, true},
    {3, Variable::Pressure, Variable::VapourFraction, true},    {4, Variable::Temperature, Variable::HeatDuty, true},
    {5, Variable::Temperature, Variable::VapourFraction, true}, {6, Variable::Pressure, Variable::EntropyFlow, true},
    {7, Variable::Pressure, Variable::InternalEnergy, false},
};

// The code's entry, or nullptr for a code the host does not have.
constexpr const FlashCode* FlashCodeOf(int32_t code) {
  for (const FlashCode& entry : kFlashCodes)
    if (entry.code == code) return &entry;
  return nullptr;
}

// The variable's symbol as people write a flash: "T", "P", "VF", "H", "S", "U".
constexpr const char* Symbol(Variable variable) {
  switch (variable) {
    case Variable::Temperature: return "T";
    case Variable::Pressure: return "P";
    case Variable::VapourFraction: return "VF";
    case Variable::HeatDuty: return "H";
    case Variable::EntropyFlow: return "S";
    case Variable::InternalEnergy: return "U";
  }
  return "?";
}

constexpr bool Fixes(const FlashCode& code, Variable variable) {
  return code.first == variable || code.second == variable;
}

// Which of the two values (1 or 2) is a pressure; 0 when neither is.
constexpr int PressureValue(const FlashCode& code) {
  return code.first == Variable::Pressure ? 1 : code.second == Variable::Pressure ? 2 : 0;
}

// The stream slot an updated stream gets the flash's result in (temperature or pressure,
// whichever the code leaves free); -1 when the code fixes both.
constexpr int FreeStreamSlot(const FlashCode& code) {
  if (!Fixes(code, Variable::Temperature)) return streamslot::kTemperature;
  if (!Fixes(code, Variable::Pressure)) return streamslot::kPressure;
  return -1;
}

}  // namespace kovax::flashcode
