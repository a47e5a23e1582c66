/*
 * Translates between positions in a strided, offset batch and a dense row-major array. The Layout
 * methods turn lengths, strides, distance and offset into buffer indices; strides or a distance
 * left empty are derived on each call, so no cached value can go stale when a field changes.
 * gather, gather_split and scatter take their order from for_each_position, which is why dense
 * element i means the same element in all of them. The split conversions and narrow work on dense
 * data alone.
 */
#include "kit/layout.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace nxr::test {

// An empty lengths list gives 1, so a rank-0 layout holds one element; a single zero length gives
// 0.
std::size_t Layout::count() const {
  std::size_t total = 1;
  for (std::size_t length : lengths) total *= length;
  return total;
}

// Given strides are returned unchanged once their number is checked; otherwise each stride is the
// product of the lengths after it, so lengths 3x4x5 give 20, 5, 1.
std::vector<std::ptrdiff_t> Layout::effective_strides() const {
  if (!strides.empty()) {
    if (strides.size() != lengths.size())
      throw std::invalid_argument("layout: strides and lengths differ in rank");
    return strides;
  }
  std::vector<std::ptrdiff_t> result(lengths.size());
  std::ptrdiff_t step = 1;
  for (std::size_t d = lengths.size(); d-- > 0;) {
    result[d] = step;
    step *= static_cast<std::ptrdiff_t>(lengths[d]);
  }
  return result;
}

// A set distance wins, even over strides. For strided data it is one past the furthest forward
// reach: lengths 4x6 with strides 1,5 reach 3 + 25 = 28, so the next transform starts 29 further
// on. Negative strides add nothing.
std::ptrdiff_t Layout::effective_distance() const {
  if (distance) return *distance;
  if (strides.empty()) return static_cast<std::ptrdiff_t>(count());
  // Densely after the furthest element of one transform.
  std::ptrdiff_t furthest = 0;
  for (std::size_t d = 0; d < lengths.size(); ++d)
    if (lengths[d] > 0)
      furthest += std::max<std::ptrdiff_t>(0, strides[d] * static_cast<std::ptrdiff_t>(lengths[d] - 1));
  return furthest + 1;
}

std::ptrdiff_t Layout::index(std::size_t batch, std::size_t flat) const {
  // Checked before effective_distance(), which reads one stride per length without comparing the
  // sizes.
  if (!strides.empty() && strides.size() != lengths.size())
    throw std::invalid_argument("layout: strides and lengths differ in rank");
  // The dense strides are made on the way rather than asked of
  // effective_strides(), whose vector cost an allocation per element.
  std::ptrdiff_t position = offset + static_cast<std::ptrdiff_t>(batch) * effective_distance();
  std::ptrdiff_t dense_step = 1;
  // Peels off the row-major digits of flat from the last dimension outwards. With lengths 3x4x5,
  // flat 33 gives digits 3, 2, 1; strides -40,9,2 and offset 85 then place it at 85 + 6 + 18 - 40
  // = 69. No length may be zero here, as each one divides.
  for (std::size_t d = lengths.size(); d-- > 0;) {
    const std::ptrdiff_t step = strides.empty() ? dense_step : strides[d];
    position += static_cast<std::ptrdiff_t>(flat % lengths[d]) * step;
    flat /= lengths[d];
    dense_step *= static_cast<std::ptrdiff_t>(lengths[d]);
  }
  return position;
}

std::size_t Layout::extent() const {
  // An empty batch touches no element. Leaving early also keeps the unsigned length - 1 and
  // howmany - 1 below from wrapping at zero.
  if (count() == 0 || howmany == 0) return static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0));
  const std::vector<std::ptrdiff_t> step = effective_strides();
  std::ptrdiff_t low = offset, high = offset;
  // Dimensions move independently, so the lowest index sums all negative spans and the highest all
  // positive ones. Six elements at stride -2 from offset 10, three transforms 20 apart: low is 10
  // - 10 = 0, high 10 + 40 = 50, extent 51.
  auto widen = [&](std::ptrdiff_t span) {
    if (span < 0) low += span; else high += span;
  };
  for (std::size_t d = 0; d < lengths.size(); ++d)
    widen(step[d] * static_cast<std::ptrdiff_t>(lengths[d] - 1));
  widen(effective_distance() * static_cast<std::ptrdiff_t>(howmany - 1));
  if (low < 0) throw std::invalid_argument("layout reaches before the buffer: " + describe());
  return static_cast<std::size_t>(high + 1);
}

