// Two-dimensional packed formats: the packing of the 2-D spectrum must equal
// what the row-column procedure produces (rows packed, then DC and Nyquist
// columns packed down the column, interior column pairs transformed as
// complex), built here from the one-dimensional oracles; and the unpacked
// half must transform back to the input.
#include <gtest/gtest.h>

#include "kit/error_measure.h"
#include "kit/naive_dft.h"
#include "kit/packed_2d.h"
#include "kit/random_data.h"

namespace nxr::test {
namespace {

// Row-column construction with row_length-wide rows in an array of the
// format's shape; returns the whole array.
std::vector<long double> row_column_packing(const std::vector<double>& x, std::size_t rows,
                                            std::size_t columns, PackedFormat format) {
  const std::size_t width = packed_row_length(format, columns);
  std::vector<long double> array(packed_rows(format, rows) * width, 0.0L);
  for (std::size_t r = 0; r < rows; ++r) {
    const std::vector<double> row(x.begin() + static_cast<std::ptrdiff_t>(r * columns),
                                  x.begin() + static_cast<std::ptrdiff_t>((r + 1) * columns));
    const auto packed = naive_real_forward(row, format);
    std::copy(packed.begin(), packed.end(), array.begin() + static_cast<std::ptrdiff_t>(r * width));
  }
  if (rows <= 1) return array;
  auto real_column = [&](std::size_t position) {
    std::vector<long double> column(rows);
    for (std::size_t r = 0; r < rows; ++r) column[r] = array[r * width + position];
    const auto packed = naive_real_forward(column, format);
    for (std::size_t j = 0; j < packed.size(); ++j) array[j * width + position] = packed[j];
  };
  real_column(0);
  if (columns % 2 == 0)
    real_column(format == PackedFormat::ccs ? columns : format == PackedFormat::pack ? columns - 1 : 1);
  const std::size_t first = format == PackedFormat::pack || (format == PackedFormat::perm && columns % 2) ? 1 : 2;
  for (std::size_t pair = 0; pair < (columns - 1) / 2; ++pair) {
    const std::size_t position = first + 2 * pair;
    std::vector<LongComplex> column(rows);
    for (std::size_t r = 0; r < rows; ++r)
      column[r] = LongComplex(array[r * width + position], array[r * width + position + 1]);
    const auto spectrum = naive_dft(column, forward_sign);
    for (std::size_t r = 0; r < rows; ++r) {
      array[r * width + position] = spectrum[r].real();
      array[r * width + position + 1] = spectrum[r].imag();
    }
  }
  return array;
}

TEST(Packed2d, MatchesRowColumnProcedureAndReturnsToInput) {
  Random random;
  const std::pair<std::size_t, std::size_t> shapes[] = {{4, 6}, {5, 7}, {6, 5}, {3, 8}, {1, 6},
                                                        {7, 1}, {2, 2}, {8, 16}, {9, 9}};
  for (const auto& [rows, columns] : shapes)
    for (PackedFormat format : {PackedFormat::ccs, PackedFormat::pack, PackedFormat::perm}) {
      const std::string name = format_name(format) + " " + std::to_string(rows) + "x" + std::to_string(columns);
      const auto x = random.reals<double>(rows * columns);
      const auto half = naive_real_forward_md(std::vector<long double>(x.begin(), x.end()), {rows, columns});
      const PackedImage image = pack_spectrum_2d(half, rows, columns, format);
      const auto procedure = row_column_packing(x, rows, columns, format);
      expect_within_bound<long double>(name + " packing", defined_values(procedure.data(), image,
                                                                         static_cast<std::ptrdiff_t>(image.row_length)),
                                       defined_values(image), rows * columns);
      // Undefined elements are left out of the comparison: poison them.
      std::vector<long double> poisoned = image.values;
      for (std::size_t i = 0; i < poisoned.size(); ++i)
        if (!image.defined[i]) poisoned[i] = 1e30L;
      const auto back = naive_real_backward_md(unpack_spectrum_2d(poisoned, rows, columns, format),
                                               {rows, columns}, 1.0L / static_cast<long double>(rows * columns));
      expect_within_bound<double>(name + " round trip", back, x, rows * columns);
    }
}

TEST(Packed2d, ShapesOfTheArrays) {
  EXPECT_EQ(packed_rows(PackedFormat::ccs, 4), 6u);
  EXPECT_EQ(packed_row_length(PackedFormat::ccs, 6), 8u);
  EXPECT_EQ(packed_rows(PackedFormat::perm, 4), 4u);
  EXPECT_EQ(packed_row_length(PackedFormat::pack, 7), 7u);
  // CCS 4 x 6: 6 rows of 8; the DC and Nyquist columns hold 6 values each,
  // interior columns 4, imaginary slots of DC and Nyquist 4 zeros each.
  std::vector<LongComplex> half(4 * 4, LongComplex(1, 1));
  const PackedImage image = pack_spectrum_2d(half, 4, 6, PackedFormat::ccs);
  std::size_t defined = 0;
  for (bool flag : image.defined) defined += flag;
  EXPECT_EQ(defined, 6u + 6u + 2 * 2 * 4 + 2 * 4);
}

}  // namespace
}  // namespace nxr::test
