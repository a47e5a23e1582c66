// The radix-7, 11 and 13 stage kernels of the SSE builds (def, sv, sv3):
// loop templates around the generated butterflies (sse_prime family), one
// per loop shape, each instantiated by the two sources of this family for
// its precision.
//
// Every loop feeds the same butterfly, in the same order of operations, so
// all variants of all three builds give the same bits; they differ only in
// how a group of complex values sits in registers:
//   - interleaved: one vector of two complex floats or one complex double;
//     the -i sin d terms are d with its parts swapped times (sin, -sin);
//   - split: a vector of real parts and one of imaginary parts (four
//     floats or two doubles), run through the butterfly's one-part form
//     (all real parts of the outputs, then all imaginary parts), whose
//     sine sums are the parts times -sin, the real one negated until
//     R +- T: exactly the interleaved values. A half keeps about p
//     vectors live, where the complex form on split pairs kept 2p, far
//     past the 16 registers.
// The twiddle product is the same scalar operation in every lane:
// forward (wr xr - wi xi, wr xi + wi xr), inverse (wr xr + wi xi,
// wr xi - wi xr). The sv and sv3 builds form it with the SSE3 duplicating
// moves and the alternating subtract-add, def with shuffles and sign masks.
//
// Offsets are formed in 64 bits. Every step loads all p legs of its group
// before it stores any output, and stores only to the positions of that
// group, so a stage may run in place.
#ifndef NXR_DFT_PRIMEFACTOR_SSE_RADIX_H
#define NXR_DFT_PRIMEFACTOR_SSE_RADIX_H

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "common/simd.h"
#include "primefactor/sse_prime_32f_butterflies.h"
#include "primefactor/sse_prime_64f_butterflies.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace sse_radix {
namespace {

using simd::f32x2;
using simd::f32x4;
using simd::f64x2;
using std::ptrdiff_t;

// ------------------------------------------------------------ instructions
// The few SSE forms the vector contract does not name. SSE3 is present
// exactly in the builds from sv on (-mssse3 implies it).

// (a0 - b0, a1 + b1, ...): the alternating subtract-add.
inline f32x4 sub_add(f32x4 a, f32x4 b) {
#ifdef __SSE3__
  return _mm_addsub_ps(a, b);
#else
  return _mm_add_ps(a, _mm_xor_ps(b, _mm_setr_ps(-0.0f, 0.0f, -0.0f, 0.0f)));
#endif
}
inline f64x2 sub_add(f64x2 a, f64x2 b) {
#ifdef __SSE3__
  return _mm_addsub_pd(a, b);
#else
  return _mm_add_pd(a, _mm_xor_pd(b, _mm_setr_pd(-0.0, 0.0)));
#endif
}
inline f32x2 sub_add(f32x2 a, f32x2 b) { return {sub_add(a.v, b.v)}; }

// Real and imaginary parts of interleaved twiddles, each across its pair.
inline f32x4 real_parts(f32x4 w) {
#ifdef __SSE3__
  return _mm_moveldup_ps(w);
#else
  return simd::dup_real(w);
#endif
}
inline f32x4 imag_parts(f32x4 w) {
#ifdef __SSE3__
  return _mm_movehdup_ps(w);
#else
  return simd::dup_imag(w);
#endif
}
inline f32x2 real_parts(f32x2 w) { return {real_parts(w.v)}; }
inline f32x2 imag_parts(f32x2 w) { return {imag_parts(w.v)}; }

// One double in both lanes.
inline f64x2 broadcast(const double* p) {
#ifdef __SSE3__
  return _mm_loaddup_pd(p);
#else
  return _mm_set1_pd(*p);
#endif
}

// The low and the high lane of a complex double, each to its own array.
// The output arrays are the caller's, at any byte address: the lanes go out
// through the contract's untyped half stores, never the intrinsics' typed
// ones (the same single moves).
inline void store_parts(double* re, double* im, f64x2 v) {
  simd::store_low_half(re, v);
  simd::store_high_half(im, v);
}
// Two complex floats (re0, im0, re1, im1) to re[0..1] and im[0..1].
inline void store_parts(float* re, float* im, f32x4 v) {
  const f32x4 parted = _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 2, 0));
  _mm_storel_pi(reinterpret_cast<__m64*>(re), parted);
  _mm_storeh_pi(reinterpret_cast<__m64*>(im), parted);
}
// One complex float to re[0] and im[0].
inline void store_parts(float* re, float* im, f32x2 v) {
  simd::store(re, _mm_cvtss_f32(v.v));
  simd::store(im, _mm_cvtss_f32(_mm_shuffle_ps(v.v, v.v, _MM_SHUFFLE(1, 1, 1, 1))));
}

