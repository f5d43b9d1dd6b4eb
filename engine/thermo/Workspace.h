// Scratch storage for one call: on the stack for the mixtures the engine meets, on the
// heap only for very long component lists. Keeps the flash's inner loop allocation-free.
#pragma once

#include <cstddef>
#include <vector>

namespace zivare::thermo {

class Workspace {
 public:
  explicit Workspace(std::size_t doubles) : data_(inline_) {
    if (doubles > kInline) {
      heap_.resize(doubles);
      data_ = heap_.data();
    }
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  double* data() { return data_; }

 private:
  static constexpr std::size_t kInline = 384;
  double inline_[kInline];
  std::vector<double> heap_;
  double* data_;
};

}  // namespace zivare::thermo
