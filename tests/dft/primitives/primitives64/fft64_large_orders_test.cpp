// The largest orders of the double FFT spec, where the large FFT runs its
// deeper levels: orders 19 to 22 in every layout, complex orders 23 and 24
// and real orders 23 to 25 against FFTW 3 in long double, and every order
// above up to the limits (complex 27, real 28) on inputs whose spectra are
// exact: a few tones, computed in long double, forward into the spectrum
// and inverse back from it.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "fft64_support.h"
#include "kit/error_measure.h"
#include "kit/layout.h"

namespace nxr::test::primitives64 {
namespace {

using nxr::test::LongComplex;

// Relative L2 error accumulated element by element, so that no long-double
// copy of a 2^27-point vector is needed.
class StreamingError {
 public:
  void add(long double got_re, long double got_im, long double want_re, long double want_im) {
    difference_ += (got_re - want_re) * (got_re - want_re) + (got_im - want_im) * (got_im - want_im);
    reference_ += want_re * want_re + want_im * want_im;
  }
  long double relative() const { return std::sqrt(difference_ / reference_); }

 private:
  long double difference_ = 0, reference_ = 0;
};

void expect_small(const StreamingError& error, std::size_t n, const std::string& name) {
  const long double bound = error_bound<double>(n);
  EXPECT_LE(error.relative(), bound) << name << " build " << build_tag();
}

// Tones: amplitude and frequency pairs.
struct Tone {
  long double amplitude;
  int64_t bin;
};

LongComplex tone_value(const Tone (&tones)[3], int64_t n_index, int64_t n, int sign) {
  LongComplex sum = 0;
  for (const Tone& tone : tones) {
    const long double angle = sign * 2.0L * std::numbers::pi_v<long double> *
                              static_cast<long double>((tone.bin * n_index) % n) / n;
    sum += tone.amplitude * LongComplex(std::cos(angle), std::sin(angle));
  }
  return sum;
}

void check_complex_tones(int order, bool split) {
  const int64_t n = int64_t{1} << order;
  const Tone tones[3] = {{1.0L, 3}, {-0.5L, n / 2 + 17}, {0.25L, n - 5}};
  void* spec = nullptr;
  ASSERT_EQ(call<init_alloc_fn>(split ? "kvqsFFTInitAlloc_C_64f" : "kvqsFFTInitAlloc_C_64fc")(&spec, order, 8, 0), 0);
  std::vector<double> a(2 * n);  // interleaved, or re then im
  auto re = [&](int64_t k) -> double& { return split ? a[k] : a[2 * k]; };
  auto im = [&](int64_t k) -> double& { return split ? a[n + k] : a[2 * k + 1]; };
  for (int64_t k = 0; k < n; ++k) {
    const LongComplex x = tone_value(tones, k, n, +1);
    re(k) = static_cast<double>(x.real());
    im(k) = static_cast<double>(x.imag());
  }
  if (split)
    ASSERT_EQ(call<split_in_place_fn>("kvqsFFTFwd_CToC_64f_I")(a.data(), a.data() + n, spec, nullptr), 0);
  else
    ASSERT_EQ(call<in_place_fn>("kvqsFFTFwd_CToC_64fc_I")(a.data(), spec, nullptr), 0);
  StreamingError forward;
  std::vector<long double> want_re(n, 0.0L);
  for (const Tone& tone : tones) want_re[tone.bin] = tone.amplitude * n;
  for (int64_t k = 0; k < n; ++k) forward.add(re(k), im(k), want_re[k], 0.0L);
  expect_small(forward, n, "complex forward tones order " + std::to_string(order) + (split ? " split" : ""));
  // The inverse from the exact spectrum gives N times the tones.
  for (int64_t k = 0; k < n; ++k) re(k) = static_cast<double>(want_re[k]), im(k) = 0.0;
  if (split)
    ASSERT_EQ(call<split_in_place_fn>("kvqsFFTInv_CToC_64f_I")(a.data(), a.data() + n, spec, nullptr), 0);
  else
    ASSERT_EQ(call<in_place_fn>("kvqsFFTInv_CToC_64fc_I")(a.data(), spec, nullptr), 0);
  StreamingError inverse;
  for (int64_t k = 0; k < n; ++k) {
    const LongComplex x = tone_value(tones, k, n, +1) * static_cast<long double>(n);
    inverse.add(re(k), im(k), x.real(), x.imag());
  }
  expect_small(inverse, n, "complex inverse tones order " + std::to_string(order) + (split ? " split" : ""));
  ASSERT_EQ(call<free_fn>(split ? "kvqsFFTFree_C_64f" : "kvqsFFTFree_C_64fc")(spec), 0);
}

// x = 1 + cos(2 pi 7 n / N) - 2 sin(2 pi (N/4 + 1) n / N): Perm holds N at
// 0, N/2 at Re X[7] and N at Im X[N/4 + 1].
void check_real_tones(int order) {
  const int64_t n = int64_t{1} << order;
  const int64_t cosine_bin = 7, sine_bin = n / 4 + 1;
  void* spec = nullptr;
  ASSERT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_R_64f")(&spec, order, 8, 0), 0);
  auto signal = [&](int64_t k) {
    const long double step = 2.0L * std::numbers::pi_v<long double> / n;
    return 1.0L + std::cos(step * ((cosine_bin * k) % n)) - 2.0L * std::sin(step * ((sine_bin * k) % n));
  };
  std::vector<double> a(n);
  for (int64_t k = 0; k < n; ++k) a[k] = static_cast<double>(signal(k));
  ASSERT_EQ(call<in_place_fn>("kvqsFFTFwd_RToPerm_64f_I")(a.data(), spec, nullptr), 0);
  std::vector<long double> perm(n, 0.0L);
  perm[0] = n;
  perm[2 * cosine_bin] = n / 2;
  perm[2 * sine_bin + 1] = n;
  StreamingError forward;
  for (int64_t k = 0; k < n; ++k) forward.add(a[k], 0.0L, perm[k], 0.0L);
  expect_small(forward, n, "real forward tones order " + std::to_string(order));
  for (int64_t k = 0; k < n; ++k) a[k] = static_cast<double>(perm[k]);
  ASSERT_EQ(call<in_place_fn>("kvqsFFTInv_PermToR_64f_I")(a.data(), spec, nullptr), 0);
  StreamingError inverse;
  for (int64_t k = 0; k < n; ++k) inverse.add(a[k], 0.0L, signal(k) * n, 0.0L);
  expect_small(inverse, n, "real inverse tones order " + std::to_string(order));
  ASSERT_EQ(call<free_fn>("kvqsFFTFree_R_64f")(spec), 0);
}

TEST(Fft64LargeOrders, AgainstOracle) {
  NXR_SKIP_UNLESS_RUNNABLE();
  for (int order = 19; order <= 22; ++order) {
    for (int flag : {8, 4}) {
      check_complex(order, flag);
      check_real(order, flag);
    }
  }
  for (int order = 23; order <= 24; ++order) check_complex(order, 4);
  for (int order = 23; order <= 25; ++order) check_real(order, 2);
}

TEST(Fft64LargeOrders, ExactSpectraUpToTheLimits) {
  NXR_SKIP_UNLESS_RUNNABLE();
  for (int order = 23; order <= 27; ++order) {
    check_complex_tones(order, false);
    check_complex_tones(order, true);
  }
  for (int order = 23; order <= 28; ++order) check_real_tones(order);
}

}  // namespace
}  // namespace nxr::test::primitives64