template <class V, class S>
[[gnu::always_inline]] inline V load_as(const S* p, bool aligned) {
  return aligned ? simd::load_aligned<V>(p) : simd::load<V>(p);
}
template <class S, class V>
[[gnu::always_inline]] inline void store_as(S* p, V v, bool aligned) {
  if (aligned) simd::store_aligned(p, v);
  else simd::store(p, v);
}

// The leg stride made opaque to the optimiser at every step. A p-leg step
// addresses up to 3p arrays at multiples of one stride; left visible, the
// compiler hoists each multiple into a pointer of its own, far more than
// the integer registers hold, and reloads the spilled pointers from the
// stack at every access (the double radix-13 split outermost loop: 940
// instructions, 218 of them touching the stack; hidden, 808 and 98).
// Hidden, it forms the multiples with a few shifts and adds per step,
// mostly inside the addressing modes.
[[gnu::always_inline]] inline ptrdiff_t per_step(ptrdiff_t stride) {
  asm("" : "+r"(stride));
  return stride;
}

inline bool aligned16(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 15) == 0; }

// ------------------------------------------------------------- butterflies

// Output q goes to out(q, value) as soon as it is made, so that it holds
// no register through the rest of the butterfly.
template <class S, int P, bool Inverse, class Ops, class C, class Out>
[[gnu::always_inline]] inline void butterfly(const C (&x)[P], Out out) {
  if constexpr (std::is_same_v<S, float>) {
    if constexpr (Inverse) sse_prime_32f::dft_inv<Ops>(x, out);
    else sse_prime_32f::dft_fwd<Ops>(x, out);
  } else {
    if constexpr (Inverse) sse_prime_64f::dft_inv<Ops>(x, out);
    else sse_prime_64f::dft_fwd<Ops>(x, out);
  }
}

// The same butterfly one part at a time, for the split loops: in(j) gives
// the twiddled input j, out(q, part, v) takes part 0 (real) or 1
// (imaginary) of output q. The real parts of all outputs come before any
// imaginary part.
template <class S, int P, bool Inverse, class Ops, class In, class Out>
[[gnu::always_inline]] inline void butterfly_parts(In& in, Out& out) {
  if constexpr (std::is_same_v<S, float>) {
    if constexpr (Inverse) sse_prime_32f::dft_inv_parts<Ops>(sse_prime_32f::radix<P>(), in, out);
    else sse_prime_32f::dft_fwd_parts<Ops>(sse_prime_32f::radix<P>(), in, out);
  } else {
    if constexpr (Inverse) sse_prime_64f::dft_inv_parts<Ops>(sse_prime_64f::radix<P>(), in, out);
    else sse_prime_64f::dft_fwd_parts<Ops>(sse_prime_64f::radix<P>(), in, out);
  }
}

template <class S>
const S* sign_im() {
  if constexpr (std::is_same_v<S, float>) return sse_prime_32f::SIGN_IM;
  else return sse_prime_64f::SIGN_IM;
}

