// Fixed-radix leaf and twiddled-stage kernels of the interleaved
// double-precision engine: loop drivers around the generated p-point
// butterflies, one transform per vector lane.
//
// Leaf: the transforms of a block are consecutive lanes, `stride` elements
// apart (one contiguous load pair when the stride is 1); the results go out
// as runs of p slots through the same lane transpose the split first stages
// use, pair-split when p is even.
//
// Stage: the butterflies of a block are consecutive columns, so every load
// and store is whole vectors. An odd rest runs butterfly 0 alone and
// untwiddled, then the others in groups of the widest vector and narrower
// ones; an even rest runs groups of four and a last pair, whose pair-split
// loads split into real and imaginary vectors with half-vector moves, as do
// the twiddles of the pair-layout table. Every count, rest and block is
// covered exactly.
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_fixed_kernels.h"
#include "dft/primefactor/split_stage.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace fixed64 {

using split_stage::butterfly;
using split_stage::narrower;
using split_stage::store_runs;
using split_stage::twiddle;
using std::ptrdiff_t;
using wide = split_stage::wide_vector<double>;
using half = simd::f64x2;

// Complex values at + 2 l step, l < lanes, as real and imaginary vectors.
template <bool Contiguous, class V>
[[gnu::always_inline]] inline void load_complex(const double* at, ptrdiff_t step, V& re, V& im) {
  constexpr int L = simd::lanes_of<V>;
  if constexpr (L == 1) {
    re = at[0];
    im = at[1];
  } else if constexpr (Contiguous) {
    simd::deinterleave(simd::load<V>(at), simd::load<V>(at + L), re, im);
  } else {
    re = simd::load_strided<V>(at, 2 * step);
    im = simd::load_strided<V>(at + 1, 2 * step);
  }
}

template <class V>
[[gnu::always_inline]] inline void store_complex(double* at, V re, V im) {
  constexpr int L = simd::lanes_of<V>;
  if constexpr (L == 1) {
    at[0] = re;
    at[1] = im;
  } else {
    V low, high;
    simd::interleave(re, im, low, high);
    simd::store(at, low);
    simd::store(at + L, high);
  }
}

// ------------------------------------------------------------------ leaf

template <int P, bool Inverse, bool Contiguous, class V>
[[gnu::always_inline]] inline void leaf_group(const double* x, ptrdiff_t step, ptrdiff_t point_step,
                                              double* out) {
  V re[P], im[P];
#pragma GCC unroll 32
  for (int n = 0; n < P; ++n) load_complex<Contiguous>(x + 2 * n * point_step, step, re[n], im[n]);
  butterfly<double, Inverse>(re, im);
  store_runs<double, P>(re, im, out);
}

// Transforms j ... count - 1 of one block: groups of V's lanes, then narrower.
template <int P, bool Inverse, bool Contiguous, class V>
inline void leaf_groups(const double* x, ptrdiff_t step, ptrdiff_t point_step, double* out,
                        ptrdiff_t j, ptrdiff_t count) {
  constexpr int L = simd::lanes_of<V>;
  for (; j + L <= count; j += L)
    leaf_group<P, Inverse, Contiguous, V>(x + 2 * j * step, step, point_step, out + 2 * P * j);
  using next = typename narrower<V>::type;
  if constexpr (!std::is_void_v<next>)
    if (j < count) leaf_groups<P, Inverse, Contiguous, next>(x, step, point_step, out, j, count);
}

template <int P, bool Inverse>
void leaf(const double* src, int32_t stride, double* dst, int32_t count, int32_t blocks,
          const int32_t* idx) {
  if (count <= 0) return;
  const ptrdiff_t step = stride;
  const ptrdiff_t point_step = step * count;
  const ptrdiff_t block_size = ptrdiff_t{2} * P * count;
  for (int32_t b = 0; b < blocks; ++b) {
    const double* x = src + 2 * ptrdiff_t{idx[b]};
    double* out = dst + block_size * b;
    if (stride == 1) leaf_groups<P, Inverse, true, wide>(x, step, point_step, out, 0, count);
    else leaf_groups<P, Inverse, false, wide>(x, step, point_step, out, 0, count);
  }
}

