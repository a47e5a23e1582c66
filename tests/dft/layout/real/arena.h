// A guarded stretch of memory holding one side of a layout routine's data,
// addressed by signed element offsets from an origin that may sit at any
// byte position. The interior starts as random bytes; the test replays the
// routine's definition on a copy of those bytes and then compares the whole
// interior byte for byte, which checks the values written, that every
// position between them kept its bytes, and (through the guards) that
// nothing beyond the extreme positions was touched.
#ifndef NXR_TESTS_LAYOUTREAL_ARENA_H
#define NXR_TESTS_LAYOUTREAL_ARENA_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/guarded_buffer.h"
#include "kit/random_data.h"

namespace nxr::test {

class Arena {
 public:
  // Room for element offsets min_offset..max_offset of element_size bytes,
  // with the origin shifted by byte_shift (0..63) from a 64-byte boundary.
  Arena(int64_t min_offset, int64_t max_offset, int element_size, int byte_shift, Random& random)
      : element_size_(element_size),
        buffer_(static_cast<std::size_t>((max_offset - min_offset + 1) * element_size + 128),
                GuardOptions{Interior::zero, Alignment::aligned, 64}) {
    for (unsigned char& byte : buffer_) byte = static_cast<unsigned char>(random.below(256));
    origin_ = 64 + byte_shift - min_offset * element_size;
    expected_.assign(buffer_.begin(), buffer_.end());
  }
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;

  void* origin() { return buffer_.data() + origin_; }
  // Byte position of an element in the interior and in the expected copy.
  unsigned char* at(int64_t offset) { return buffer_.data() + origin_ + offset * element_size_; }
  unsigned char* expected_at(int64_t offset) {
    return expected_.data() + origin_ + offset * element_size_;
  }
  template <class T> T value(int64_t offset) {
    T result;
    std::memcpy(&result, at(offset), sizeof result);
    return result;
  }
  template <class T> void set(int64_t offset, T value) { std::memcpy(at(offset), &value, sizeof value); }
  // The interior as it stands now becomes what is expected after the call.
  void expect_unchanged() { expected_.assign(buffer_.begin(), buffer_.end()); }

  ::testing::AssertionResult matches() const {
    if (!buffer_.guards_intact()) return buffer_.guards_intact();
    const auto mismatch = std::mismatch(expected_.begin(), expected_.end(), buffer_.begin());
    if (mismatch.first == expected_.end()) return ::testing::AssertionSuccess();
    const int64_t byte = (mismatch.first - expected_.begin()) - origin_;
    const int64_t element = byte >= 0 ? byte / element_size_ : -((-byte + element_size_ - 1) / element_size_);
    return ::testing::AssertionFailure() << "first wrong byte at element offset " << element
                                         << " (byte " << byte << " from the origin)";
  }

 private:
  int element_size_;
  GuardedBuffer<unsigned char> buffer_;
  int64_t origin_ = 0;
  std::vector<unsigned char> expected_;
};

// Lowest and highest of i * a + j * b over i < count, j < n (both >= 1).
inline std::pair<int64_t, int64_t> offset_range(int64_t n, int64_t count, int64_t stride,
                                                int64_t distance) {
  const int64_t ends[2] = {0, (count - 1) * distance};
  const int64_t steps[2] = {0, (n - 1) * stride};
  int64_t low = 0, high = 0;
  for (int64_t a : ends)
    for (int64_t b : steps) {
      low = std::min(low, a + b);
      high = std::max(high, a + b);
    }
  return {low, high};
}

}  // namespace nxr::test

#endif