std::string Layout::describe() const {
  std::ostringstream text;
  text << "lengths ";
  for (std::size_t d = 0; d < lengths.size(); ++d) text << (d ? "x" : "") << lengths[d];
  if (!strides.empty()) {
    text << " strides ";
    for (std::size_t d = 0; d < strides.size(); ++d) text << (d ? "," : "") << strides[d];
  }
  // Prints the distance in force, derived or given; a single transform with no distance set omits
  // both.
  if (howmany != 1 || distance) text << " howmany " << howmany << " distance " << effective_distance();
  if (offset) text << " offset " << offset;
  return text.str();
}

Layout dense_layout(std::vector<std::size_t> lengths, std::size_t howmany) {
  Layout layout;
  layout.lengths = std::move(lengths);
  layout.howmany = howmany;
  return layout;
}

Layout strided_layout(std::size_t length, std::ptrdiff_t stride, std::size_t howmany,
                      std::ptrdiff_t distance) {
  Layout layout;
  layout.lengths = {length};
  layout.strides = {stride};
  layout.howmany = howmany;
  // A batch takes the distance exactly as passed, zero included. A single transform with distance
  // 0 leaves it unset, and effective_distance() derives one.
  if (howmany > 1 || distance != 0) layout.distance = distance;
  // Starts far enough in for the last element to land on index 0: length 6 at stride -2 gives
  // offset 10 and indices 10, 8, .. 0.
  if (stride < 0) layout.offset = -stride * static_cast<std::ptrdiff_t>(length - 1);
  return layout;
}

std::vector<std::size_t> half_lengths(const std::vector<std::size_t>& real_lengths) {
  std::vector<std::size_t> result = real_lengths;
  // Only the last dimension is halved: 8x6 becomes 8x4, and so does 8x7.
  if (!result.empty()) result.back() = result.back() / 2 + 1;
  return result;
}

template <class Value, class Wide>
static std::vector<Wide> gather_any(const Value* data, const Layout& layout) {
  std::vector<Wide> dense(layout.count() * layout.howmany);
  // i runs over the whole batch, so transform b starts at dense[b * count()]. The caller's buffer
  // must cover layout.extent() elements.
  for_each_position(layout, [&](std::size_t i, std::ptrdiff_t at) { dense[i] = Wide(data[at]); });
  return dense;
}

template <class T> std::vector<long double> gather(const T* data, const Layout& layout) {
  return gather_any<T, long double>(data, layout);
}

template <class T>
std::vector<LongComplex> gather(const std::complex<T>* data, const Layout& layout) {
  std::vector<LongComplex> dense(layout.count() * layout.howmany);
  for_each_position(layout, [&](std::size_t i, std::ptrdiff_t at) {
    dense[i] = LongComplex(data[at].real(), data[at].imag());
  });
  return dense;
}

template <class T>
std::vector<LongComplex> gather_split(const T* real, const T* imaginary, const Layout& layout) {
  std::vector<LongComplex> dense(layout.count() * layout.howmany);
  for_each_position(layout, [&](std::size_t i, std::ptrdiff_t at) {
    dense[i] = LongComplex(real[at], imaginary[at]);
  });
  return dense;
}

template <class T>
void scatter(std::span<const long double> dense, T* data, const Layout& layout) {
  const std::size_t count = layout.count();
  // Tested before the first write, so a mismatch leaves data untouched.
  if (dense.size() != count * layout.howmany) throw std::invalid_argument("scatter: size mismatch");
  for_each_position(layout, [&](std::size_t i, std::ptrdiff_t at) { data[at] = static_cast<T>(dense[i]); });
}