// ------------------------------------------------------------------ stage

// Odd rest, interleaved: butterflies j ... j + L - 1 of one block; the
// twiddles of butterfly j start at complex (p - 1) j.
template <int P, bool Inverse, bool Twiddled, class V>
[[gnu::always_inline]] inline void odd_group(const double* src, double* dst, const double* tw,
                                             ptrdiff_t r, ptrdiff_t j) {
  V re[P], im[P];
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) load_complex<true>(src + 2 * (j + k * r), 1, re[k], im[k]);
  if constexpr (Twiddled) {
#pragma GCC unroll 32
    for (int k = 1; k < P; ++k) {
      V c, d;
      load_complex<false>(tw + 2 * (j * (P - 1) + k - 1), P - 1, c, d);
      twiddle<Inverse>(re[k], im[k], c, d);
    }
  }
  butterfly<double, Inverse>(re, im);
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) store_complex(dst + 2 * (j + k * r), re[k], im[k]);
}

template <int P, bool Inverse, class V>
inline void odd_groups(const double* src, double* dst, const double* tw, ptrdiff_t r, ptrdiff_t j) {
  constexpr int L = simd::lanes_of<V>;
  for (; j + L <= r; j += L) odd_group<P, Inverse, true, V>(src, dst, tw, r, j);
  using next = typename narrower<V>::type;
  if constexpr (!std::is_void_v<next>)
    if (j < r) odd_groups<P, Inverse, next>(src, dst, tw, r, j);
}

// The real and imaginary parts of elements (or twiddles) of L / 2 pairs
// `next` doubles apart.
template <class V>
[[gnu::always_inline]] inline void load_pairs(const double* at, [[maybe_unused]] ptrdiff_t next,
                                              V& re, V& im) {
  if constexpr (simd::lanes_of<V> == 2) {
    re = simd::load<V>(at);
    im = simd::load<V>(at + 2);
  } else {
#if NXR_BUILD_VECTOR_BITS >= 256
    const V low = simd::load<V>(at);
    const V high = simd::load<V>(at + next);
    re = simd::low_halves(low, high);
    im = simd::high_halves(low, high);
#endif
  }
}

template <class V>
[[gnu::always_inline]] inline void store_pairs(double* at, V re, V im) {
  if constexpr (simd::lanes_of<V> == 2) {
    simd::store(at, re);
    simd::store(at + 2, im);
  } else {
#if NXR_BUILD_VECTOR_BITS >= 256
    simd::store(at, simd::low_halves(re, im));
    simd::store(at + 4, simd::high_halves(re, im));
#endif
  }
}

// Even rest, pair-split: butterflies j ... j + L - 1 (j even) of one block,
// written pair-split or, with Interleave, interleaved.
template <int P, bool Inverse, bool Interleave, class V>
[[gnu::always_inline]] inline void even_group(const double* src, double* dst, const double* tw,
                                              ptrdiff_t r, ptrdiff_t j) {
  V re[P], im[P];
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) load_pairs(src + 2 * (j + k * r), 4, re[k], im[k]);
#pragma GCC unroll 32
  for (int k = 1; k < P; ++k) {
    V c, d;
    load_pairs(tw + 4 * (j / 2 * (P - 1) + k - 1), 4 * (P - 1), c, d);
    twiddle<Inverse>(re[k], im[k], c, d);
  }
  butterfly<double, Inverse>(re, im);
#pragma GCC unroll 32
  for (int k = 0; k < P; ++k) {
    double* at = dst + 2 * (j + k * r);
    if constexpr (Interleave) store_complex(at, re[k], im[k]);
    else store_pairs(at, re[k], im[k]);
  }
}

template <int P, bool Inverse, bool Interleave>
inline void even_block(const double* src, double* dst, const double* tw, ptrdiff_t r) {
  ptrdiff_t j = 0;
  if constexpr (simd::lanes_of<wide> == 4)
    for (; j + 4 <= r; j += 4) even_group<P, Inverse, Interleave, wide>(src, dst, tw, r, j);
  for (; j < r; j += 2) even_group<P, Inverse, Interleave, half>(src, dst, tw, r, j);
}