// Interleaved complex values, one or two per vector V.
template <class V, class S>
struct interleaved_ops {
  static V add(V a, V b) { return simd::add(a, b); }
  static V sub(V a, V b) { return simd::sub(a, b); }
  static V scale(V a, const S* cosine) { return simd::mul(a, simd::load_aligned<V>(cosine)); }
  static V sine(V d, const S* alternating, const S*) {
    return simd::mul(simd::swap_pairs(d), simd::load_aligned<V>(alternating));
  }
  // x times w (the conjugate in the inverse), w's real parts duplicated in
  // wr and its imaginary parts in wi.
  template <bool Inverse>
  static V twiddle(V x, V wr, V wi) {
    const V direct = simd::mul(x, wr);
    const V crossed = simd::mul(simd::swap_pairs(x), wi);
    if constexpr (Inverse)
      return simd::add(direct, simd::flip_signs(crossed, simd::load_aligned<V>(sign_im<S>())));
    else return sub_add(direct, crossed);
  }
};

template <class V>
struct split_complex {
  V re, im;
};

// Single vectors of one part, for butterfly_parts.
template <class V, class S>
struct part_ops {
  static V add(V a, V b) { return simd::add(a, b); }
  static V sub(V a, V b) { return simd::sub(a, b); }
  static V mul(V a, const S* table) { return simd::mul(a, simd::load_aligned<V>(table)); }
};
// x times w (the conjugate in the inverse), part by part.
template <bool Inverse, class V>
[[gnu::always_inline]] inline split_complex<V> split_twiddle(split_complex<V> x, V wr, V wi) {
  if constexpr (Inverse)
    return {simd::add(simd::mul(wr, x.re), simd::mul(wi, x.im)),
            simd::sub(simd::mul(wr, x.im), simd::mul(wi, x.re))};
  else
    return {simd::sub(simd::mul(wr, x.re), simd::mul(wi, x.im)),
            simd::add(simd::mul(wr, x.im), simd::mul(wi, x.re))};
}

// ------------------------------------------------------ interleaved steps

// The p legs of one group at s + 2 (j m) (scalars), twiddled by the
// interleaved pairs at tw + 2 step (j - 1) unless tw is null, transformed
// into out. V holds one or two complex values.
template <class S, int P, bool Inverse, class V, class Out>
[[gnu::always_inline]] inline void interleaved_step(const S* s, ptrdiff_t m, const S* tw,
                                                    bool aligned, Out out) {
  using Ops = interleaved_ops<V, S>;
  V x[P];
#pragma GCC unroll 16
  for (int j = 0; j < P; ++j) x[j] = load_as<V>(s + 2 * j * m, aligned);
  if (tw != nullptr) {
    constexpr int step = simd::lanes_of<V> / 2;
#pragma GCC unroll 16
    for (int j = 1; j < P; ++j) {
      V wr, wi;
      if constexpr (std::is_same_v<S, double>) {
        wr = broadcast(tw + 2 * (j - 1));
        wi = broadcast(tw + 2 * (j - 1) + 1);
      } else {
        const V w = simd::load<V>(tw + 2 * step * (j - 1));
        wr = real_parts(w);
        wi = imag_parts(w);
      }
      x[j] = Ops::template twiddle<Inverse>(x[j], wr, wi);
    }
  }
  butterfly<S, P, Inverse, Ops>(x, out);
}

// Output q of a group to d + 2 q m.
template <class S>
[[gnu::always_inline]] inline auto interleaved_store(S* d, ptrdiff_t m, bool aligned) {
  return [=](int q, auto y) { store_as(d + 2 * q * m, y, aligned); };
}

// ------------------------------------------------------------ split steps

// The p legs of the block-split group at s + 2 (j m) (W real parts, then W
// imaginary parts), twiddled by the group's table unit (per leg W real
// parts, then W imaginary parts), transformed into out. Each leg is loaded
// and twiddled where the butterfly first asks for it, next to its partner,
// so that only their sum and difference stay live.
template <class S, int P, bool Inverse, class V, class Out>
[[gnu::always_inline]] inline void split_step(const S* s, ptrdiff_t m, const S* tw, bool aligned,
                                              Out& out) {
  constexpr int W = simd::lanes_of<V>;
  auto in = [=](int j) {
    const split_complex<V> x{load_as<V>(s + 2 * j * m, aligned),
                             load_as<V>(s + 2 * j * m + W, aligned)};
    if (j == 0) return x;
    return split_twiddle<Inverse>(x, simd::load_aligned<V>(tw + 2 * W * (j - 1)),
                                  simd::load_aligned<V>(tw + 2 * W * (j - 1) + W));
  };
  butterfly_parts<S, P, Inverse, part_ops<V, S>>(in, out);
}

