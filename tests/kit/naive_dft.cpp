#include "kit/naive_dft.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace nxr::test {

namespace {

constexpr long double pi = 3.141592653589793238462643383279502884197L;

// The n roots exp(sign 2 pi i m / n), m = 0..n-1, so that a naive sum costs
// one table read per term.
std::vector<LongComplex> root_table(std::size_t n, int sign) {
  std::vector<LongComplex> table(n);
  for (std::size_t m = 0; m < n; ++m)
    table[m] = unit_root(static_cast<std::int64_t>(m), static_cast<std::int64_t>(n), sign);
  return table;
}

// Compensated sum (Knuth's two-sum) of block sums: the terms of a block of
// `block_terms` are summed plainly, the block sums compensated, so that the
// oracle's error stays at a few long double ulps whatever n (no sqrt(n) eps
// growth) and far below the bounds of double-precision tests, at a quarter
// of the cost of compensating every term.
struct CompensatedSum {
  long double sum = 0, compensation = 0;
  void add(long double term) {
    const long double next = sum + term;
    const long double back = next - sum;
    compensation += (sum - (next - back)) + (term - back);
    sum = next;
  }
  long double value() const { return sum + compensation; }
};

constexpr std::size_t block_terms = 32;

// The lines below are written for the x87 unit that long double runs on:
// branch-free sums, and the real and imaginary parts summed in two passes,
// so that each pass's sums and operands fit the eight-register stack
// instead of going through memory on every step.
//
// A complex line makes X[k] and X[n - k] together: the root of j (n - k) is
// the conjugate of the root of j k, bit for bit (unit_root folds both to one
// angle), so the two outputs share every load and product, and each term is
// the one a line of its own would form.
//
// j*k mod n is advanced incrementally: no overflow and no division per term.
void dft_line(const LongComplex* input, LongComplex* output, std::size_t n,
              const std::vector<LongComplex>& roots, long double scale) {
  for (std::size_t k = 0; k <= n / 2; ++k) {
    const std::size_t mirror = (n - k) % n;
    CompensatedSum real, imaginary, mirror_real, mirror_imaginary;
    std::size_t position = 0;
    for (std::size_t first = 0; first < n; first += block_terms) {
      const std::size_t last = std::min(n, first + block_terms);
      long double block = 0, mirror_block = 0;
      for (std::size_t j = first; j < last; ++j) {
        const LongComplex w = roots[position];
        const long double ac = input[j].real() * w.real(), bs = input[j].imag() * w.imag();
        block += ac - bs;
        mirror_block += ac + bs;
        position += k;
        if (position >= n) position -= n;
      }
      real.add(block);
      mirror_real.add(mirror_block);
    }
    position = 0;
    for (std::size_t first = 0; first < n; first += block_terms) {
      const std::size_t last = std::min(n, first + block_terms);
      long double block = 0, mirror_block = 0;
      for (std::size_t j = first; j < last; ++j) {
        const LongComplex w = roots[position];
        const long double as = input[j].real() * w.imag(), bc = input[j].imag() * w.real();
        block += as + bc;
        mirror_block += bc - as;
        position += k;
        if (position >= n) position -= n;
      }
      imaginary.add(block);
      mirror_imaginary.add(mirror_block);
    }
    output[k] = LongComplex(real.value() * scale, imaginary.value() * scale);
    if (mirror != k)
      output[mirror] = LongComplex(mirror_real.value() * scale, mirror_imaginary.value() * scale);
  }
}

// Real input: only X[0..n/2] are wanted (the rest are their conjugates), and
// each term is a real times a root, half the products of a complex line.
// The blocks and the order of the sums are the complex line's, so that the
// values are bit for bit those of the complex line given the same input.
void real_forward_line(const long double* input, LongComplex* output, std::size_t n,
                       const std::vector<LongComplex>& roots, long double scale) {
  for (std::size_t k = 0; k <= n / 2; ++k) {
    CompensatedSum real, imaginary;
    std::size_t position = 0;
    for (std::size_t first = 0; first < n; first += block_terms) {
      const std::size_t last = std::min(n, first + block_terms);
      long double block = 0;
      for (std::size_t j = first; j < last; ++j) {
        block += input[j] * roots[position].real();
        position += k;
        if (position >= n) position -= n;
      }
      real.add(block);
    }
    position = 0;
    for (std::size_t first = 0; first < n; first += block_terms) {
      const std::size_t last = std::min(n, first + block_terms);
      long double block = 0;
      for (std::size_t j = first; j < last; ++j) {
        block += input[j] * roots[position].imag();
        position += k;
        if (position >= n) position -= n;
      }
      imaginary.add(block);
    }
    output[k] = LongComplex(real.value() * scale, imaginary.value() * scale);
  }
}

// A conjugate-even spectrum given by its first n/2 + 1 values: the terms of
// k and n - k are conjugates (the root table is bit-for-bit symmetric), so
// each output sums twice the real part of the first half's terms. Outputs j
// and n - j are made together, as X[k] and X[n - k] in the complex line.
void hermitian_line(const LongComplex* half, long double* output, std::size_t n,
                    const std::vector<LongComplex>& roots, long double scale) {
  const bool even = n % 2 == 0;
  const std::size_t paired_end = even ? n / 2 : n / 2 + 1;  // one past the last paired k
  for (std::size_t j = 0; j <= n / 2; ++j) {
    const std::size_t mirror = (n - j) % n;
    CompensatedSum sum, mirror_sum;
    sum.add(half[0].real());
    mirror_sum.add(half[0].real());
    if (even && n > 1) {
      // (-1)^j, and (-1)^(n - j) is the same for even n.
      const long double middle = j % 2 == 0 ? half[n / 2].real() : -half[n / 2].real();
      sum.add(middle);
      mirror_sum.add(middle);
    }
    std::size_t position = 0;
    for (std::size_t first = 1; first < paired_end; first += block_terms) {
      const std::size_t last = std::min(paired_end, first + block_terms);
      long double block = 0, mirror_block = 0;
      for (std::size_t k = first; k < last; ++k) {
        position += j;
        if (position >= n) position -= n;
        const LongComplex w = roots[position];
        const long double ac = half[k].real() * w.real(), bs = half[k].imag() * w.imag();
        block += 2 * (ac - bs);
        mirror_block += 2 * (ac + bs);
      }
      sum.add(block);
      mirror_sum.add(mirror_block);
    }
    output[j] = sum.value() * scale;
    if (mirror != j) output[mirror] = mirror_sum.value() * scale;
  }
}

}  // namespace

