// Where the elements of a batch of (multi-dimensional) arrays live in a
// buffer, counted in elements of the array's own type (reals for real data,
// complex values for complex data). Oracles read and write through a Layout so
// that strided, batched and offset data are described once, the same way for
// the naive transform and for FFTW 3.
#ifndef NXR_TESTS_KIT_LAYOUT_H
#define NXR_TESTS_KIT_LAYOUT_H

#include <complex>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace nxr::test {

using LongComplex = std::complex<long double>;

// Exponent signs of e^{sign 2 pi i jk/n}: the forward transform uses -1.
inline constexpr int forward_sign = -1;
inline constexpr int backward_sign = +1;

struct Layout {
  // Row-major lengths: the last one varies fastest, as in the public interface.
  std::vector<std::size_t> lengths;
  // Element stride of each dimension; empty means dense row-major.
  std::vector<std::ptrdiff_t> strides;
  std::size_t howmany = 1;
  // Elements between the first elements of consecutive transforms; empty
  // means the transforms follow each other densely.
  std::optional<std::ptrdiff_t> distance;
  // Elements before the first element of the first transform (lets negative
  // strides stay inside the buffer).
  std::ptrdiff_t offset = 0;

  std::size_t rank() const { return lengths.size(); }
  // Elements of one transform (product of the lengths).
  std::size_t count() const;
  std::vector<std::ptrdiff_t> effective_strides() const;
  std::ptrdiff_t effective_distance() const;
  // Buffer index of row-major position `flat` of transform `batch`.
  std::ptrdiff_t index(std::size_t batch, std::size_t flat) const;
  // Elements a buffer needs so that every index is inside it; throws
  // std::invalid_argument when an index would be negative.
  std::size_t extent() const;
  // "lengths 8x6 strides 12,2 howmany 3 distance 100 offset 0"
  std::string describe() const;
};

// Calls visit(dense, at) for every element, batch after batch in row-major
// order: `dense` counts the elements so visited, `at` is the element's
// buffer index. The indices advance like an odometer, which spares the
// division per dimension and element of Layout::index over vectors of
// millions.
template <class Visit>
void for_each_position(const Layout& layout, Visit&& visit) {
  const std::size_t count = layout.count();
  if (count == 0) return;
  const std::ptrdiff_t distance = layout.effective_distance();
  const std::size_t rank = layout.rank();
  if (rank == 0) {
    for (std::size_t b = 0; b < layout.howmany; ++b)
      visit(b, layout.offset + static_cast<std::ptrdiff_t>(b) * distance);
    return;
  }
  const std::vector<std::ptrdiff_t> step = layout.effective_strides();
  const std::size_t line = layout.lengths[rank - 1];
  const std::ptrdiff_t inner = step[rank - 1];
  std::vector<std::size_t> digit(rank, 0);
  std::size_t dense = 0;
  for (std::size_t b = 0; b < layout.howmany; ++b) {
    std::ptrdiff_t start = layout.offset + static_cast<std::ptrdiff_t>(b) * distance;
    for (std::size_t done = 0; done < count; done += line) {
      std::ptrdiff_t at = start;
      for (std::size_t j = 0; j < line; ++j, at += inner) visit(dense++, at);
      // The next line: carry through the outer dimensions.
      for (std::size_t d = rank - 1; d-- > 0;) {
        start += step[d];
        if (++digit[d] < layout.lengths[d]) break;
        start -= step[d] * static_cast<std::ptrdiff_t>(layout.lengths[d]);
        digit[d] = 0;
      }
    }
  }
}

// Dense row-major batch.
Layout dense_layout(std::vector<std::size_t> lengths, std::size_t howmany = 1);
// One-dimensional batch with element stride and distance.
Layout strided_layout(std::size_t length, std::ptrdiff_t stride, std::size_t howmany = 1,
                      std::ptrdiff_t distance = 0);

// Lengths of the conjugate-even half of a real array: last length n -> n/2+1.
std::vector<std::size_t> half_lengths(const std::vector<std::size_t>& real_lengths);

// Dense copy, batch after batch in row-major order, widened to long double.
template <class T> std::vector<long double> gather(const T* data, const Layout& layout);
template <class T>
std::vector<LongComplex> gather(const std::complex<T>* data, const Layout& layout);
// Split storage: real and imaginary parts in two arrays of the same layout.
template <class T>
std::vector<LongComplex> gather_split(const T* real, const T* imaginary, const Layout& layout);

// Writes dense values into the layout's positions, rounding to T; elements
// outside the layout are left as they are.
template <class T>
void scatter(std::span<const long double> dense, T* data, const Layout& layout);
template <class T>
void scatter(std::span<const LongComplex> dense, std::complex<T>* data, const Layout& layout);

// Interleaved <-> split conversion.
template <class T> struct SplitComplex {
  std::vector<T> real;
  std::vector<T> imaginary;
};
template <class T> SplitComplex<T> to_split(std::span<const std::complex<T>> values);
template <class T>
std::vector<std::complex<T>> from_split(std::span<const T> real, std::span<const T> imaginary);

// Rounds long double results to T (to feed one oracle's output into a
// transform of precision T).
template <class T> std::vector<std::complex<T>> narrow(std::span<const LongComplex> values);
template <class T> std::vector<T> narrow(std::span<const long double> values);

}  // namespace nxr::test

#endif