template <class T>
void scatter(std::span<const LongComplex> dense, std::complex<T>* data, const Layout& layout) {
  const std::size_t count = layout.count();
  if (dense.size() != count * layout.howmany) throw std::invalid_argument("scatter: size mismatch");
  for_each_position(layout, [&](std::size_t i, std::ptrdiff_t at) {
    data[at] = std::complex<T>(static_cast<T>(dense[i].real()), static_cast<T>(dense[i].imag()));
  });
}

template <class T> SplitComplex<T> to_split(std::span<const std::complex<T>> values) {
  SplitComplex<T> result;
  result.real.reserve(values.size());
  result.imaginary.reserve(values.size());
  for (const std::complex<T>& value : values) {
    result.real.push_back(value.real());
    result.imaginary.push_back(value.imag());
  }
  return result;
}

template <class T>
std::vector<std::complex<T>> from_split(std::span<const T> real, std::span<const T> imaginary) {
  // The loop is bounded by real alone, so the sizes must agree before it reads imaginary.
  if (real.size() != imaginary.size()) throw std::invalid_argument("from_split: size mismatch");
  std::vector<std::complex<T>> result(real.size());
  for (std::size_t i = 0; i < real.size(); ++i) result[i] = std::complex<T>(real[i], imaginary[i]);
  return result;
}

// T appears only in the return type, so callers have to name it, as in narrow<float>(values); the
// argument picks the complex or the real overload.
template <class T> std::vector<std::complex<T>> narrow(std::span<const LongComplex> values) {
  std::vector<std::complex<T>> result(values.size());
  for (std::size_t i = 0; i < values.size(); ++i)
    result[i] = std::complex<T>(static_cast<T>(values[i].real()), static_cast<T>(values[i].imag()));
  return result;
}

template <class T> std::vector<T> narrow(std::span<const long double> values) {
  std::vector<T> result(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) result[i] = static_cast<T>(values[i]);
  return result;
}

// The kit serves float, double and long double data.
template std::vector<long double> gather<float>(const float*, const Layout&);
template std::vector<LongComplex> gather<float>(const std::complex<float>*, const Layout&);
template std::vector<LongComplex> gather_split<float>(const float*, const float*, const Layout&);
template void scatter<float>(std::span<const long double>, float*, const Layout&);
template void scatter<float>(std::span<const LongComplex>, std::complex<float>*, const Layout&);
template SplitComplex<float> to_split<float>(std::span<const std::complex<float>>);
template std::vector<std::complex<float>> from_split<float>(std::span<const float>, std::span<const float>);
template std::vector<std::complex<float>> narrow<float>(std::span<const LongComplex>);
template std::vector<float> narrow<float>(std::span<const long double>);

// The template bodies are in this file and not in the header, so other sources can link only
// against the types instantiated here. Another element type needs its own full group.
template std::vector<long double> gather<double>(const double*, const Layout&);
template std::vector<LongComplex> gather<double>(const std::complex<double>*, const Layout&);
template std::vector<LongComplex> gather_split<double>(const double*, const double*, const Layout&);
template void scatter<double>(std::span<const long double>, double*, const Layout&);
template void scatter<double>(std::span<const LongComplex>, std::complex<double>*, const Layout&);
template SplitComplex<double> to_split<double>(std::span<const std::complex<double>>);
template std::vector<std::complex<double>> from_split<double>(std::span<const double>, std::span<const double>);
template std::vector<std::complex<double>> narrow<double>(std::span<const LongComplex>);
template std::vector<double> narrow<double>(std::span<const long double>);

template std::vector<long double> gather<long double>(const long double*, const Layout&);
template std::vector<LongComplex> gather<long double>(const std::complex<long double>*, const Layout&);
template std::vector<LongComplex> gather_split<long double>(const long double*, const long double*, const Layout&);
template void scatter<long double>(std::span<const long double>, long double*, const Layout&);
template void scatter<long double>(std::span<const LongComplex>, std::complex<long double>*, const Layout&);
template SplitComplex<long double> to_split<long double>(std::span<const std::complex<long double>>);
template std::vector<std::complex<long double>> from_split<long double>(std::span<const long double>, std::span<const long double>);
template std::vector<std::complex<long double>> narrow<long double>(std::span<const LongComplex>);
template std::vector<long double> narrow<long double>(std::span<const long double>);

}  // namespace nxr::test
