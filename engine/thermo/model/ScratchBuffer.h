// Scratch storage for one call: on the stack for the mixtures the engine meets, on the
// heap only for very long component lists. Keeps the flash's inner loop allocation-free.
#pragma once

#include <cstddef>
#include <vector>

namespace zivare::thermo {

class ScratchBuffer {
 public:
  explicit ScratchBuffer(std::size_t doubles) : data_(inline_) {
    if (doubles > kInline) {
      heap_.resize(doubles);
      data_ = heap_.data();
    }
  }
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;
  double* data() { return data_; }

 private:
  static constexpr std::size_t kInline = 384;
  double inline_[kInline];
  std::vector<double> heap_;
  double* data_;
};

}  // namespace zivare::thermo
