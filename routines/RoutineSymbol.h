// The name a host looks an exported routine up by, from the routine's own declaration:
// on 32-bit Windows the decorated stdcall name (_NAME@bytes of its arguments), elsewhere
// the plain name. KOVAX_ROUTINE_SYMBOL(KOVAX_TAVBRE) names nothing but the declaration.
#pragma once

#include <string>

#include "common/KovaxCall.h"
#include "routines/KovaxRoutines.h"

namespace kovax {

// The stack bytes of one argument: each takes a whole number of 4-byte slots.
template <class... Arguments>
constexpr int ArgumentBytes() {
  return (0 + ... + static_cast<int>((sizeof(Arguments) + 3) / 4 * 4));
}

// Only the pointer's type is read: the routine itself is neither called nor linked.
template <class Result, class... Arguments>
std::string RoutineSymbol(const char* plain, Result(KOVAX_STDCALL*)(Arguments...)) {
#if defined(_WIN32) && !defined(_WIN64)
  return "_" + std::string(plain) + "@" + std::to_string(ArgumentBytes<Arguments...>());
#else
  return plain;
#endif
}

}  // namespace kovax

#define KOVAX_ROUTINE_SYMBOL(routine) ::kovax::RoutineSymbol(#routine, static_cast<decltype(&routine)>(nullptr))