LongComplex unit_root(std::int64_t m, std::int64_t n, int sign) {
  if (n <= 0) throw std::invalid_argument("unit_root: n must be positive");
  m %= n;
  if (m < 0) m += n;
  // Angle 2 pi m / n = (pi / 4) * u / n with u = 8m in [0, 8n). Fold u into
  // [0, n] (the first octant) with exact integer steps, remembering how to
  // unfold the cosine and sine.
  __int128 u = static_cast<__int128>(m) * 8;
  const __int128 whole = n;
  bool negate_sine = false, negate_cosine = false, swap = false;
  if (u > 4 * whole) { u = 8 * whole - u; negate_sine = true; }    // theta -> 2pi - theta
  if (u > 2 * whole) { u = 4 * whole - u; negate_cosine = true; }  // theta -> pi - theta
  if (u > whole) { u = 2 * whole - u; swap = true; }               // theta -> pi/2 - theta
  const long double theta = pi / 4 * (static_cast<long double>(u) / static_cast<long double>(n));
  long double cosine = std::cos(theta), sine = std::sin(theta);
  if (u == 0) { cosine = 1; sine = 0; }
  if (u == whole) sine = cosine;  // pi/4: keep the two parts identical
  if (swap) std::swap(cosine, sine);
  if (negate_cosine) cosine = -cosine;
  if (negate_sine) sine = -sine;
  return LongComplex(cosine, sign < 0 ? -sine : sine);
}

std::vector<LongComplex> naive_dft(std::span<const LongComplex> input, int sign, long double scale) {
  std::vector<LongComplex> output(input.size());
  if (input.empty()) return output;
  dft_line(input.data(), output.data(), input.size(), root_table(input.size(), sign), scale);
  return output;
}

std::vector<LongComplex> naive_real_dft(std::span<const long double> input, int sign,
                                        long double scale) {
  if (input.empty()) return {};
  std::vector<LongComplex> output(input.size() / 2 + 1);
  real_forward_line(input.data(), output.data(), input.size(), root_table(input.size(), sign), scale);
  return output;
}

std::vector<long double> naive_hermitian_dft(std::span<const LongComplex> half, std::size_t n,
                                             int sign, long double scale) {
  if (half.size() < n / 2 + 1) throw std::invalid_argument("naive_hermitian_dft: half too short");
  std::vector<long double> output(n);
  if (n == 0) return output;
  hermitian_line(half.data(), output.data(), n, root_table(n, sign), scale);
  return output;
}

std::vector<LongComplex> other_direction(std::span<const LongComplex> spectrum,
                                         long double scale) {
  const std::size_t n = spectrum.size();
  std::vector<LongComplex> result(n);
  for (std::size_t k = 0; k < n; ++k) result[k] = spectrum[k == 0 ? 0 : n - k] * scale;
  return result;
}

namespace {

template <class Value>
const std::vector<Value>& scaled_view_of(const std::vector<Value>& values, long double scale,
                                         std::vector<Value>& storage) {
  if (scale == 1.0L) return values;
  storage = values;
  for (Value& value : storage) value *= scale;
  return storage;
}

}  // namespace

const std::vector<LongComplex>& scaled_view(const std::vector<LongComplex>& values,
                                            long double scale, std::vector<LongComplex>& storage) {
  return scaled_view_of(values, scale, storage);
}

const std::vector<long double>& scaled_view(const std::vector<long double>& values,
                                            long double scale, std::vector<long double>& storage) {
  return scaled_view_of(values, scale, storage);
}