// Output q of a block-split group to d + 2 q m, block-split.
template <class S, class V>
struct split_store {
  S* d;
  ptrdiff_t m;
  bool aligned;
  [[gnu::always_inline]] void operator()(int q, int part, V v) const {
    store_as(d + 2 * q * m + part * simd::lanes_of<V>, v, aligned);
  }
};

// The same as interleaved values. A pair of doubles goes out lane by lane
// as soon as it is made (real parts to the even, imaginary parts to the odd
// scalars); four floats wait for their imaginary parts, which the butterfly
// makes after all real parts, to go out as two interleaved vectors.
template <class S, class V, int P>
struct split_store_interleaved {
  S* d;
  ptrdiff_t m;
  bool aligned;
  V real[P];
  [[gnu::always_inline]] void operator()(int q, int part, V v) {
    S* at = d + 2 * q * m;
    if constexpr (std::is_same_v<V, f64x2>) {
      simd::store_low_half(at + part, v);
      simd::store_high_half(at + 2 + part, v);
    } else {
      if (part == 0) {
        real[q] = v;
        return;
      }
      V low, high;
      simd::interleave(real[q], v, low, high);
      store_as(at, low, aligned);
      store_as(at + simd::lanes_of<V>, high, aligned);
    }
  }
};

// Output q of a block-split group to re[q m] and im[q m].
template <class S, class V>
struct split_parts {
  S* re;
  S* im;
  ptrdiff_t m;
  bool aligned;
  [[gnu::always_inline]] void operator()(int q, int part, V v) const {
    store_as((part == 0 ? re : im) + q * m, v, aligned);
  }
};

// One block-split group from s + 2k into d + 2k, block-split or, with
// Interleave, interleaved.
template <class S, int P, bool Inverse, class V, bool Interleave>
[[gnu::always_inline]] inline void split_group(const S* s, S* d, ptrdiff_t m, const S* tw,
                                               bool aligned) {
  if constexpr (Interleave) {
    split_store_interleaved<S, V, P> out{d, m, aligned, {}};
    split_step<S, P, Inverse, V>(s, m, tw, aligned, out);
  } else {
    split_store<S, V> out{d, m, aligned};
    split_step<S, P, Inverse, V>(s, m, tw, aligned, out);
  }
}

// ------------------------------------------------ single-precision stages

// m a multiple of 4, quad-split data; blocks 0: one block written
// interleaved.
template <int P, bool Inverse, bool Aligned>
inline void quad_stage_32(const float* src, float* dst, int32_t m, int32_t blocks,
                          const float* tw) {
  const ptrdiff_t r = m;
  const ptrdiff_t size = 2 * P * r;
  if (blocks == 0) {
    for (ptrdiff_t k = 0; k < r; k += 4)
      split_group<float, P, Inverse, f32x4, true>(src + 2 * k, dst + 2 * k, r,
                                                  tw + 2 * 4 * (P - 1) * (k / 4), Aligned);
    return;
  }
  for (int32_t b = 0; b < blocks; ++b) {
    const float* s = src + size * b;
    float* d = dst + size * b;
    for (ptrdiff_t k = 0; k < r; k += 4)
      split_group<float, P, Inverse, f32x4, false>(s + 2 * k, d + 2 * k, r,
                                                   tw + 2 * 4 * (P - 1) * (k / 4), Aligned);
  }
}

