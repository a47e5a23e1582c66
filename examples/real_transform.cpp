// The library's first program: says which version and processor build it
// runs, transforms eight real samples forward into the conjugate-even
// layout, computes a small 2-D complex transform, then takes a small real
// 2-D grid forward into conjugate-even (CCE) storage and back. It prints
// every result with its error against a plain DFT and exits with 1 when a
// call answers a status other than 0 or an error exceeds its bound.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>

#include "nxr_dfti.h"

namespace {

int report_failure(const char* what, long status) {
  std::printf("%s answered status %ld: FAILED\n", what, status);
  return 1;
}

// A transform of n points in double precision loses a few units of
// rounding per pass; 8 eps log2(n) on the relative error of the whole
// vector leaves room for that and for nothing else.
long double error_bound(long n) { return 8 * DBL_EPSILON * std::max(1.0, std::log2(double(n))); }

int report_error(const char* what, long double error, long double bound) {
  const bool within = error <= bound;
  std::printf("%s: %.3Le (bound %.1Le)%s\n", what, error, bound, within ? "" : " FAILED");
  return within ? 0 : 1;
}

const long double pi = 3.141592653589793238462643383279502884L;

// exp(-2 pi i (j1 k1 / n1 + j2 k2 / n2)), the indices reduced first so that
// the angle keeps its precision.
std::complex<long double> twiddle(long j1, long k1, long n1, long j2, long k2, long n2) {
  const long double angle = -2 * pi * ((long double)(j1 * k1 % n1) / n1 +
                                       (long double)(j2 * k2 % n2) / n2);
  return {cosl(angle), sinl(angle)};
}

int print_version() {
  char version[256] = {0};
  const long status = DftiGetValue(nullptr, DFTI_CFG_VERSION, version);
  if (status != 0) return report_failure("the version text", status);
  // The version text comes as a blank-padded field.
  std::size_t end = std::strlen(version);
  while (end > 0 && version[end - 1] == ' ') version[--end] = '\0';
  std::printf("%s\n", version);
  return 0;
}

int real_transform() {
  const long n = 8;
  double samples[n + 2] = {1, 2, 3, 4, 0, 0, 0, 0};
  double spectrum[n + 2] = {0};
  dfti_descriptor* descriptor = nullptr;
  long status = DftiCreateDescriptor(&descriptor, DFTI_VAL_DOUBLE, DFTI_VAL_REAL, 1, n);
  if (status == 0) status = DftiSetValue(descriptor, DFTI_CFG_PLACEMENT, DFTI_VAL_NOT_INPLACE);
  if (status == 0)
    status = DftiSetValue(descriptor, DFTI_CFG_CONJUGATE_EVEN_STORAGE, DFTI_VAL_COMPLEX_COMPLEX);
  if (status == 0) status = DftiCommitDescriptor(descriptor);
  if (status == 0) status = DftiComputeForward(descriptor, samples, spectrum);
  DftiFreeDescriptor(&descriptor);
  if (status != 0) return report_failure("the real transform of 8 points", status);
  long double error = 0, norm = 0;
  std::printf("forward transform of 1 2 3 4 0 0 0 0:\n");
  for (long k = 0; k <= n / 2; ++k) {
    std::printf("  X[%ld] = %9.5f %+9.5fi\n", k, spectrum[2 * k], spectrum[2 * k + 1]);
    std::complex<long double> sum = 0;
    for (long j = 0; j < n; ++j) sum += (long double)samples[j] * twiddle(j, k, n, 0, 0, 1);
    error += std::norm(std::complex<long double>(spectrum[2 * k], spectrum[2 * k + 1]) - sum);
    norm += std::norm(sum);
  }
  return report_error("relative error against a plain DFT", sqrtl(error / norm), error_bound(n));
}

// A 4 x 6 complex matrix, row-major, transformed in place; the check sums
// the plain two-dimensional DFT in long double.
int complex_2d_transform() {
  const long rows = 4, columns = 6;
  std::complex<double> data[rows * columns];
  std::complex<long double> input[rows * columns];
  for (long i = 0; i < rows * columns; ++i) {
    input[i] = {std::sin(0.7L * i), std::cos(1.3L * i) / 2};
    data[i] = {double(input[i].real()), double(input[i].imag())};
  }
  dfti_descriptor* descriptor = nullptr;
  long lengths[2] = {rows, columns};
  long status = DftiCreateDescriptor(&descriptor, DFTI_VAL_DOUBLE, DFTI_VAL_COMPLEX, 2, lengths);
  if (status == 0) status = DftiCommitDescriptor(descriptor);
  if (status == 0) status = DftiComputeForward(descriptor, data);
  DftiFreeDescriptor(&descriptor);
  if (status != 0) return report_failure("the 4 x 6 complex transform", status);

  long double error = 0, norm = 0;
  std::printf("forward 4 x 6 complex transform:\n");
  for (long k1 = 0; k1 < rows; ++k1) {
    for (long k2 = 0; k2 < columns; ++k2) {
      std::complex<long double> sum = 0;
      for (long j1 = 0; j1 < rows; ++j1)
        for (long j2 = 0; j2 < columns; ++j2)
          sum += input[j1 * columns + j2] * twiddle(j1, k1, rows, j2, k2, columns);
      std::complex<double> got = data[k1 * columns + k2];
      std::printf("  %8.4f%+8.4fi", got.real(), got.imag());
      error += std::norm(std::complex<long double>(got.real(), got.imag()) - sum);
      norm += std::norm(sum);
    }
    std::printf("\n");
  }
  return report_error("relative error against a plain DFT", sqrtl(error / norm),
                      error_bound(rows * columns));
}

// A 3 x 8 real grid, row-major, forward out of place into conjugate-even
// storage: 3 rows of 8/2 + 1 = 5 complex values, the rest of the spectrum
// following by symmetry. The same descriptor, with its strides turned
// around and the backward scale 1/24, takes the half spectrum back.
int real_2d_transform() {
  const long rows = 3, columns = 8, half = columns / 2 + 1;
  double grid[rows * columns], back[rows * columns];
  std::complex<double> spectrum[rows * half];
  for (long i = 0; i < rows * columns; ++i) grid[i] = std::sin(0.9 * i) + (i % 3 == 0 ? 0.5 : 0);
  long lengths[2] = {rows, columns};
  long real_strides[3] = {0, columns, 1}, half_strides[3] = {0, half, 1};
  dfti_descriptor* descriptor = nullptr;
  long status = DftiCreateDescriptor(&descriptor, DFTI_VAL_DOUBLE, DFTI_VAL_REAL, 2, lengths);
  if (status == 0) status = DftiSetValue(descriptor, DFTI_CFG_PLACEMENT, DFTI_VAL_NOT_INPLACE);
  if (status == 0)
    status = DftiSetValue(descriptor, DFTI_CFG_CONJUGATE_EVEN_STORAGE, DFTI_VAL_COMPLEX_COMPLEX);
  if (status == 0) status = DftiSetValue(descriptor, DFTI_CFG_INPUT_STRIDES, real_strides);
  if (status == 0) status = DftiSetValue(descriptor, DFTI_CFG_OUTPUT_STRIDES, half_strides);
  if (status == 0) status = DftiCommitDescriptor(descriptor);
  if (status == 0) status = DftiComputeForward(descriptor, grid, spectrum);
  if (status != 0) {
    DftiFreeDescriptor(&descriptor);
    return report_failure("the 3 x 8 real transform", status);
  }

  long double error = 0, norm = 0;
  std::printf("forward 3 x 8 real transform, conjugate-even half (CCE):\n");
  for (long k1 = 0; k1 < rows; ++k1) {
    for (long k2 = 0; k2 < half; ++k2) {
      std::complex<long double> sum = 0;
      for (long j1 = 0; j1 < rows; ++j1)
        for (long j2 = 0; j2 < columns; ++j2)
          sum += (long double)grid[j1 * columns + j2] * twiddle(j1, k1, rows, j2, k2, columns);
      const std::complex<double> got = spectrum[k1 * half + k2];
      std::printf("  %8.4f%+8.4fi", got.real(), got.imag());
      error += std::norm(std::complex<long double>(got.real(), got.imag()) - sum);
      norm += std::norm(sum);
    }
    std::printf("\n");
  }
  int failed = report_error("relative error against a plain DFT", sqrtl(error / norm),
                            error_bound(rows * columns));

  // Backward: the halves are the input now, the grid the output.
  status = DftiSetValue(descriptor, DFTI_CFG_INPUT_STRIDES, half_strides);
  if (status == 0) status = DftiSetValue(descriptor, DFTI_CFG_OUTPUT_STRIDES, real_strides);
  if (status == 0) status = DftiSetValue(descriptor, DFTI_CFG_BACKWARD_SCALE, 1.0 / (rows * columns));
  if (status == 0) status = DftiCommitDescriptor(descriptor);
  if (status == 0) status = DftiComputeBackward(descriptor, spectrum, back);
  DftiFreeDescriptor(&descriptor);
  if (status != 0) return report_failure("the 3 x 8 real backward transform", status);
  // The spectrum is checked already, so the grid it came from is the plain
  // answer here, the forward error carried along.
  long double difference = 0, grid_norm = 0;
  for (long i = 0; i < rows * columns; ++i) {
    difference += ((long double)back[i] - grid[i]) * ((long double)back[i] - grid[i]);
    grid_norm += (long double)grid[i] * grid[i];
  }
  failed |= report_error("backward with scale 1/24, relative difference from the grid",
                         sqrtl(difference / grid_norm), 2 * error_bound(rows * columns));
  return failed;
}

}  // namespace

int main() {
  int failed = print_version();
  failed |= real_transform();
  failed |= complex_2d_transform();
  failed |= real_2d_transform();
  return failed;
}
