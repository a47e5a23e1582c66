// Multiply kernels of the 128-bit builds: single and double, real and
// complex, vector by vector and real vector by a constant. One plan serves
// the family: short arrays one element at a time; a peel of single
// elements up to the destination's 16-byte boundary when the destination
// is aligned to its element; 32-byte steps of two 16-byte vectors; single
// elements for the tail. Past about 1 MiB of traffic some members store
// around the caches (non-temporal stores, then a store fence so that the
// results are ordered before the caller's next stores). Products are not
// fused: (a.re b.re - a.im b.im, a.re b.im + a.im b.re) in every path.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "common/simd.h"
#include "dft/primitives/element_access.h"
#include "dft/primitives/float_multiply.h"
#include "dft/primitives/multiply_kernels.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace {

using simd::f32x4;
using simd::f64x2;

template <class T>
struct sse_vector;
template <>
struct sse_vector<float> {
  using type = f32x4;
};
template <>
struct sse_vector<double> {
  using type = f64x2;
};

inline void store_around_caches(float* at, f32x4 v) { _mm_stream_ps(at, v); }
inline void store_around_caches(double* at, f64x2 v) { _mm_stream_pd(at, v); }

template <bool Stream, class T, class V>
inline void put(T* at, V v) {
  if constexpr (Stream) store_around_caches(at, v);
  else simd::store(at, v);
}

inline bool aligned(const void* p, uintptr_t bytes) { return reinterpret_cast<uintptr_t>(p) % bytes == 0; }

// `Scalars` values of T per element (1 real, 2 complex). Below
// `short_limit` elements everything runs singly; `peel` aligns the
// destination first; `streams(i, steps)` decides, from where the steps
// start and how many there are, whether they store around the caches.
// The callables come by value and hold their pointers by value: the
// vector stores may alias anything, so pointers reached through a
// reference would be reloaded after every store.
template <class T, int Scalars, class Step, class Single, class Streams>
void sse_plan(T* dst, int64_t len, int64_t short_limit, bool peel, Step step, Single single, Streams streams) {
  constexpr int64_t width = sizeof(T) * Scalars;
  constexpr int64_t per_step = 32 / width;
  int64_t i = 0;
  if (len < short_limit) {
    for (; i < len; ++i) single(i);
    return;
  }
  if (peel && aligned(dst, width)) {
    const auto head = static_cast<int64_t>(((0 - reinterpret_cast<uintptr_t>(dst)) & 15) / width);
    for (; i < head && i < len; ++i) single(i);
  }
  const int64_t steps = (len - i) / per_step;
  if (streams(i, steps)) {
    for (int64_t s = 0; s < steps; ++s, i += per_step) step.template operator()<true>(i);
    _mm_sfence();
  } else {
    for (int64_t s = 0; s < steps; ++s, i += per_step) step.template operator()<false>(i);
  }
  for (; i < len; ++i) single(i);
}

const auto never = [](int64_t, int64_t) { return false; };

// dst = a x b, complex.
template <class T, class Streams>
void complex_vectors(const T* a, const T* b, T* dst, int64_t len, int64_t short_limit, bool peel, Streams streams) {
  using V = typename sse_vector<T>::type;
  constexpr int lanes = simd::lanes_of<V>;
  const auto step = [=]<bool Stream>(int64_t i) {
    const V a0 = simd::load<V>(a + 2 * i), a1 = simd::load<V>(a + 2 * i + lanes);
    const V b0 = simd::load<V>(b + 2 * i), b1 = simd::load<V>(b + 2 * i + lanes);
    put<Stream>(dst + 2 * i, floating::complex_product(a0, b0));
    put<Stream>(dst + 2 * i + lanes, floating::complex_product(a1, b1));
  };
  const auto single = [=](int64_t i) { floating::complex_product(a + 2 * i, b + 2 * i, dst + 2 * i); };
  sse_plan<T, 2>(dst, len, short_limit, peel, step, single, streams);
}

// dst = a x b, real; `Constant` for a constant in b[0].
template <bool Constant, class T, class Streams>
void real_products(const T* a, const T* b, T* dst, int64_t len, int64_t short_limit, Streams streams) {
  using V = typename sse_vector<T>::type;
  constexpr int lanes = simd::lanes_of<V>;
  const T value = read_element(b);
  const V constant = simd::splat<V>(value);
  const auto step = [=]<bool Stream>(int64_t i) {
    const V a0 = simd::load<V>(a + i), a1 = simd::load<V>(a + i + lanes);
    const V b0 = Constant ? constant : simd::load<V>(b + i), b1 = Constant ? constant : simd::load<V>(b + i + lanes);
    put<Stream>(dst + i, simd::mul(a0, b0));
    put<Stream>(dst + i + lanes, simd::mul(a1, b1));
  };
  const auto single = [=](int64_t i) {
    write_element(dst + i, read_element(a + i) * (Constant ? value : read_element(b + i)));
  };
  sse_plan<T, 1>(dst, len, short_limit, true, step, single, streams);
}

// Streaming starts at about 1 MiB of traffic: 16384 steps of 32 bytes over
// two arrays, 10922 over three.
constexpr int64_t two_array_steps = 16384, three_array_steps = 10922;

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

void NXR_DFT(ownsMul_32fc_I)(const float* s, float* sd, int len) { complex_vectors(s, sd, sd, len, 5, true, never); }
void NXR_DFT(ownsMul_32fc)(const float* a, const float* b, float* d, int len) {
  complex_vectors(a, b, d, len, 5, true, never);
}
void NXR_DFT(ownsMul_64fc_I)(const double* s, double* sd, int len) {
  complex_vectors(s, sd, sd, len, 0, false, [=](int64_t, int64_t steps) {
    return steps > two_array_steps && aligned(sd, 16) && aligned(s, 8);
  });
}
void NXR_DFT(ownsMul_64fc)(const double* a, const double* b, double* d, int len) {
  complex_vectors(a, b, d, len, 0, false, [=](int64_t, int64_t steps) {
    return steps > three_array_steps && aligned(d, 16) && (aligned(a, 16) || aligned(b, 16));
  });
}
void NXR_DFT(ownsMul_32f_I)(const float* s, float* sd, int len) { real_products<false>(sd, s, sd, len, 11, never); }
void NXR_DFT(ownsMul_32f)(const float* a, const float* b, float* d, int len) {
  real_products<false>(a, b, d, len, 11, never);
}
void NXR_DFT(ownsMulC_32f_I)(float* sd, int len, float val) { real_products<true>(sd, &val, sd, len, 11, never); }
// Streams when the peel leaves the destination on a 16-byte boundary and
// the source is there too.
void NXR_DFT(ownsMulC_32f)(const float* s, float* d, int len, float val) {
  real_products<true>(s, &val, d, len, 11, [=](int64_t i, int64_t steps) {
    return steps > two_array_steps && aligned(d + i, 16) && aligned(s + i, 16);
  });
}
void NXR_DFT(ownsMulC_64f_I)(double* sd, int len, double val) { real_products<true>(sd, &val, sd, len, 5, never); }
void NXR_DFT(ownsMulC_64f)(const double* s, double* d, int len, double val) {
  real_products<true>(s, &val, d, len, 5, never);
}

}  // extern "C"