// Interleaved data, m not a multiple of 4: element 0 alone and untwiddled
// when m is odd, then pairs; the table's pairs start behind element 0's
// p - 1 slots when m is odd. Aligned: both pointers are, and m is even.
template <int P, bool Inverse, bool Aligned>
inline void pair_stage_32(const float* src, float* dst, int32_t m, int32_t blocks,
                          const float* tw) {
  const ptrdiff_t r = m;
  const ptrdiff_t size = 2 * P * r;
  const ptrdiff_t first = r % 2;
  const float* pairs = tw + 2 * first * (P - 1);
  for (int32_t b = 0; b < blocks; ++b) {
    const float* s = src + size * b;
    float* d = dst + size * b;
    if (first)
      interleaved_step<float, P, Inverse, f32x2>(s, r, nullptr, false,
                                                 interleaved_store(d, r, false));
    for (ptrdiff_t k = first; k < r - 1; k += 2) {
      // Radix 11 comes out shorter with its stride left visible.
      const ptrdiff_t stride = P == 13 ? per_step(r) : r;
      interleaved_step<float, P, Inverse, f32x4>(s + 2 * k, stride,
                                                 pairs + 4 * (P - 1) * ((k - first) / 2), Aligned,
                                                 interleaved_store(d + 2 * k, stride, Aligned));
    }
  }
}

// Split outermost stage: one block from the stage buffer to the two output
// arrays. A quad group's parts go out as they are; the interleaved loop
// parts each pair with one shuffle.
template <int P, bool Inverse, bool Aligned>
inline void quad_outer_32(const float* src, float* re, float* im, int32_t m, const float* tw) {
  const ptrdiff_t r = m;
  for (ptrdiff_t k = 0; k < r; k += 4) {
    const ptrdiff_t stride = per_step(r);
    split_parts<float, f32x4> out{re + k, im + k, stride, Aligned};
    split_step<float, P, Inverse, f32x4>(src + 2 * k, stride, tw + 2 * 4 * (P - 1) * (k / 4), false,
                                         out);
  }
}

template <int P, bool Inverse>
inline void pair_outer_32(const float* src, float* re, float* im, int32_t m, const float* tw) {
  const ptrdiff_t r = m;
  const ptrdiff_t first = r % 2;
  const float* pairs = tw + 2 * first * (P - 1);
  auto parts = [=](ptrdiff_t k, ptrdiff_t stride) {
    return [=](int q, auto y) { store_parts(re + q * stride + k, im + q * stride + k, y); };
  };
  if (first) interleaved_step<float, P, Inverse, f32x2>(src, r, nullptr, false, parts(0, r));
  for (ptrdiff_t k = first; k < r - 1; k += 2) {
    const ptrdiff_t stride = per_step(r);
    interleaved_step<float, P, Inverse, f32x4>(
        src + 2 * k, stride, pairs + 4 * (P - 1) * ((k - first) / 2), false, parts(k, stride));
  }
}

// ------------------------------------------------ double-precision stages

// One block of odd m: element 0 untwiddled, then one element per step with
// its row of p - 1 twiddles.
template <int P, bool Inverse, bool Aligned>
inline void element_block_64(const double* s, double* d, ptrdiff_t r, const double* tw) {
  for (ptrdiff_t k = 0; k < r; ++k)
    interleaved_step<double, P, Inverse, f64x2>(s + 2 * k, r,
                                                k == 0 ? nullptr : tw + 2 * (P - 1) * k, Aligned,
                                                interleaved_store(d + 2 * k, r, Aligned));
}

// One block of even m, pair-split in; pair-split out, or interleaved out
// with Interleave. In place (InPlace: src is d) the loads and the stores
// share their leg addresses, which leaves the integer registers enough for
// them: a radix-13 step touches 13 legs.
template <int P, bool Inverse, bool Aligned, bool Interleave, bool InPlace>
[[gnu::aligned(64)]] inline void pair_block_64(const double* src, double* d, ptrdiff_t r,
                                               const double* tw) {
  // Radix 7, and the shared leg addresses in place, fit the registers as
  // they are (hiding the stride there only adds instructions).
  auto leg_stride = [](ptrdiff_t stride) { return P == 7 || InPlace ? stride : per_step(stride); };
  const double* s = InPlace ? d : src;
  for (ptrdiff_t k = 0; k < r; k += 2)
    split_group<double, P, Inverse, f64x2, Interleave>(s + 2 * k, d + 2 * k, leg_stride(r),
                                                       tw + 2 * 2 * (P - 1) * (k / 2), Aligned);
}

