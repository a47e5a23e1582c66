// A buffer with guard zones before and after its interior, to catch writes
// outside an array and reads of elements nobody wrote.
//
// Guards hold a NaN with a payload of our own (0x7FF0DEAD in float,
// 0x7FF8DEADBEEF0BAD in double, or the byte 0xA5 for other types) and are
// compared bit for bit, so a one-element overrun is caught whatever it
// writes. The interior may start filled with a second NaN payload, the
// "never written" marker: an output element still holding it was never
// written, and a read of never-written memory turns results into NaN.
//
// The interior is 64-byte aligned, or deliberately misaligned by one element
// (for code that must cope with any alignment its callers may give).
#ifndef NXR_TESTS_KIT_GUARDED_BUFFER_H
#define NXR_TESTS_KIT_GUARDED_BUFFER_H

#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <span>
#include <sstream>
#include <type_traits>

namespace nxr::test {

inline constexpr std::uint32_t guard_bits_float = 0x7FF0DEADu;
inline constexpr std::uint64_t guard_bits_double = 0x7FF8DEADBEEF0BADull;
inline constexpr std::uint32_t marker_bits_float = 0x7FC0FEEDu;
inline constexpr std::uint64_t marker_bits_double = 0x7FF80000FEEDF00Dull;
inline constexpr unsigned char guard_byte = 0xA5;
inline constexpr unsigned char marker_byte = 0x5A;

enum class Interior { never_written, zero };
enum class Alignment { aligned, misaligned };

struct GuardOptions {
  Interior interior = Interior::never_written;
  Alignment alignment = Alignment::aligned;
  // Guard size in elements; 0 picks max(16 elements, 256 bytes).
  std::size_t guard_elements = 0;
};

template <class T> class GuardedBuffer {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  explicit GuardedBuffer(std::size_t count, GuardOptions options = {})
      : count_(count), options_(options) {
    guard_ = options.guard_elements ? options.guard_elements
                                    : std::max<std::size_t>(16, (256 + sizeof(T) - 1) / sizeof(T));
    const std::size_t shift = options.alignment == Alignment::misaligned ? sizeof(T) : 0;
    // Room for the front guard rounded up to 64 bytes, the shift, the
    // interior and the back guard.
    front_bytes_ = (guard_ * sizeof(T) + 63) / 64 * 64;
    total_bytes_ = front_bytes_ + shift + (count_ + guard_) * sizeof(T);
    storage_ = static_cast<unsigned char*>(
        ::operator new(total_bytes_, std::align_val_t(64)));
    interior_ = storage_ + front_bytes_ + shift;
    fill_pattern(storage_, static_cast<std::size_t>(interior_ - storage_), true);
    fill_pattern(interior_ + count_ * sizeof(T), guard_ * sizeof(T), true);
    if (options.interior == Interior::never_written)
      mark_unwritten();
    else
      std::memset(interior_, 0, count_ * sizeof(T));
  }
  ~GuardedBuffer() { ::operator delete(storage_, std::align_val_t(64)); }
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  T* data() { return reinterpret_cast<T*>(interior_); }
  const T* data() const { return reinterpret_cast<const T*>(interior_); }
  std::size_t size() const { return count_; }
  T& operator[](std::size_t i) { return data()[i]; }
  const T& operator[](std::size_t i) const { return data()[i]; }
  std::span<T> span() { return {data(), count_}; }
  std::span<const T> span() const { return {data(), count_}; }
  T* begin() { return data(); }
  T* end() { return data() + count_; }
  const T* begin() const { return data(); }
  const T* end() const { return data() + count_; }
  std::size_t guard_elements() const { return guard_; }

  // Refills the interior with the never-written marker.
  void mark_unwritten() { fill_pattern(interior_, count_ * sizeof(T), false); }
  // Copies values into the interior (the rest keeps its content).
  void assign(std::span<const T> values) {
    std::copy(values.begin(), values.begin() + std::min(values.size(), count_), data());
  }

  // Success when both guard zones are bit-for-bit intact; otherwise names the
  // zone and the first and last changed element relative to the interior
  // (-1 is the element just before it, size() the one just after).
  ::testing::AssertionResult guards_intact() const {
    const auto front = changed_range(storage_, static_cast<std::size_t>(interior_ - storage_));
    const auto back = changed_range(interior_ + count_ * sizeof(T), guard_ * sizeof(T));
    if (!front && !back) return ::testing::AssertionSuccess();
    std::ostringstream text;
    const std::ptrdiff_t front_length = interior_ - storage_;
    if (front)
      text << "guard before the array overwritten at elements "
           << element_of(static_cast<std::ptrdiff_t>(front->first) - front_length) << " .. "
           << element_of(static_cast<std::ptrdiff_t>(front->second) - front_length) << "; ";
    if (back)
      text << "guard after the array overwritten at elements "
           << static_cast<std::ptrdiff_t>(count_) + element_of(static_cast<std::ptrdiff_t>(back->first)) << " .. "
           << static_cast<std::ptrdiff_t>(count_) + element_of(static_cast<std::ptrdiff_t>(back->second)) << "; ";
    return ::testing::AssertionFailure() << text.str() << "(array of " << count_ << " elements)";
  }
  bool check_guards() const { return static_cast<bool>(guards_intact()); }

  // Index of the first interior element still holding the never-written
  // marker (in any of its scalar parts), if any.
  std::optional<std::size_t> first_unwritten(std::size_t from = 0, std::size_t to = SIZE_MAX) const {
    to = std::min(to, count_);
    for (std::size_t i = from; i < to; ++i)
      if (is_marker(interior_ + i * sizeof(T))) return i;
    return std::nullopt;
  }
  std::size_t count_unwritten() const {
    std::size_t total = 0;
    for (std::size_t i = 0; i < count_; ++i) total += is_marker(interior_ + i * sizeof(T)) ? 1 : 0;
    return total;
  }
  // Success when no element in [from, to) still holds the marker.
  ::testing::AssertionResult all_written(std::size_t from = 0, std::size_t to = SIZE_MAX) const {
    const auto first = first_unwritten(from, to);
    if (!first) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "element " << *first << " of " << count_
                                         << " was never written";
  }

 private:
  // Scalar unit of the pattern: float or double parts, or bytes.
  using Scalar = std::conditional_t<
      std::is_same_v<T, float> || std::is_same_v<T, std::complex<float>>, float,
      std::conditional_t<std::is_same_v<T, double> || std::is_same_v<T, std::complex<double>>,
                         double, unsigned char>>;

  static void fill_pattern(unsigned char* at, std::size_t bytes, bool guard) {
    if constexpr (std::is_same_v<Scalar, float>) {
      const std::uint32_t bits = guard ? guard_bits_float : marker_bits_float;
      fill_repeated<sizeof bits>(at, bytes, &bits);
    } else if constexpr (std::is_same_v<Scalar, double>) {
      const std::uint64_t bits = guard ? guard_bits_double : marker_bits_double;
      fill_repeated<sizeof bits>(at, bytes, &bits);
    } else {
      std::memset(at, guard ? guard_byte : marker_byte, bytes);
    }
  }
  // Fills a byte range with a repeated pattern aligned to the interior, so
  // that guard elements keep the layout of elements of T.
  // Byte by byte only up to the first address on a pattern boundary and
  // after the last: a division per byte made marking the interior of a large
  // buffer cost as much as the transform under test.
  template <std::size_t width>
  static void fill_repeated(unsigned char* at, std::size_t bytes, const void* pattern) {
    const auto* source = static_cast<const unsigned char*>(pattern);
    std::size_t i = 0;
    for (; i < bytes && reinterpret_cast<std::uintptr_t>(at + i) % width != 0; ++i)
      at[i] = source[reinterpret_cast<std::uintptr_t>(at + i) % width];
    for (; i + width <= bytes; i += width) std::memcpy(at + i, source, width);
    for (; i < bytes; ++i) at[i] = source[reinterpret_cast<std::uintptr_t>(at + i) % width];
  }
  std::optional<std::pair<std::size_t, std::size_t>> changed_range(const unsigned char* at,
                                                                   std::size_t bytes) const {
    // The pattern depends on the address only, as when it was filled.
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(at);
    std::optional<std::pair<std::size_t, std::size_t>> range;
    for (std::size_t i = 0; i < bytes; ++i)
      if (at[i] != expected_guard_byte(start + i)) {
        if (!range) range = std::make_pair(i, i);
        range->second = i;
      }
    return range;
  }
  static unsigned char expected_guard_byte(std::uintptr_t address) {
    if constexpr (std::is_same_v<Scalar, float>) {
      const std::uint32_t bits = guard_bits_float;
      return reinterpret_cast<const unsigned char*>(&bits)[address % sizeof bits];
    } else if constexpr (std::is_same_v<Scalar, double>) {
      const std::uint64_t bits = guard_bits_double;
      return reinterpret_cast<const unsigned char*>(&bits)[address % sizeof bits];
    } else {
      return guard_byte;
    }
  }
  static bool is_marker(const unsigned char* element) {
    if constexpr (std::is_same_v<Scalar, float>) {
      for (std::size_t part = 0; part < sizeof(T) / 4; ++part) {
        std::uint32_t bits;
        std::memcpy(&bits, element + 4 * part, 4);
        if (bits == marker_bits_float) return true;
      }
      return false;
    } else if constexpr (std::is_same_v<Scalar, double>) {
      for (std::size_t part = 0; part < sizeof(T) / 8; ++part) {
        std::uint64_t bits;
        std::memcpy(&bits, element + 8 * part, 8);
        if (bits == marker_bits_double) return true;
      }
      return false;
    } else {
      for (std::size_t i = 0; i < sizeof(T); ++i)
        if (element[i] != marker_byte) return false;
      return true;
    }
  }
  // Element holding a byte offset from the interior start (floor division,
  // so the bytes just before the interior belong to element -1).
  static std::ptrdiff_t element_of(std::ptrdiff_t byte) {
    const std::ptrdiff_t width = static_cast<std::ptrdiff_t>(sizeof(T));
    return byte >= 0 ? byte / width : -((-byte + width - 1) / width);
  }

  std::size_t count_;
  GuardOptions options_;
  std::size_t guard_ = 0;
  std::size_t front_bytes_ = 0;
  std::size_t total_bytes_ = 0;
  unsigned char* storage_ = nullptr;
  unsigned char* interior_ = nullptr;
};

// True when any value is NaN: reading never-written memory, or the guards,
// shows up this way in results.
template <class T> bool any_nan(std::span<const T> values) {
  for (const T& value : values) {
    if constexpr (std::is_floating_point_v<T>) {
      if (value != value) return true;
    } else {
      if (value.real() != value.real() || value.imag() != value.imag()) return true;
    }
  }
  return false;
}

}  // namespace nxr::test

#endif