template <int P, bool Inverse>
void stage(const double* src, double* dst, int32_t rest, int32_t blocks, const void* twiddles) {
  if (blocks < 0 || rest <= 0) return;
  const auto* tw = static_cast<const double*>(twiddles);
  const ptrdiff_t r = rest;
  const ptrdiff_t size = ptrdiff_t{2} * P * r;
  if (r % 2 == 0 && blocks == 0) {
    even_block<P, Inverse, true>(src, dst, tw, r);
    return;
  }
  const int32_t count = blocks == 0 ? 1 : blocks;
  for (int32_t b = 0; b < count; ++b) {
    const double* s = src + size * b;
    double* d = dst + size * b;
    if (r % 2 == 0) {
      even_block<P, Inverse, false>(s, d, tw, r);
    } else {
      odd_group<P, Inverse, false, double>(s, d, tw, r, 0);
      odd_groups<P, Inverse, wide>(s, d, tw, r, 1);
    }
  }
}

}  // namespace fixed64
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::prime_factor;

extern "C" {

// Leaf kernels.

void NXR_DFT(ownscDftFwd_Prime3_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed64::leaf<3, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime3_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed64::leaf<3, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime4_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed64::leaf<4, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime4_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed64::leaf<4, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime5_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed64::leaf<5, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime5_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed64::leaf<5, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime6_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed64::leaf<6, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime6_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed64::leaf<6, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime7_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed64::leaf<7, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime7_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed64::leaf<7, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime8_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed64::leaf<8, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime8_64fc)(const double* src, int32_t stride, double* dst, int32_t count,
                                      int32_t blocks, const int32_t* idx) {
  fixed64::leaf<8, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime11_64fc)(const double* src, int32_t stride, double* dst,
                                       int32_t count, int32_t blocks, const int32_t* idx) {
  fixed64::leaf<11, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime11_64fc)(const double* src, int32_t stride, double* dst,
                                       int32_t count, int32_t blocks, const int32_t* idx) {
  fixed64::leaf<11, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime13_64fc)(const double* src, int32_t stride, double* dst,
                                       int32_t count, int32_t blocks, const int32_t* idx) {
  fixed64::leaf<13, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime13_64fc)(const double* src, int32_t stride, double* dst,
                                       int32_t count, int32_t blocks, const int32_t* idx) {
  fixed64::leaf<13, true>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftFwd_Prime16_64fc)(const double* src, int32_t stride, double* dst,
                                       int32_t count, int32_t blocks, const int32_t* idx) {
  fixed64::leaf<16, false>(src, stride, dst, count, blocks, idx);
}

void NXR_DFT(ownscDftInv_Prime16_64fc)(const double* src, int32_t stride, double* dst,
                                       int32_t count, int32_t blocks, const int32_t* idx) {
  fixed64::leaf<16, true>(src, stride, dst, count, blocks, idx);
}

// Twiddled stages.

void NXR_DFT(ownscDftFwd_Fact3_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<3, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact3_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<3, true>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftFwd_Fact4_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<4, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact4_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<4, true>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftFwd_Fact5_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<5, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact5_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<5, true>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftFwd_Fact7_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<7, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact7_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                     const void* twiddles) {
  fixed64::stage<7, true>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftFwd_Fact11_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                      const void* twiddles) {
  fixed64::stage<11, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact11_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                      const void* twiddles) {
  fixed64::stage<11, true>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftFwd_Fact13_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                      const void* twiddles) {
  fixed64::stage<13, false>(src, dst, rest, blocks, twiddles);
}

void NXR_DFT(ownscDftInv_Fact13_64fc)(const double* src, double* dst, int32_t rest, int32_t blocks,
                                      const void* twiddles) {
  fixed64::stage<13, true>(src, dst, rest, blocks, twiddles);
}

}  // extern "C"
