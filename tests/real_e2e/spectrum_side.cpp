/*
 * Computes reference spectra and reals in long double, and converts conjugate-even halves to and
 * from the storage a test case asks for. The oracles work on dense halves, one transform after
 * another; write_spectrum stores such halves in a buffer and read_halves turns a buffer back into
 * them. expected_spectrum and read_spectrum give lists that can be compared element by element,
 * since both walk the transforms in the same order and keep only the defined places of an image.
 * Each conversion branches first on packed_storage and then on the number of dimensions, where
 * anything but one is treated as two.
 */
#include "real_e2e/spectrum_side.h"

#include <span>

#include "kit/smoke_run.h"

namespace nxr::test {
namespace {

// Complex values in one transform's half, which is also the distance between transforms in a dense
// batch. Lengths {4, 6} become {4, 4}, so the product is 16.
std::size_t half_count(const RealCase& c) {
  std::size_t count = 1;
  for (const std::size_t length : half_lengths(real_lengths(c))) count *= length;
  return count;
}

std::size_t rows_of(const RealCase& c) { return std::size_t(c.lengths[0]); }
std::size_t columns_of(const RealCase& c) { return std::size_t(c.lengths.back()); }

// Which places of a packed two-dimensional image hold a value: the same
// for every spectrum of that shape.
PackedImage image_shape(const RealCase& c) {
  const std::size_t width = columns_of(c) / 2 + 1;
  // Only the mask and the dimensions of the result are used, so zeros serve as input.
  const std::vector<LongComplex> zeros(rows_of(c) * width);
  return pack_spectrum_2d(zeros, rows_of(c), columns_of(c), c.format);
}

// Returns a view into halves, not a copy, so the vector must outlive it and hold at least t + 1
// transforms. With 16 values per half, t = 1 covers indices 16 to 31.
std::span<const LongComplex> transform_half(const std::vector<LongComplex>& halves,
                                            const RealCase& c, std::size_t t) {
  const std::size_t count = half_count(c);
  return std::span<const LongComplex>(halves.data() + t * count, count);
}

// Packed reals get a zero imaginary part so that every storage can be compared through one element
// type.
void append_reals(std::vector<LongComplex>& to, const std::vector<long double>& reals) {
  for (const long double value : reals) to.emplace_back(value, 0.0L);
}

}  // namespace

// Outside a smoke run the size of one transform decides, not that of the batch: 2048 reals still
// take the naive sums, 2049 go to FFTW.
template <class T>
std::vector<LongComplex> oracle_forward(const T* reals, const Layout& layout, long double scale) {
  // Under emulation FFTW 3 long double answers every case: the naive sums
  // in emulated long-double arithmetic were most of the run.
  if (layout.count() <= naive_limit && !smoke_run())
    return naive_real_forward_md(reals, layout, scale);
  return fftwl_real_forward(reals, layout, scale);
}

std::vector<long double> oracle_backward(const std::vector<LongComplex>& halves,
                                         const RealCase& c, long double scale) {
  const std::vector<std::size_t> lengths = real_lengths(c);
  if (real_points(c) > naive_limit || smoke_run())
    return fftwl_real_backward(halves.data(), dense_layout(half_lengths(lengths), std::size_t(c.count)),
                               lengths, scale);
  // The naive oracle takes one transform at a time, so its results are appended in order of t to
  // form the dense batch.
  std::vector<long double> reals;
  for (std::size_t t = 0; t < std::size_t(c.count); ++t) {
    const std::vector<long double> one = naive_real_backward_md(transform_half(halves, c, t), lengths, scale);
    reals.insert(reals.end(), one.begin(), one.end());
  }
  return reals;
}

std::vector<LongComplex> expected_spectrum(const RealCase& c,
                                           const std::vector<LongComplex>& halves) {
  if (!packed_storage(c)) return halves;
  std::vector<LongComplex> values;
  for (std::size_t t = 0; t < std::size_t(c.count); ++t) {
    if (c.lengths.size() == 1) {
      append_reals(values, pack_spectrum(transform_half(halves, c, t), columns_of(c), c.format));
    } else {
      const PackedImage image = pack_spectrum_2d(transform_half(halves, c, t), rows_of(c),
                                                 columns_of(c), c.format);
      append_reals(values, defined_values(image));
    }
  }
  return values;
}

template <class T> std::vector<LongComplex> read_spectrum(const RealCase& c, const T* buffer) {
  const Layout layout = spectrum_layout(c);
  if (!packed_storage(c)) return gather(reinterpret_cast<const std::complex<T>*>(buffer), layout);
  std::vector<LongComplex> values;
  if (c.lengths.size() == 1) {
    append_reals(values, gather(buffer, layout));
    return values;
  }
  const PackedImage shape = image_shape(c);
  // Images are read through the mask, because gathering the whole layout would also pick up places
  // that hold no value.
  for (std::size_t t = 0; t < layout.howmany; ++t)
    append_reals(values, defined_values(buffer + layout.index(t, 0), shape, layout.strides[0],
                                        layout.strides[1]));
  return values;
}

template <class T>
void write_spectrum(const RealCase& c, const std::vector<LongComplex>& halves, T* buffer,
                    Random& random, T filler) {
  const Layout layout = spectrum_layout(c);
  const std::size_t n = columns_of(c);
  const bool even = n % 2 == 0;
  if (!packed_storage(c)) {
    // Copied so that the random imaginary parts below do not touch the caller's halves.
    std::vector<LongComplex> values = halves;
    if (c.lengths.size() == 1)
      for (std::size_t t = 0; t < std::size_t(c.count); ++t) {
        LongComplex* half = values.data() + t * (n / 2 + 1);
        half[0].imag(random.uniform());
        // X[n/2] has a redundant imaginary part only for even n. With n = 8 it is half[4]; with n
        // = 7 the last value, half[3], has a meaningful imaginary part and is left alone.
        if (even) half[n / 2].imag(random.uniform());
      }
    scatter(std::span<const LongComplex>(values), reinterpret_cast<std::complex<T>*>(buffer), layout);
    return;
  }
  if (c.lengths.size() == 1) {
    std::vector<long double> values;
    for (std::size_t t = 0; t < std::size_t(c.count); ++t) {
      std::vector<long double> packed = pack_spectrum(transform_half(halves, c, t), n, c.format);
      // CCS stores real and imaginary parts in turn, so the slot of X[0] is packed[1] and, for
      // even n, that of X[n/2] is packed[n + 1], which is packed[9] for n = 8.
      if (c.format == PackedFormat::ccs) {
        packed[1] = random.uniform();
        if (even) packed[n + 1] = random.uniform();
      }
      values.insert(values.end(), packed.begin(), packed.end());
    }
    scatter(std::span<const long double>(values), buffer, layout);
    return;
  }
  for (std::size_t t = 0; t < layout.howmany; ++t) {
    const PackedImage image =
        pack_spectrum_2d(transform_half(halves, c, t), rows_of(c), n, c.format);
    T* base = buffer + layout.index(t, 0);
    for (std::size_t r = 0; r < image.rows; ++r)
      for (std::size_t k = 0; k < image.row_length; ++k) {
        const std::size_t at = r * image.row_length + k;
        // Strides count reals here: with strides {10, 1}, row 2 and column 3 land at base[23].
        base[std::ptrdiff_t(r) * layout.strides[0] + std::ptrdiff_t(k) * layout.strides[1]] =
            image.defined[at] ? T(image.values[at]) : filler;
      }
  }
}

template <class T> std::vector<LongComplex> read_halves(const RealCase& c, const T* buffer) {
  const Layout layout = spectrum_layout(c);
  if (!packed_storage(c)) return gather(reinterpret_cast<const std::complex<T>*>(buffer), layout);
  const std::size_t n = columns_of(c);
  std::vector<LongComplex> halves;
  if (c.lengths.size() == 1) {
    const std::vector<long double> dense = gather(buffer, layout);
    const std::size_t m = layout.count();
    for (std::size_t t = 0; t < layout.howmany; ++t) {
      const std::vector<LongComplex> half =
          unpack_spectrum(std::span<const long double>(dense.data() + t * m, m), n, c.format);
      halves.insert(halves.end(), half.begin(), half.end());
    }
    return halves;
  }
  const PackedImage shape = image_shape(c);
  for (std::size_t t = 0; t < layout.howmany; ++t) {
    const T* base = buffer + layout.index(t, 0);
    // Places without a value stay zero and are not read from the buffer, so filler cannot reach
    // the unpacking.
    std::vector<long double> image(shape.values.size(), 0.0L);
    for (std::size_t r = 0; r < shape.rows; ++r)
      for (std::size_t k = 0; k < shape.row_length; ++k)
        if (shape.defined[r * shape.row_length + k])
          image[r * shape.row_length + k] =
              base[std::ptrdiff_t(r) * layout.strides[0] + std::ptrdiff_t(k) * layout.strides[1]];
    const std::vector<LongComplex> half = unpack_spectrum_2d(image, rows_of(c), n, c.format);
    halves.insert(halves.end(), half.begin(), half.end());
  }
  return halves;
}

// The template bodies live in this source file, so a caller with another T would compile against
// the header and then fail to link.
template std::vector<LongComplex> oracle_forward<float>(const float*, const Layout&, long double);
template std::vector<LongComplex> oracle_forward<double>(const double*, const Layout&, long double);
template std::vector<LongComplex> read_spectrum<float>(const RealCase&, const float*);
template std::vector<LongComplex> read_spectrum<double>(const RealCase&, const double*);
template void write_spectrum<float>(const RealCase&, const std::vector<LongComplex>&, float*, Random&, float);
template void write_spectrum<double>(const RealCase&, const std::vector<LongComplex>&, double*, Random&, double);
template std::vector<LongComplex> read_halves<float>(const RealCase&, const float*);
template std::vector<LongComplex> read_halves<double>(const RealCase&, const double*);

}  // namespace nxr::test
