// count sequences of `length` elements, element i of sequence t at
// base[t * distance + i * stride], in a guarded buffer just large enough
// for every position the layout reaches (negative strides and distances
// included). Elements are reals or complex values.
#ifndef NXR_TESTS_REALBATCH_STRIDED_ARRAY_H
#define NXR_TESTS_REALBATCH_STRIDED_ARRAY_H

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kit/kit.h"

namespace nxr::test::realbatch {

struct Layout1d {
  std::int64_t stride, distance;
};

template <class E>
class StridedArray {
 public:
  StridedArray(std::int64_t length, Layout1d layout, std::int64_t count, Interior interior)
      : length_(length), layout_(layout), count_(count), buffer_(size_for(), {interior}) {}

  E* base() { return buffer_.data() + offset_; }
  E& at(std::int64_t t, std::int64_t i) {
    return base()[t * layout_.distance + i * layout_.stride];
  }
  GuardedBuffer<E>& buffer() { return buffer_; }
  std::int64_t stride() const { return layout_.stride; }
  std::int64_t distance() const { return layout_.distance; }

  // Sequence t, `length` elements (or fewer, from the start).
  std::vector<E> sequence(std::int64_t t, std::int64_t length = -1) {
    if (length < 0) length = length_;
    std::vector<E> values;
    for (std::int64_t i = 0; i < length; ++i) values.push_back(at(t, i));
    return values;
  }
  void set_sequence(std::int64_t t, const std::vector<E>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) at(t, static_cast<std::int64_t>(i)) = values[i];
  }
  // A snapshot of the whole interior, for bitwise comparisons.
  std::vector<unsigned char> bytes() const {
    const auto* first = reinterpret_cast<const unsigned char*>(buffer_.data());
    return {first, first + buffer_.size() * sizeof(E)};
  }

 private:
  std::size_t size_for() {
    std::int64_t low = 0, high = 0;
    if (count_ > 0 && length_ > 0) {
      const std::int64_t corners[] = {0, (count_ - 1) * layout_.distance,
                                      (length_ - 1) * layout_.stride,
                                      (count_ - 1) * layout_.distance + (length_ - 1) * layout_.stride};
      low = *std::min_element(std::begin(corners), std::end(corners));
      high = *std::max_element(std::begin(corners), std::end(corners));
    }
    offset_ = -low;
    return static_cast<std::size_t>(high - low + 1);
  }

  std::int64_t length_;
  Layout1d layout_;
  std::int64_t count_;
  std::int64_t offset_ = 0;
  GuardedBuffer<E> buffer_;
};

}  // namespace nxr::test::realbatch

#endif
