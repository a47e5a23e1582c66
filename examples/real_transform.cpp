// The library's first program: says which version and processor build it
// runs, transforms eight real samples forward into the conjugate-even CCS
// layout and prints the spectrum it got, then computes a small 2-D complex
// transform and prints it with its error against a plain DFT.
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>

#include "nxr_dfti.h"

namespace {

// Status 3 at commit means that no transform path of this build of the
// library accepts the descriptor yet; anything else is a real failure.
int report_failure(const char* what, long status) {
  std::printf("%s answered status %ld\n", what, status);
  return status == DFTI_STATUS_INCONSISTENT_CONFIGURATION ? 0 : 1;
}

void print_version() {
  char version[256] = {0};
  if (DftiGetValue(nullptr, DFTI_CFG_VERSION, version) != DFTI_STATUS_SUCCESS) return;
  // The version text comes as a blank-padded field.
  std::size_t end = std::strlen(version);
  while (end > 0 && version[end - 1] == ' ') version[--end] = '\0';
  std::printf("%s\n", version);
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
  std::printf("forward transform of 1 2 3 4 0 0 0 0:\n");
  for (long k = 0; k <= n / 2; ++k)
    std::printf("  X[%ld] = %9.5f %+9.5fi\n", k, spectrum[2 * k], spectrum[2 * k + 1]);
  return 0;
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

  const long double pi = 3.141592653589793238462643383279502884L;
  long double error = 0, norm = 0;
  std::printf("forward 4 x 6 complex transform:\n");
  for (long k1 = 0; k1 < rows; ++k1) {
    for (long k2 = 0; k2 < columns; ++k2) {
      std::complex<long double> sum = 0;
      for (long j1 = 0; j1 < rows; ++j1)
        for (long j2 = 0; j2 < columns; ++j2) {
          long double angle = -2 * pi * ((long double)(j1 * k1 % rows) / rows +
                                         (long double)(j2 * k2 % columns) / columns);
          sum += input[j1 * columns + j2] * std::complex<long double>(cosl(angle), sinl(angle));
        }
      std::complex<double> got = data[k1 * columns + k2];
      std::printf("  %8.4f%+8.4fi", got.real(), got.imag());
      error += std::norm(std::complex<long double>(got.real(), got.imag()) - sum);
      norm += std::norm(sum);
    }
    std::printf("\n");
  }
  std::printf("relative error against a plain DFT: %.3Le\n", sqrtl(error / norm));
  return 0;
}

}  // namespace

int main() {
  print_version();
  int failed = real_transform();
  failed |= complex_2d_transform();
  return failed;
}
