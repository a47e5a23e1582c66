/*
 * Converts the complex half of a two-dimensional real transform, rows x (columns / 2 + 1) values,
 * to and from real packed arrays. Interior columns are stored as adjacent real and imaginary
 * parts, while column 0 and, for an even number of columns, column columns / 2 go through the
 * one-dimensional packing down the column. Packing and unpacking take their positions from the
 * same helpers, so a change there moves both together. Packing also marks the positions it writes,
 * and defined_values uses those marks to pull matching lists out of the expected image and out of
 * a strided result.
 */
#include "kit/packed_2d.h"

#include <stdexcept>

namespace nxr::test {

namespace {

// Callers run check_format first, so within this code only CCS gets the two extra places.
bool two_extra(PackedFormat format) { return format == PackedFormat::ccs || format == PackedFormat::cce; }

void check_format(PackedFormat format) {
  if (format == PackedFormat::cce)
    throw std::invalid_argument("two-dimensional packing: CCE is the complex half itself");
}

// Real position of Re X[k0] within a packed row, 1 <= k0 < interior end.
std::size_t interior_column(PackedFormat format, std::size_t columns, std::size_t k0) {
  // CCS keeps a zero imaginary part at 1, so pairs start at 2; PACK starts them at 1. The
  // remaining format puts the Nyquist value at 1 when columns is even, which shifts the pairs by
  // one. For columns = 6 and k0 = 2 the results are 4, 3 and 4; for columns = 5 the last format
  // gives 3.
  if (format == PackedFormat::ccs) return 2 * k0;
  if (format == PackedFormat::pack) return 2 * k0 - 1;
  return columns % 2 == 0 ? 2 * k0 : 2 * k0 - 1;
}

// Meaningful only for even columns, which both callers check. For columns = 6 it gives 6 in CCS, 5
// in PACK and 1 otherwise.
std::size_t nyquist_column(PackedFormat format, std::size_t columns) {
  if (format == PackedFormat::ccs) return columns;
  if (format == PackedFormat::pack) return columns - 1;
  return 1;
}

// Number of interior (complex) columns.
std::size_t interior_count(std::size_t columns) { return columns > 0 ? (columns - 1) / 2 : 0; }

}  // namespace

// CCS grows in both directions, since its real columns are packed downwards too: a 4 x 6 transform
// becomes 6 rows of 8.
std::size_t packed_rows(PackedFormat format, std::size_t rows) {
  check_format(format);
  return two_extra(format) ? rows + 2 : rows;
}

std::size_t packed_row_length(PackedFormat format, std::size_t columns) {
  check_format(format);
  return two_extra(format) ? columns + 2 : columns;
}

PackedImage pack_spectrum_2d(std::span<const LongComplex> half, std::size_t rows,
                             std::size_t columns, PackedFormat format) {
  const std::size_t width = columns / 2 + 1;
  if (rows == 0 || columns == 0 || half.size() != rows * width)
    throw std::invalid_argument("pack_spectrum_2d: half does not match rows x columns");
  PackedImage image;
  image.rows = packed_rows(format, rows);
  image.row_length = packed_row_length(format, columns);
  image.values.assign(image.rows * image.row_length, 0.0L);
  // Some positions are never written, such as the interior columns of the two extra CCS rows. They
  // hold zero but stay unmarked, so comparisons skip them.
  image.defined.assign(image.values.size(), false);
  auto put = [&](std::size_t row, std::size_t position, long double value) {
    image.values[row * image.row_length + position] = value;
    image.defined[row * image.row_length + position] = true;
  };
  // A real column (DC or Nyquist) packed down the column: its spectrum over
  // k1 is the column k0 of the half, which is conjugate-even in k1. With one
  // row there is no column transform and the row's packing stands.
  auto pack_column = [&](std::size_t k0, std::size_t position, std::size_t imaginary_slot) {
    if (rows == 1) {
      put(0, position, half[k0].real());
      // Slot 0 means that there is no imaginary slot; position 0 always holds the real part of
      // column 0, so it cannot be a real slot number.
      if (imaginary_slot) put(0, imaginary_slot, 0.0L);
      return;
    }
    // The column is gathered into contiguous storage because its elements lie width apart in the
    // half.
    std::vector<LongComplex> column(rows);
    for (std::size_t k1 = 0; k1 < rows; ++k1) column[k1] = half[k1 * width + k0];
    const std::vector<long double> packed = pack_spectrum(column, rows, format);
    for (std::size_t j = 0; j < packed.size(); ++j) put(j, position, packed[j]);
    // The row pass left the zero imaginary part of CCS rows in place.
    if (imaginary_slot)
      for (std::size_t r = 0; r < rows; ++r) put(r, imaginary_slot, 0.0L);
  };
  pack_column(0, 0, format == PackedFormat::ccs ? 1 : 0);
  if (columns % 2 == 0 && columns > 1)
    pack_column(columns / 2, nyquist_column(format, columns),
                format == PackedFormat::ccs ? columns + 1 : 0);
  // Interior columns have no conjugate symmetry within themselves, so they are stored in full for
  // each k1. In PACK, 4 x 6 gives two interior columns of 4 pairs, 16 reals, plus two real columns
  // of 4, making 24 = 4 * 6.
  for (std::size_t k0 = 1; k0 <= interior_count(columns); ++k0) {
    const std::size_t position = interior_column(format, columns, k0);
    for (std::size_t k1 = 0; k1 < rows; ++k1) {
      put(k1, position, half[k1 * width + k0].real());
      put(k1, position + 1, half[k1 * width + k0].imag());
    }
  }
  return image;
}

std::vector<LongComplex> unpack_spectrum_2d(std::span<const long double> packed, std::size_t rows,
                                            std::size_t columns, PackedFormat format) {
  const std::size_t row_length = packed_row_length(format, columns);
  // A longer array is accepted and its tail ignored. CCE has already been rejected by
  // packed_row_length above.
  if (packed.size() < packed_rows(format, rows) * row_length)
    throw std::invalid_argument("unpack_spectrum_2d: packed array too short");
  const std::size_t width = columns / 2 + 1;
  std::vector<LongComplex> half(rows * width);
  auto at = [&](std::size_t row, std::size_t position) { return packed[row * row_length + position]; };
  auto unpack_column = [&](std::size_t k0, std::size_t position) {
    // With one row nothing was packed downwards, so the stored real is the value itself, with
    // imaginary part zero.
    if (rows == 1) {
      half[k0] = at(0, position);
      return;
    }
    std::vector<long double> column(packed_real_count(format, rows));
    // The second limit keeps the reads within the packed rows; entries beyond it would stay zero.
    for (std::size_t j = 0; j < column.size() && j < packed_rows(format, rows); ++j) column[j] = at(j, position);
    // The packed column determines only the first half over k1; the others are conjugates, so with
    // 4 rows value 3 comes from value 1.
    const std::vector<LongComplex> full = conjugate_even_extension(unpack_spectrum(column, rows, format), rows);
    for (std::size_t k1 = 0; k1 < rows; ++k1) half[k1 * width + k0] = full[k1];
  };
  unpack_column(0, 0);
  if (columns % 2 == 0 && columns > 1) unpack_column(columns / 2, nyquist_column(format, columns));
  for (std::size_t k0 = 1; k0 <= interior_count(columns); ++k0) {
    const std::size_t position = interior_column(format, columns, k0);
    for (std::size_t k1 = 0; k1 < rows; ++k1)
      half[k1 * width + k0] = LongComplex(at(k1, position), at(k1, position + 1));
  }
  return half;
}

// Values come out row by row, the same order as in the strided overload below, so the two lists
// can be compared element by element.
std::vector<long double> defined_values(const PackedImage& image) {
  std::vector<long double> values;
  for (std::size_t i = 0; i < image.values.size(); ++i)
    if (image.defined[i]) values.push_back(image.values[i]);
  return values;
}

// Only the marks and dimensions of the image are used; the values come from data. Strides count
// elements of T, and the indices are cast to signed before multiplying so that a negative stride
// works. The body is defined here, so a further T needs its own instantiation below.
template <class T>
std::vector<long double> defined_values(const T* data, const PackedImage& image,
                                        std::ptrdiff_t row_stride, std::ptrdiff_t element_stride) {
  std::vector<long double> values;
  for (std::size_t r = 0; r < image.rows; ++r)
    for (std::size_t c = 0; c < image.row_length; ++c)
      if (image.defined[r * image.row_length + c])
        values.push_back(data[static_cast<std::ptrdiff_t>(r) * row_stride +
                              static_cast<std::ptrdiff_t>(c) * element_stride]);
  return values;
}

// The kit serves float, double and long double data.
template std::vector<long double> defined_values<float>(const float*, const PackedImage&, std::ptrdiff_t, std::ptrdiff_t);
template std::vector<long double> defined_values<double>(const double*, const PackedImage&, std::ptrdiff_t, std::ptrdiff_t);
template std::vector<long double> defined_values<long double>(const long double*, const PackedImage&, std::ptrdiff_t, std::ptrdiff_t);

}  // namespace nxr::test
