// The floating-point state of a host that runs with exceptions unmasked: traps on invalid
// operation, division by zero and overflow, set and read the way each platform's runtime
// does it (feenableexcept natively, _control87 on Windows).
#pragma once

#include <cstdint>
#include <string>

namespace kovax::test {

// The control and status words that matter to a caller.
struct FloatingPointState {
  uint32_t control = 0;     // trap masks and rounding as the C runtime reports them
  uint32_t sseControl = 0;  // natively: MXCSR without its flags (DAZ and FTZ included)
  uint32_t x87Control = 0;  // natively: the x87 control word
  uint32_t raised = 0;      // exception flags raised
  bool operator==(const FloatingPointState& o) const {
    return control == o.control && sseControl == o.sseControl && x87Control == o.x87Control && raised == o.raised;
  }
  std::string describe() const;
};

FloatingPointState currentFloatingPointState();
// Unmasks the three traps and clears the flags; the state before, for restoring.
FloatingPointState enableHostTraps();
void restoreFloatingPoint(const FloatingPointState& before);

}  // namespace kovax::test