std::vector<LongComplex> naive_dft_md(std::span<const LongComplex> input,
                                      const std::vector<std::size_t>& lengths, int sign,
                                      long double scale) {
  std::size_t total = 1;
  for (std::size_t length : lengths) total *= length;
  if (total != input.size()) throw std::invalid_argument("naive_dft_md: size does not match lengths");
  std::vector<LongComplex> data(input.begin(), input.end());
  if (total == 0) return data;
  std::vector<LongComplex> line, result;
  std::size_t inner = total;  // elements per step of the current dimension, times its length
  for (std::size_t d = 0; d < lengths.size(); ++d) {
    const std::size_t n = lengths[d];
    const std::size_t step = inner / n;  // row-major stride of dimension d
    const std::vector<LongComplex> roots = root_table(n, sign);
    line.resize(n);
    result.resize(n);
    for (std::size_t outer = 0; outer < total; outer += inner)
      for (std::size_t lane = 0; lane < step; ++lane) {
        LongComplex* base = data.data() + outer + lane;
        for (std::size_t j = 0; j < n; ++j) line[j] = base[j * step];
        dft_line(line.data(), result.data(), n, roots, 1);
        for (std::size_t j = 0; j < n; ++j) base[j * step] = result[j];
      }
    inner = step;
  }
  if (scale != 1)
    for (LongComplex& value : data) value *= scale;
  return data;
}

template <class T>
std::vector<LongComplex> naive_dft(const std::vector<std::complex<T>>& input, int sign,
                                   long double scale) {
  std::vector<LongComplex> wide(input.begin(), input.end());
  return naive_dft(std::span<const LongComplex>(wide), sign, scale);
}

template <class T>
std::vector<LongComplex> naive_dft_md(const std::vector<std::complex<T>>& input,
                                      const std::vector<std::size_t>& lengths, int sign,
                                      long double scale) {
  std::vector<LongComplex> wide(input.begin(), input.end());
  return naive_dft_md(std::span<const LongComplex>(wide), lengths, sign, scale);
}

static std::vector<LongComplex> transform_batch(const std::vector<LongComplex>& dense,
                                                const Layout& layout, int sign, long double scale) {
  const std::size_t count = layout.count();
  std::vector<LongComplex> output(dense.size());
  for (std::size_t b = 0; b < layout.howmany; ++b) {
    std::span<const LongComplex> one(dense.data() + b * count, count);
    const std::vector<LongComplex> result = naive_dft_md(one, layout.lengths, sign, scale);
    std::copy(result.begin(), result.end(), output.begin() + static_cast<std::ptrdiff_t>(b * count));
  }
  return output;
}

template <class T>
std::vector<LongComplex> naive_dft(const std::complex<T>* input, const Layout& layout, int sign,
                                   long double scale) {
  return transform_batch(gather(input, layout), layout, sign, scale);
}

template <class T>
std::vector<LongComplex> naive_dft_split(const T* real, const T* imaginary, const Layout& layout,
                                         int sign, long double scale) {
  return transform_batch(gather_split(real, imaginary, layout), layout, sign, scale);
}

template <class T>
void naive_dft(const std::complex<T>* input, const Layout& input_layout, LongComplex* output,
               const Layout& output_layout, int sign, long double scale) {
  if (input_layout.lengths != output_layout.lengths || input_layout.howmany != output_layout.howmany)
    throw std::invalid_argument("naive_dft: input and output layouts describe different batches");
  const std::vector<LongComplex> dense = naive_dft(input, input_layout, sign, scale);
  scatter<long double>(dense, output, output_layout);
}

// The kit serves float, double and long double data.
template std::vector<LongComplex> naive_dft<float>(const std::vector<std::complex<float>>&, int, long double);
template std::vector<LongComplex> naive_dft<double>(const std::vector<std::complex<double>>&, int, long double);
template std::vector<LongComplex> naive_dft<long double>(const std::vector<LongComplex>&, int, long double);
template std::vector<LongComplex> naive_dft_md<float>(const std::vector<std::complex<float>>&, const std::vector<std::size_t>&, int, long double);
template std::vector<LongComplex> naive_dft_md<double>(const std::vector<std::complex<double>>&, const std::vector<std::size_t>&, int, long double);
template std::vector<LongComplex> naive_dft_md<long double>(const std::vector<LongComplex>&, const std::vector<std::size_t>&, int, long double);
template std::vector<LongComplex> naive_dft<float>(const std::complex<float>*, const Layout&, int, long double);
template std::vector<LongComplex> naive_dft<double>(const std::complex<double>*, const Layout&, int, long double);
template std::vector<LongComplex> naive_dft<long double>(const LongComplex*, const Layout&, int, long double);
template std::vector<LongComplex> naive_dft_split<float>(const float*, const float*, const Layout&, int, long double);
template std::vector<LongComplex> naive_dft_split<double>(const double*, const double*, const Layout&, int, long double);
template void naive_dft<float>(const std::complex<float>*, const Layout&, LongComplex*, const Layout&, int, long double);
template void naive_dft<double>(const std::complex<double>*, const Layout&, LongComplex*, const Layout&, int, long double);
template void naive_dft<long double>(const LongComplex*, const Layout&, LongComplex*, const Layout&, int, long double);

}  // namespace nxr::test
