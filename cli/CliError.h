// A user's input the command cannot use: one line naming the value and what is allowed.
#pragma once

#include <stdexcept>
#include <string>

namespace kovax::cli {

class BadInput : public std::runtime_error {
 public:
  explicit BadInput(const std::string& what) : std::runtime_error(what) {}
};

// Exit codes: 0 success, 1 a routine reported a failure, 2 bad input or set-up.
inline constexpr int kExitFailure = 1;
inline constexpr int kExitBadInput = 2;

}  // namespace kovax::cli
