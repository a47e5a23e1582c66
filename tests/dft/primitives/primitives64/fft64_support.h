// Calls into one processor build's double-precision FFT spec (the build a
// PER_BUILD run forces, else avx2) and the checks every order runs: all
// data layouts, both directions, in place and out of place, against the
// long-double oracle.
#ifndef NXR_TESTS_PRIMITIVES64_FFT64_SUPPORT_H
#define NXR_TESTS_PRIMITIVES64_FFT64_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "kit/builds.h"

namespace nxr::test::primitives64 {

std::string_view build_tag();
bool runnable();
// Builds whose double kernels end at 32 points.
bool sse_routing();

// nxr_dft_<tag>_<name>; fails the test when absent.
void* lookup(std::string_view name);
template <class Function>
Function* call(std::string_view name) {
  return reinterpret_cast<Function*>(lookup(name));
}

#define NXR_SKIP_UNLESS_RUNNABLE()                                                    \
  do {                                                                                \
    if (!::nxr::test::primitives64::runnable()) GTEST_SKIP() << "build not runnable"; \
  } while (0)

using get_size_fn = int(int, int, int, int32_t*, int32_t*, int32_t*);
using init_fn = int(void**, int, int, int, uint8_t*, uint8_t*);
using init_alloc_fn = int(void**, int, int, int);
using free_fn = int(void*);
using buf_size_fn = int(const void*, int32_t*);
using transform_fn = int(const double*, double*, const void*, uint8_t*);
using in_place_fn = int(double*, const void*, uint8_t*);
using split_fn = int(const double*, const double*, double*, double*, const void*, uint8_t*);
using split_in_place_fn = int(double*, double*, const void*, uint8_t*);

// Scale a direction gets under a normalisation flag (n = real or complex
// point count).
long double scale_of(int flag, bool forward, std::size_t n);

// Complex interleaved and split, forward and inverse, out of place (caller
// work buffer off a 64-byte boundary) and in place (_I, no work buffer).
// Each of the flags runs on one input and one oracle answer.
void check_complex(int order, const std::vector<int>& flags);
void check_complex(int order, int flag);
// Real forward into Perm, Pack and CCS and inverse from each, out of place
// and in place.
void check_real(int order, const std::vector<int>& flags);
void check_real(int order, int flag);

}  // namespace nxr::test::primitives64

#endif