template <int P, bool Inverse, bool Aligned, bool Interleave>
inline void pair_block_64(const double* s, double* d, ptrdiff_t r, const double* tw) {
  if (s == d) pair_block_64<P, Inverse, Aligned, Interleave, true>(s, d, r, tw);
  else pair_block_64<P, Inverse, Aligned, Interleave, false>(s, d, r, tw);
}

template <int P, bool Inverse, bool Aligned>
inline void stage_64(const double* src, double* dst, int32_t m, int32_t blocks, const double* tw) {
  if (m <= 0 || blocks < 0) return;
  const ptrdiff_t r = m;
  if (blocks == 0) {
    // Odd m with blocks 0 is outside the contract: nothing.
    if (r % 2 == 0) pair_block_64<P, Inverse, Aligned, true>(src, dst, r, tw);
    return;
  }
  const ptrdiff_t size = 2 * P * r;
  for (int32_t b = 0; b < blocks; ++b) {
    if (r % 2 == 0)
      pair_block_64<P, Inverse, Aligned, false>(src + size * b, dst + size * b, r, tw);
    else element_block_64<P, Inverse, Aligned>(src + size * b, dst + size * b, r, tw);
  }
}

template <int P, bool Inverse, bool Aligned>
inline void pair_outer_64(const double* src, double* re, double* im, int32_t m, const double* tw) {
  const ptrdiff_t r = m;
  for (ptrdiff_t k = 0; k < r; k += 2) {
    const ptrdiff_t stride = per_step(r);
    split_parts<double, f64x2> out{re + k, im + k, stride, Aligned};
    split_step<double, P, Inverse, f64x2>(src + 2 * k, stride, tw + 2 * 2 * (P - 1) * (k / 2),
                                          false, out);
  }
}

template <int P, bool Inverse>
inline void element_outer_64(const double* src, double* re, double* im, int32_t m,
                             const double* tw) {
  const ptrdiff_t r = m;
  for (ptrdiff_t k = 0; k < r; ++k) {
    const ptrdiff_t stride = per_step(r);
    interleaved_step<double, P, Inverse, f64x2>(
        src + 2 * k, stride, k == 0 ? nullptr : tw + 2 * (P - 1) * k, false,
        [=](int q, f64x2 y) { store_parts(re + q * stride + k, im + q * stride + k, y); });
  }
}

// Untwiddled first stage: for b < blocks, c < count the transform of the
// p elements src[index[b] + c stride + j stride count] into the p
// consecutive elements from dst[(b count + c) p].
template <int P, bool Inverse, bool Aligned>
inline void first_stage_64(const double* src, int32_t stride, double* dst, int32_t count,
                           int32_t blocks, const int32_t* index) {
  const ptrdiff_t step = stride;
  const ptrdiff_t leg = step * count;
  double* out = dst;
  for (int32_t b = 0; b < blocks; ++b) {
    for (int32_t c = 0; c < count; ++c) {
      f64x2 x[P];
      const double* s = src + 2 * (ptrdiff_t{index[b]} + c * step);
#pragma GCC unroll 16
      for (int j = 0; j < P; ++j) x[j] = load_as<f64x2>(s + 2 * j * leg, Aligned);
      butterfly<double, P, Inverse, interleaved_ops<f64x2, double>>(
          x, interleaved_store(out, 1, Aligned));
      out += 2 * P;
    }
  }
}

}  // namespace
}  // namespace sse_radix
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#pragma GCC diagnostic pop

#endif
