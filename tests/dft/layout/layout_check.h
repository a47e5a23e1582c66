// Shared pieces of the layout tests: interleaved complex buffers addressed
// by signed element offsets, filled with distinct random bit patterns, and
// bit-for-bit comparison.
#ifndef NXR_TESTS_LAYOUT_LAYOUT_CHECK_H
#define NXR_TESTS_LAYOUT_LAYOUT_CHECK_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/kit.h"

namespace nxr::test::layout_check {

// A guarded buffer holding complex elements at offsets lowest .. highest
// from a base pointer, the base shifted by `shift` scalars from the 64-byte
// aligned interior so that every alignment class of the element is tried.
template <class S>
class ComplexArea {
 public:
  ComplexArea(std::int64_t lowest, std::int64_t highest, std::int64_t shift, Interior interior)
      : lowest_(lowest),
        shift_(shift),
        buffer_(static_cast<std::size_t>(2 * (highest - lowest + 1) + shift),
                GuardOptions{interior, Alignment::aligned, 0}) {}
  S* base() { return buffer_.data() + shift_ + 2 * (-lowest_); }
  S* element(std::int64_t offset) { return base() + 2 * offset; }
  GuardedBuffer<S>& buffer() { return buffer_; }
  // Random values in the whole interior.
  void randomise(Random& random) {
    for (std::size_t k = 0; k < buffer_.size(); ++k) buffer_[k] = static_cast<S>(random.uniform());
  }
  std::vector<unsigned char> bytes() const {
    const auto* start = reinterpret_cast<const unsigned char*>(buffer_.data());
    return {start, start + buffer_.size() * sizeof(S)};
  }

 private:
  std::int64_t lowest_;
  std::int64_t shift_;
  GuardedBuffer<S> buffer_;
};

// Lowest and highest of i * stride + j * dist over i < n, j < m.
inline std::pair<std::int64_t, std::int64_t> offset_range(std::int64_t n, std::int64_t stride,
                                                          std::int64_t m, std::int64_t dist) {
  const std::int64_t a = (n - 1) * stride, b = (m - 1) * dist;
  return {std::min<std::int64_t>(0, a) + std::min<std::int64_t>(0, b),
          std::max<std::int64_t>(0, a) + std::max<std::int64_t>(0, b)};
}

template <class S>
void copy_element(S* to, const S* from) {
  std::memcpy(to, from, 2 * sizeof(S));
}

}  // namespace nxr::test::layout_check

#endif
