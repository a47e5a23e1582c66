/*
 * Produces reference results for real transforms in long double and moves half spectra into and
 * out of their packed real layouts. Two static index helpers decide where each value sits, and
 * pack_spectrum and unpack_spectrum both go through them, so the two directions agree on every
 * format. A one-dimensional forward run widens the input, transforms it and packs; a backward run
 * unpacks before it transforms. The overloads that take a Layout gather the data into one dense
 * array, call the dense form once per transform and append the results in batch order. Nothing is
 * kept between calls, and the size and rank checks throw std::invalid_argument.
 */
#include "kit/packed_real.h"

#include <stdexcept>

#include "kit/naive_dft.h"

namespace nxr::test {

std::string format_name(PackedFormat format) {
  switch (format) {
    case PackedFormat::ccs: return "CCS";
    case PackedFormat::pack: return "PACK";
    case PackedFormat::perm: return "PERM";
    case PackedFormat::cce: return "CCE";
  }
  // Reached only for a value that is none of the four enumerators.
  return "?";
}

// CCS and CCE take two reals for each of the n/2+1 complex values, so n = 6 gives 8 and n = 5
// gives 6; PACK and PERM drop the slots that are zero by symmetry and need exactly n.
std::size_t packed_real_count(PackedFormat format, std::size_t n) {
  if (format == PackedFormat::ccs || format == PackedFormat::cce) return 2 * (n / 2 + 1);
  return n;
}

// Real index of Re X[k] for 1 <= k < n/2 (interior values); Im follows it.
static std::size_t interior_position(PackedFormat format, std::size_t n, std::size_t k) {
  // PACK has no slot for the imaginary part of X[0], so its pairs start at index 1. PERM for even
  // n starts them at 2, because index 1 holds the Nyquist value; odd n has none and PERM falls
  // back to the PACK positions. For k = 2, n = 6 gives 4 in CCS, 3 in PACK and 4 in PERM, while n
  // = 5 gives 3 in PERM.
  switch (format) {
    case PackedFormat::ccs:
    case PackedFormat::cce: return 2 * k;
    case PackedFormat::pack: return 2 * k - 1;
    case PackedFormat::perm: return n % 2 == 0 ? 2 * k : 2 * k - 1;
  }
  return 0;
}

// Real index of R(n/2) for even n.
static std::size_t nyquist_position(PackedFormat format, std::size_t n) {
  // For n = 6 this is index 6 in CCS, 5 (the last real) in PACK and 1 in PERM. Callers must pass
  // an even n, since an odd length has no such value.
  switch (format) {
    case PackedFormat::ccs:
    case PackedFormat::cce: return n;
    case PackedFormat::pack: return n - 1;
    case PackedFormat::perm: return 1;
  }
  return 0;
}

// The array starts as zeros, and that fill is what supplies the CCS and CCE imaginary slots of
// X[0] and X[n/2]. Any imaginary part the spectrum carries in those two values is dropped.
std::vector<long double> pack_spectrum(std::span<const LongComplex> spectrum, std::size_t n,
                                       PackedFormat format) {
  const std::size_t half = n / 2 + 1;
  if (n == 0 || spectrum.size() < half) throw std::invalid_argument("pack_spectrum: spectrum too short");
  std::vector<long double> packed(packed_real_count(format, n), 0.0L);
  packed[0] = spectrum[0].real();
  const bool even = n % 2 == 0;
  // An even n leaves X[n/2] out of the loop because it is stored as a single real: n = 6 has
  // interior k = 1 and 2, n = 5 also 1 and 2. For n = 1 and n = 2 the loop does not run.
  const std::size_t interior_end = even ? n / 2 : half;  // one past the last interior k
  for (std::size_t k = 1; k < interior_end; ++k) {
    const std::size_t at = interior_position(format, n, k);
    packed[at] = spectrum[k].real();
    packed[at + 1] = spectrum[k].imag();
  }
  if (even && n > 1) packed[nyquist_position(format, n)] = spectrum[n / 2].real();
  return packed;
}

std::vector<LongComplex> unpack_spectrum(std::span<const long double> packed, std::size_t n,
                                         PackedFormat format) {
  if (n == 0) throw std::invalid_argument("unpack_spectrum: n must be positive");
  // For even n the last CCS real is the imaginary slot of X[n/2], which is never read, so an array
  // without it is accepted: n = 6 needs 7 of its 8 reals. For odd n the last real is the imaginary
  // part of an interior value and must be present.
  const std::size_t needed = format == PackedFormat::ccs || format == PackedFormat::cce
                                 ? packed_real_count(format, n) - (n % 2 == 0 ? 1 : 0)
                                 : n;
  if (packed.size() < needed) throw std::invalid_argument("unpack_spectrum: packed array too short");
  const std::size_t half = n / 2 + 1;
  std::vector<LongComplex> spectrum(half);
  spectrum[0] = packed[0];
  const bool even = n % 2 == 0;
  const std::size_t interior_end = even ? n / 2 : half;
  for (std::size_t k = 1; k < interior_end; ++k) {
    const std::size_t at = interior_position(format, n, k);
    spectrum[k] = LongComplex(packed[at], packed[at + 1]);
  }
  // Assigning a real sets the imaginary part to zero, as for X[0] above, so whatever the CCS slot
  // contains cannot reach the transform.
  if (even && n > 1) spectrum[n / 2] = packed[nyquist_position(format, n)];
  return spectrum;
}

std::vector<LongComplex> conjugate_even_extension(std::span<const LongComplex> half, std::size_t n) {
  if (half.size() < n / 2 + 1) throw std::invalid_argument("conjugate_even_extension: half too short");
  std::vector<LongComplex> full(n);
  for (std::size_t k = 0; k <= n / 2; ++k) full[k] = half[k];
  // The values a real spectrum must have real are taken as real.
  full[0] = full[0].real();
  // X[n/2] is its own mirror image for even n, so conjugate symmetry forces it to be real, just
  // like X[0].
  if (n % 2 == 0) full[n / 2] = full[n / 2].real();
  // The index n - k is at most n/2, so only values already filled in are read. For n = 6, full[4]
  // comes from full[2] and full[5] from full[1].
  for (std::size_t k = n / 2 + 1; k < n; ++k) full[k] = std::conj(full[n - k]);
  return full;
}

// Meant for results that are real by symmetry, where the imaginary parts hold only rounding error.
static std::vector<long double> real_parts(const std::vector<LongComplex>& values) {
  std::vector<long double> result(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) result[i] = values[i].real();
  return result;
}

// Every T is widened before any arithmetic, which is exact for float and double, so the input type
// does not limit the precision of the result.
template <class T>
std::vector<long double> naive_real_forward(std::span<const T> input, PackedFormat format,
                                            long double scale) {
  const std::vector<long double> wide(input.begin(), input.end());
  const std::vector<LongComplex> half = naive_real_dft(std::span<const long double>(wide), forward_sign, scale);
  return pack_spectrum(half, input.size(), format);
}

// The length n has to be passed because the packed size does not determine it: CCS holds 6 reals
// for both n = 4 and n = 5.
template <class T>
std::vector<long double> naive_real_backward(std::span<const T> packed, std::size_t n,
                                             PackedFormat format, long double scale) {
  std::vector<long double> wide(packed.begin(), packed.end());
  const std::vector<LongComplex> half = unpack_spectrum(wide, n, format);
  return naive_hermitian_dft(std::span<const LongComplex>(half), n, backward_sign, scale);
}

template <class T>
std::vector<long double> naive_real_forward(const T* input, const Layout& real_layout,
                                            PackedFormat format, long double scale) {
  if (real_layout.rank() != 1) throw std::invalid_argument("naive_real_forward: packed layouts are one-dimensional");
  const std::size_t n = real_layout.lengths[0];
  const std::vector<long double> dense = gather(input, real_layout);
  std::vector<long double> output;
  // Transform b starts at b * n, which relies on gather placing the transforms one after another.
  // The span overload called here is the long double one, whatever T is.
  for (std::size_t b = 0; b < real_layout.howmany; ++b) {
    const std::vector<long double> one =
        naive_real_forward(std::span<const long double>(dense.data() + b * n, n), format, scale);
    output.insert(output.end(), one.begin(), one.end());
  }
  return output;
}

template <class T>
std::vector<long double> naive_real_backward(const T* packed, const Layout& packed_layout,
                                             std::size_t n, PackedFormat format, long double scale) {
  if (packed_layout.rank() != 1) throw std::invalid_argument("naive_real_backward: packed layouts are one-dimensional");
  // This is the packed length, not n: CCS with n = 6 has 8 reals per transform. A layout too short
  // for n and format is refused by unpack_spectrum.
  const std::size_t length = packed_layout.lengths[0];
  const std::vector<long double> dense = gather(packed, packed_layout);
  std::vector<long double> output;
  for (std::size_t b = 0; b < packed_layout.howmany; ++b) {
    const std::vector<long double> one = naive_real_backward(
        std::span<const long double>(dense.data() + b * length, length), n, format, scale);
    output.insert(output.end(), one.begin(), one.end());
  }
  return output;
}

// Runs the full complex transform and keeps the first last/2+1 values of each row, the rest being
// redundant by symmetry. Lengths {4, 6} give 24 values, of which 4 rows of 4 are kept.
std::vector<LongComplex> naive_real_forward_md(std::span<const long double> input,
                                               const std::vector<std::size_t>& lengths,
                                               long double scale) {
  std::vector<LongComplex> wide(input.begin(), input.end());
  const std::vector<LongComplex> full = naive_dft_md(std::span<const LongComplex>(wide), lengths, forward_sign, scale);
  if (lengths.empty()) return full;
  const std::size_t last = lengths.back(), half = last / 2 + 1;
  // The test avoids a division by zero when the last length is 0; the result is then empty.
  const std::size_t rows = last ? full.size() / last : 0;
  std::vector<LongComplex> result(rows * half);
  for (std::size_t r = 0; r < rows; ++r)
    for (std::size_t k = 0; k < half; ++k) result[r * half + k] = full[r * last + k];
  return result;
}

// The leading dimensions must be transformed first. In the multi-dimensional spectrum the mirror
// of a value lies in another row, with all indices negated; only once the leading dimensions are
// back in the input domain is each row conjugate-even by itself, so that it can be extended alone.
std::vector<long double> naive_real_backward_md(std::span<const LongComplex> half_values,
                                                const std::vector<std::size_t>& lengths,
                                                long double scale) {
  if (lengths.empty()) throw std::invalid_argument("naive_real_backward_md: rank 0");
  const std::size_t last = lengths.back(), half = last / 2 + 1;
  const std::size_t rows = half_values.size() / half;
  std::vector<std::size_t> leading(lengths.begin(), lengths.end() - 1);
  std::size_t leading_count = 1;
  for (std::size_t length : leading) leading_count *= length;
  // The second test catches a remainder lost in the division: for lengths {4, 6}, 17 values also
  // give 4 rows, but 4 * 4 is not 17.
  if (rows != leading_count || rows * half != half_values.size())
    throw std::invalid_argument("naive_real_backward_md: size does not match lengths");
  // Complex backward transform along every dimension but the last, column by
  // column of the half array; then a one-dimensional real backward per row.
  std::vector<LongComplex> work(half_values.begin(), half_values.end());
  // With rank 1 there is a single row and nothing to do here.
  if (!leading.empty()) {
    std::vector<LongComplex> column(rows);
    for (std::size_t k = 0; k < half; ++k) {
      for (std::size_t r = 0; r < rows; ++r) column[r] = work[r * half + k];
      const std::vector<LongComplex> done = naive_dft_md(std::span<const LongComplex>(column), leading, backward_sign);
      for (std::size_t r = 0; r < rows; ++r) work[r * half + k] = done[r];
    }
  }
  std::vector<long double> output(rows * last);
  for (std::size_t r = 0; r < rows; ++r) {
    const std::vector<LongComplex> full =
        conjugate_even_extension(std::span<const LongComplex>(work.data() + r * half, half), last);
    // The scale is passed only in this step and not in the column step, so that it enters the
    // result once.
    const std::vector<long double> line = real_parts(naive_dft(std::span<const LongComplex>(full), backward_sign, scale));
    std::copy(line.begin(), line.end(), output.begin() + static_cast<std::ptrdiff_t>(r * last));
  }
  return output;
}

template <class T>
std::vector<LongComplex> naive_real_forward_md(const T* input, const Layout& real_layout,
                                               long double scale) {
  const std::size_t count = real_layout.count();
  const std::vector<long double> dense = gather(input, real_layout);
  std::vector<LongComplex> output;
  for (std::size_t b = 0; b < real_layout.howmany; ++b) {
    // The span argument selects the dense overload above, so this is not a recursion.
    const std::vector<LongComplex> one = naive_real_forward_md(
        std::span<const long double>(dense.data() + b * count, count), real_layout.lengths, scale);
    output.insert(output.end(), one.begin(), one.end());
  }
  return output;
}

template <class T>
std::vector<long double> naive_real_backward_md(const std::complex<T>* half,
                                                const Layout& half_layout,
                                                const std::vector<std::size_t>& real_lengths,
                                                long double scale) {
  // The real lengths cannot be recovered from the half layout, as last lengths of 6 and 7 both
  // store 4 values, so the caller gives them and they are checked against the layout.
  if (half_layout.lengths != half_lengths(real_lengths))
    throw std::invalid_argument("naive_real_backward_md: half layout does not match the real lengths");
  const std::size_t count = half_layout.count();
  const std::vector<LongComplex> dense = gather(half, half_layout);
  std::vector<long double> output;
  for (std::size_t b = 0; b < half_layout.howmany; ++b) {
    const std::vector<long double> one = naive_real_backward_md(
        std::span<const LongComplex>(dense.data() + b * count, count), real_lengths, scale);
    output.insert(output.end(), one.begin(), one.end());
  }
  return output;
}

// The kit serves float, double and long double data.
template std::vector<long double> naive_real_forward<float>(std::span<const float>, PackedFormat, long double);
// The header only declares these templates, so a type without an instantiation in this list
// compiles in a test but fails to link. A new template or element type needs its lines here.
template std::vector<long double> naive_real_forward<double>(std::span<const double>, PackedFormat, long double);
template std::vector<long double> naive_real_forward<long double>(std::span<const long double>, PackedFormat, long double);
template std::vector<long double> naive_real_backward<float>(std::span<const float>, std::size_t, PackedFormat, long double);
template std::vector<long double> naive_real_backward<double>(std::span<const double>, std::size_t, PackedFormat, long double);
template std::vector<long double> naive_real_backward<long double>(std::span<const long double>, std::size_t, PackedFormat, long double);
template std::vector<long double> naive_real_forward<float>(const float*, const Layout&, PackedFormat, long double);
template std::vector<long double> naive_real_forward<double>(const double*, const Layout&, PackedFormat, long double);
template std::vector<long double> naive_real_forward<long double>(const long double*, const Layout&, PackedFormat, long double);
template std::vector<long double> naive_real_backward<float>(const float*, const Layout&, std::size_t, PackedFormat, long double);
template std::vector<long double> naive_real_backward<double>(const double*, const Layout&, std::size_t, PackedFormat, long double);
template std::vector<long double> naive_real_backward<long double>(const long double*, const Layout&, std::size_t, PackedFormat, long double);
template std::vector<LongComplex> naive_real_forward_md<float>(const float*, const Layout&, long double);
template std::vector<LongComplex> naive_real_forward_md<double>(const double*, const Layout&, long double);
template std::vector<LongComplex> naive_real_forward_md<long double>(const long double*, const Layout&, long double);
template std::vector<long double> naive_real_backward_md<float>(const std::complex<float>*, const Layout&, const std::vector<std::size_t>&, long double);
template std::vector<long double> naive_real_backward_md<double>(const std::complex<double>*, const Layout&, const std::vector<std::size_t>&, long double);
template std::vector<long double> naive_real_backward_md<long double>(const LongComplex*, const Layout&, const std::vector<std::size_t>&, long double);

}  // namespace nxr::test
