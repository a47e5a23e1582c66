// Reads the fuzzer's input as a stream of choices. An exhausted input keeps
// answering zeros, so every byte string, however short, decodes to a
// complete sequence of calls: the first choice of every table is the
// plainest, most valid one.
#ifndef NXR_TESTS_FUZZ_BYTE_SOURCE_H
#define NXR_TESTS_FUZZ_BYTE_SOURCE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>

namespace nxr::fuzz {

class ByteSource {
 public:
  explicit ByteSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool exhausted() const { return position_ >= bytes_.size(); }

  std::uint8_t byte() { return exhausted() ? 0 : bytes_[position_++]; }

  // A little-endian word of `count` bytes (at most 8).
  std::uint64_t word(std::size_t count) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < count; ++i) value |= static_cast<std::uint64_t>(byte()) << (8 * i);
    return value;
  }
  std::int32_t any_int() { return static_cast<std::int32_t>(word(4)); }
  long any_long() { return static_cast<long>(word(8)); }
  double any_double() {
    const std::uint64_t bits = word(8);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  // An index below `count` (count > 0).
  std::size_t below(std::size_t count) { return byte() % count; }
  // True with probability about numerator/256; false for a zero byte, so
  // that the rare choices are never the default.
  bool chance(unsigned numerator) { return byte() >= 256 - numerator; }

  template <class T, std::size_t N> const T& pick(const T (&table)[N]) { return table[below(N)]; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

}  // namespace nxr::fuzz

#endif
