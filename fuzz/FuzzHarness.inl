// Templates of FuzzHarness.h.
#pragma once

#include <cstring>

namespace kovax::fuzz {

template <class Call>
void callWithHostTraps(const char* routine, Call&& call) {
  enableHostTraps();
  call();
  checkHostTrapsRestored(routine);
}

template <class T>
GuardedArray<T>::GuardedArray(std::size_t count, T fill) : cells_(count + 2 * kGuard, fill) {
  before_ = cells_;
}

template <class T>
void GuardedArray<T>::checkWrittenBelow(const char* what, std::size_t written) const {
  const std::size_t end = cells_.size() - kGuard;
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const bool mayChange = i >= kGuard && i < end && i - kGuard < written;
    if (!mayChange && std::memcmp(&cells_[i], &before_[i], sizeof(T)) != 0)
      fail("%s: element %td written outside the routine's outputs (%zu may be written)", what,
           static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(kGuard), written);
  }
}

template <class T>
void GuardedArray<T>::checkUnchanged(const char* what, std::size_t from, std::size_t to) const {
  for (std::size_t i = 0; i < cells_.size(); ++i) {
    const bool inRange = i >= kGuard + from && i < kGuard + to;
    const bool guard = i < kGuard || i >= cells_.size() - kGuard;
    if ((inRange || guard) && std::memcmp(&cells_[i], &before_[i], sizeof(T)) != 0)
      fail("%s: element %td changed, the routine only reads it", what,
           static_cast<std::ptrdiff_t>(i) - static_cast<std::ptrdiff_t>(kGuard));
  }
}

}  // namespace kovax::fuzz
