// Direct DFT kernels in both precisions (the double ones are reached by no
// single-precision spec), called with tables from the layer's own builders:
// every length 1 to 90 and a few longer ones in every layout against the
// naive oracle, direction values, and the base table's exact symmetries.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "kit/error_measure.h"
#include "kit/fftw_oracle.h"
#include "kit/naive_dft.h"
#include "kit/packed_real.h"
#include "kit/random_data.h"
#include "kit/smoke_run.h"
#include "primitive_calls.h"

namespace nxr::test::primitives {
namespace {

template <class T> struct names;
template <> struct names<float> {
  static constexpr const char* base = "ownsInitTabDftBase_32f";
  static constexpr const char* direct = "ownsInitTabDftDir_32f";
  static constexpr const char* interleaved = "ownscDft_Dir_32fc";
  static constexpr const char* split = "ownscDft_Dir_32f";
  static constexpr const char* forward_real = "ownsrDftFwd_Dir_32f";
  static constexpr const char* inverse_real = "ownsrDftInv_Dir_32f";
};
template <> struct names<double> {
  static constexpr const char* base = "ownsInitTabDftBase_64f";
  static constexpr const char* direct = "ownsInitTabDftDir_64f";
  static constexpr const char* interleaved = "ownscDft_Dir_64fc";
  static constexpr const char* split = "ownscDft_Dir_64f";
  static constexpr const char* forward_real = "ownsrDftFwd_Dir_64f";
  static constexpr const char* inverse_real = "ownsrDftInv_Dir_64f";
};

// The naive sum; FFTW 3 long double in a smoke run, where the sums in
// emulated long-double arithmetic were most of the run.
std::vector<LongComplex> oracle(const std::vector<LongComplex>& values, int sign) {
  if (smoke_run()) return fftwl_dft(values, {values.size()}, sign);
  return naive_dft(std::span<const LongComplex>(values), sign);
}

template <class T>
std::vector<LongComplex> widened(const std::vector<T>& values) {
  return std::vector<LongComplex>(values.begin(), values.end());
}

template <class T>
void check_length(int32_t n) {
  using N = names<T>;
  std::vector<uint8_t> base_memory(16 * n * sizeof(T) / 4 + 128), table_memory(24 * n + 128);
  auto base = reinterpret_cast<T*>((reinterpret_cast<uintptr_t>(base_memory.data()) + 63) & ~uintptr_t{63});
  call<uint8_t*(int32_t, void*)>(N::base)(n, base_memory.data());
  call<uint8_t*(int32_t, const T*, int32_t, void*)>(N::direct)(n, base, n, table_memory.data());
  const void* table = reinterpret_cast<void*>((reinterpret_cast<uintptr_t>(table_memory.data()) + 63) & ~uintptr_t{63});
  alignas(64) static T work[2 * 4 * 128];
  Random random;
  SCOPED_TRACE(random.describe());
  const auto input = random.complexes<T>(n);
  const std::string tag = std::string(sizeof(T) == 4 ? "32f" : "64f") + " N=" + std::to_string(n) + " build " +
                          std::string(build_tag());
  auto interleaved = call<void(const T*, T*, int32_t, int, const void*, void*)>(N::interleaved);
  auto split = call<void(const T*, const T*, T*, T*, int32_t, int, const void*, void*)>(N::split);
  // Directions -1 and 0 both transform backward: one answer serves both.
  const std::vector<LongComplex> forward_want = oracle(widened(input), -1);
  const std::vector<LongComplex> backward_want = oracle(widened(input), 1);
  for (int dir : {1, -1, 0}) {
    const auto& want = dir == 1 ? forward_want : backward_want;
    auto got = input;  // in place
    interleaved(reinterpret_cast<T*>(got.data()), reinterpret_cast<T*>(got.data()), n, dir, table, work);
    expect_within_bound<T>("direct interleaved dir " + std::to_string(dir) + " " + tag, got, want, n);
    std::vector<T> re(n), im(n), out_re(n), out_im(n);
    for (int32_t i = 0; i < n; ++i) re[i] = input[i].real(), im[i] = input[i].imag();
    split(re.data(), im.data(), out_re.data(), out_im.data(), n, dir, table, work);
    for (int32_t i = 0; i < n; ++i) got[i] = {out_re[i], out_im[i]};
    expect_within_bound<T>("direct split dir " + std::to_string(dir) + " " + tag, got, want, n);
  }
  const auto reals = random.reals<T>(n);
  std::vector<T> perm = reals;
  call<void(const T*, T*, int32_t, const void*, void*)>(N::forward_real)(perm.data(), perm.data(), n, table, work);
  expect_within_bound<T>("direct real forward " + tag, perm,
                         pack_spectrum(oracle(widened(reals), -1), n, PackedFormat::perm), n);
  std::vector<T> back(n);
  call<void(const T*, T*, int32_t, const void*, void*)>(N::inverse_real)(perm.data(), back.data(), n, table, work);
  const std::vector<long double> packed(perm.begin(), perm.end());
  const std::vector<LongComplex> full =
      conjugate_even_extension(unpack_spectrum(packed, n, PackedFormat::perm), n);
  std::vector<long double> real_want;
  for (const LongComplex& value : oracle(full, 1)) real_want.push_back(value.real());
  expect_within_bound<T>("direct real inverse " + tag, back, real_want, n);
}

TEST(DirectKernels, SingleLengthsOneTo90) {
  NXR_SKIP_UNLESS_RUNNABLE();
  for (int32_t n = 1; n <= 90; ++n) check_length<float>(n);
}

TEST(DirectKernels, DoubleLengthsOneTo90) {
  NXR_SKIP_UNLESS_RUNNABLE();
  for (int32_t n = 1; n <= 90; ++n) check_length<double>(n);
}

// Lengths whose kernels walk the root numbers of a block in more than one
// run of 64 steps (more than 64 folded pairs): a run boundary on an exact
// run (129, 130), a last run of one step (131, 132) or two (133), and
// longer ones; the descriptors never reach them, the kernels take any n.
// 127 and 128 are the longest whose complex double kernels copy the roots
// per call in the 256- and 512-bit builds, and whose complex single ones
// copy them in every build; 129 on take the root pairs (single: the
// four-lane form). The real single kernels take the root pairs in one run
// to 130 (64 folded pairs), the four-lane form from 131.
TEST(DirectKernels, LengthsPastOneRunOfRoots) {
  NXR_SKIP_UNLESS_RUNNABLE();
  for (int32_t n : {127, 128, 129, 130, 131, 132, 133, 200, 257}) {
    check_length<float>(n);
    check_length<double>(n);
  }
}

// Entries filled by symmetry are exact copies: N/4 is (+0, -1), N/2 is
// (-1, -0), and the second half conjugates the first bit for bit.
TEST(BaseTable, ExactSymmetries) {
  NXR_SKIP_UNLESS_RUNNABLE();
  auto build = call<uint8_t*(int32_t, void*)>("ownsInitTabDftBase_32f");
  for (int32_t n : {1, 2, 4, 12, 18, 20, 37, 1000}) {
    std::vector<uint8_t> memory(8 * n + 64);
    build(n, memory.data());
    auto t = reinterpret_cast<const float*>((reinterpret_cast<uintptr_t>(memory.data()) + 63) & ~uintptr_t{63});
    EXPECT_EQ(t[0], 1.0f);
    EXPECT_TRUE(std::signbit(t[1])) << "entry 0 imaginary is -0, N=" << n;
    if (n % 4 == 0) {
      EXPECT_TRUE(t[2 * (n / 4)] == 0.0f && !std::signbit(t[2 * (n / 4)]) && t[2 * (n / 4) + 1] == -1.0f) << n;
    }
    if (n % 2 == 0) {
      EXPECT_TRUE(t[n] == -1.0f && std::signbit(t[n + 1]) && t[n + 1] == 0.0f) << n;
    }
    for (int32_t k = n / 2 + 1; k < n; ++k)
      ASSERT_TRUE(t[2 * k] == t[2 * (n - k)] && t[2 * k + 1] == -t[2 * (n - k) + 1]) << n << " " << k;
  }
}

}  // namespace
}  // namespace nxr::test::primitives
