// A strided two-dimensional array of reals or complex values in a guarded
// buffer: element (i1, i0) at element i1 * s1 + i0 * s0 (elements of its own
// kind, non-negative strides), with helpers to fill it and read it densely.
#ifndef NXR_TESTS_REAL2D_PLANE_H
#define NXR_TESTS_REAL2D_PLANE_H

#include <complex>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kit/kit.h"

namespace nxr::test::real2d {

template <class T>
class Plane {
 public:
  // width 1: reals, width 2: complex values; room for `extra` reals more.
  Plane(std::int64_t rows, std::int64_t columns, std::int64_t s0, std::int64_t s1, int width,
        Interior interior, std::int64_t extra = 0)
      : rows(rows), columns(columns), s0(s0), s1(s1), width(width),
        buffer_(static_cast<std::size_t>(extent(rows, columns, s0, s1) * width + extra),
                GuardOptions{interior}) {}

  static std::int64_t extent(std::int64_t rows, std::int64_t columns, std::int64_t s0,
                             std::int64_t s1) {
    if (rows < 1 || columns < 1) return 1;
    return (rows - 1) * s1 + (columns - 1) * s0 + 1;
  }

  T* base() { return buffer_.data(); }
  GuardedBuffer<T>& buffer() { return buffer_; }
  std::int64_t offset(std::int64_t i1, std::int64_t i0) const {
    return width * (i1 * s1 + i0 * s0);
  }
  T& real(std::int64_t i1, std::int64_t i0) { return base()[offset(i1, i0)]; }
  std::complex<T> value(std::int64_t i1, std::int64_t i0) {
    return {base()[offset(i1, i0)], base()[offset(i1, i0) + 1]};
  }
  void set(std::int64_t i1, std::int64_t i0, std::complex<long double> v) {
    base()[offset(i1, i0)] = static_cast<T>(v.real());
    base()[offset(i1, i0) + 1] = static_cast<T>(v.imag());
  }

  // Row-major dense copies of the elements.
  std::vector<T> reals() {
    std::vector<T> values;
    for (std::int64_t i1 = 0; i1 < rows; ++i1)
      for (std::int64_t i0 = 0; i0 < columns; ++i0) values.push_back(real(i1, i0));
    return values;
  }
  std::vector<std::complex<T>> complexes() {
    std::vector<std::complex<T>> values;
    for (std::int64_t i1 = 0; i1 < rows; ++i1)
      for (std::int64_t i0 = 0; i0 < columns; ++i0) values.push_back(value(i1, i0));
    return values;
  }
  std::vector<T> snapshot() { return {buffer_.begin(), buffer_.end()}; }

  std::int64_t rows, columns, s0, s1;
  int width;

 private:
  GuardedBuffer<T> buffer_;
};

template <class T>
bool same_bits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

}  // namespace nxr::test::real2d

#endif
