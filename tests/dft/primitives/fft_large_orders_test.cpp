// The largest orders of the power-of-two FFT spec, where the blocked large
// FFT runs its deeper levels: complex orders 23 to 25 and real orders 23 to
// 26 against FFTW 3 in long double (which bounds them by memory and time),
// and the size queries and allocating initialisation up to the limits.
#include <gtest/gtest.h>

#include "fft_checks.h"
#include "primitive_calls.h"

namespace nxr::test::primitives {
namespace {

TEST(FftLargeOrders, ComplexAgainstOracle) {
  NXR_SKIP_UNLESS_RUNNABLE();
  for (int order = 23; order <= 25; ++order) check_fft_complex(order, {4});
}

TEST(FftLargeOrders, RealAgainstOracle) {
  NXR_SKIP_UNLESS_RUNNABLE();
  for (int order = 23; order <= 26; ++order) check_fft_real(order, {2});
}

TEST(FftLargeOrders, LimitsInitialiseAndRelease) {
  NXR_SKIP_UNLESS_RUNNABLE();
  for (int order : {26, 27, 28}) {
    void* spec = nullptr;
    ASSERT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_C_32fc")(&spec, order, 8, 0), 0) << order;
    ASSERT_EQ(call<free_fn>("kvqsFFTFree_C_32fc")(spec), 0);
  }
  void* spec = nullptr;
  ASSERT_EQ(call<init_alloc_fn>("kvqsFFTInitAlloc_R_32f")(&spec, 29, 8, 0), 0);
  ASSERT_EQ(call<free_fn>("kvqsFFTFree_R_32f")(spec), 0);
}

}  // namespace
}  // namespace nxr::test::primitives
