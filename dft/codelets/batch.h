// The small-size batch codelets: straight-line transforms of many adjacent
// sequences of one length N (1 to 16, or 32), one sequence per vector lane,
// reached only through the four tables of a build and precision:
//
//   batch_cdft_<p>      64 slots, interleaved columns with a lane count;
//                       slot N - 1 forward, 32 + N - 1 inverse
//   batch_cdft_vl_<p>   64 slots, interleaved columns filling one vector
//   batch_crdft_<p>     32 slots, split real and imaginary arrays, forward
//   batch_crdft_inv_<p> 32 slots, the same, inverse
//
// Slots 16 to 30 (and 48 to 62) are empty. Strides count complex elements
// of the precision, in the split form too (one unit is two reals of each
// array). A lane count of zero or less does nothing; a count at or above
// a whole vector of sequences transforms a whole vector. The split tables
// exist in the builds of 256 bits and more; the 128-bit double members
// read no count (their vector holds one sequence). The def build carries
// nothing of the family.
//
// The networks come from the generator (family batch); this header holds
// what they share: the calling forms, the access policies that give one
// network body its full-vector and its narrow-count loads and stores, and
// the dispatch on the lane count.
#ifndef NXR_DFT_CODELETS_BATCH_H
#define NXR_DFT_CODELETS_BATCH_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "common/simd.h"

#if !defined(NXR_BUILD_IS_def)
#define NXR_HAS_BATCH_CODELETS 1
#if NXR_BUILD_VECTOR_BITS >= 256
#define NXR_HAS_BATCH_SPLIT_CODELETS 1
#endif

using batch_cdft_codelet_64f = void (*)(const double* in, std::int64_t in_stride, double* out,
                                        std::int64_t out_stride, std::int64_t count);
using batch_cdft_codelet_32f = void (*)(const float* in, std::int64_t in_stride, float* out,
                                        std::int64_t out_stride, std::int64_t count);
using batch_cdft_vl_codelet_64f = void (*)(const double* in, std::int64_t in_stride, double* out,
                                           std::int64_t out_stride);
using batch_cdft_vl_codelet_32f = void (*)(const float* in, std::int64_t in_stride, float* out,
                                           std::int64_t out_stride);
// The forward split members take the output flag (nonzero: split output;
// zero: interleaved complex output in out_re alone); the inverse members
// have the first seven arguments.
using batch_crdft_codelet_64f = void (*)(const double* in_re, const double* in_im,
                                         std::int64_t in_stride, double* out_re, double* out_im,
                                         std::int64_t out_stride, std::int64_t count, int split_out);
using batch_crdft_codelet_32f = void (*)(const float* in_re, const float* in_im,
                                         std::int64_t in_stride, float* out_re, float* out_im,
                                         std::int64_t out_stride, std::int64_t count, int split_out);
using batch_crdft_inv_codelet_64f = void (*)(const double* in_re, const double* in_im,
                                             std::int64_t in_stride, double* out_re, double* out_im,
                                             std::int64_t out_stride, std::int64_t count);
using batch_crdft_inv_codelet_32f = void (*)(const float* in_re, const float* in_im,
                                             std::int64_t in_stride, float* out_re, float* out_im,
                                             std::int64_t out_stride, std::int64_t count);

inline constexpr int batch_slots = 64;
inline constexpr int batch_split_slots = 32;

extern "C" {
NXR_EXPORT extern const batch_cdft_codelet_64f NXR_DFT(batch_cdft_64f)[batch_slots];
NXR_EXPORT extern const batch_cdft_codelet_32f NXR_DFT(batch_cdft_32f)[batch_slots];
NXR_EXPORT extern const batch_cdft_vl_codelet_64f NXR_DFT(batch_cdft_vl_64f)[batch_slots];
NXR_EXPORT extern const batch_cdft_vl_codelet_32f NXR_DFT(batch_cdft_vl_32f)[batch_slots];
#if defined(NXR_HAS_BATCH_SPLIT_CODELETS)
NXR_EXPORT extern const batch_crdft_codelet_64f NXR_DFT(batch_crdft_64f)[batch_split_slots];
NXR_EXPORT extern const batch_crdft_codelet_32f NXR_DFT(batch_crdft_32f)[batch_split_slots];
NXR_EXPORT extern const batch_crdft_inv_codelet_64f NXR_DFT(batch_crdft_inv_64f)[batch_split_slots];
NXR_EXPORT extern const batch_crdft_inv_codelet_32f NXR_DFT(batch_crdft_inv_32f)[batch_split_slots];
#endif
}

// Vector types carry alignment attributes that a template argument drops;
// the policies only need the type identity.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS::batch {

template <class S>
struct native;
template <>
struct native<double> {
  using type = simd::native_f64;
};
template <>
struct native<float> {
  using type = simd::native_f32;
};

// The first n scalars of a row (0 < n < lanes), touching no byte beyond
// them: the narrow lane counts. A 128-bit vector has one such access, its
// low 64 bits; the wider builds use masked accesses, which neither read nor
// write (nor fault on) the lanes the mask leaves out.
inline simd::f32x4 load_first(const float* p, int, simd::f32x4) {
  return _mm_castpd_ps(simd::load_low_half(p));
}
inline void store_first(float* p, simd::f32x4 v, int) { simd::store_low_half(p, _mm_castps_pd(v)); }
#if NXR_BUILD_VECTOR_BITS == 256
// The mask is a window into a row of ones then zeros: no AVX2 compare, so
// the avx build takes it as it stands.
inline __m256i first_lanes32(int n) {
  alignas(64) static const int ones_then_zeros[16] = {-1, -1, -1, -1, -1, -1, -1, -1,
                                                      0,  0,  0,  0,  0,  0,  0,  0};
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ones_then_zeros + 8 - n));
}
inline __m256i first_lanes64(int n) {
  alignas(64) static const long long ones_then_zeros[8] = {-1, -1, -1, -1, 0, 0, 0, 0};
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(ones_then_zeros + 4 - n));
}
inline simd::f32x8 load_first(const float* p, int n, simd::f32x8) {
  return _mm256_maskload_ps(p, first_lanes32(n));
}
inline simd::f64x4 load_first(const double* p, int n, simd::f64x4) {
  return _mm256_maskload_pd(p, first_lanes64(n));
}
inline void store_first(float* p, simd::f32x8 v, int n) { _mm256_maskstore_ps(p, first_lanes32(n), v); }
inline void store_first(double* p, simd::f64x4 v, int n) { _mm256_maskstore_pd(p, first_lanes64(n), v); }
#elif NXR_BUILD_VECTOR_BITS == 512
inline simd::f32x16 load_first(const float* p, int n, simd::f32x16) {
  return _mm512_maskz_loadu_ps(__mmask16((1u << n) - 1), p);
}
inline simd::f64x8 load_first(const double* p, int n, simd::f64x8) {
  return _mm512_maskz_loadu_pd(__mmask8((1u << n) - 1), p);
}
inline void store_first(float* p, simd::f32x16 v, int n) {
  _mm512_mask_storeu_ps(p, __mmask16((1u << n) - 1), v);
}
inline void store_first(double* p, simd::f64x8 v, int n) {
  _mm512_mask_storeu_pd(p, __mmask8((1u << n) - 1), v);
}
#endif

// Access policies of the interleaved networks: row k of the input and of
// the output, strides in scalars. Whole rows, or the first n scalars.
template <class V, bool Whole>
struct Rows {
  using vector = V;
  using S = typename simd::lane_traits<V>::scalar;
  const S* in;
  std::ptrdiff_t in_step;
  S* out;
  std::ptrdiff_t out_step;
  int n;
  [[gnu::always_inline]] V load(int k) const {
    if constexpr (Whole) return simd::load<V>(in + k * in_step);
    else return load_first(in + k * in_step, n, V{});
  }
  [[gnu::always_inline]] void store(int k, V v) const {
    if constexpr (Whole) simd::store(out + k * out_step, v);
    else store_first(out + k * out_step, v, n);
  }
};

// Whole rows of the interleaved members in the 128-bit builds, taken as
// groups of rows g, g + P, g + 2P, ... (stores with a period of their own).
// With every row at base + k * step the compiler chained the addresses
// through one pointer, an add or two per row (57 address instructions of
// the 32-point member's 673). Here each group's first row is formed once
// and hidden from that chaining (the compiler merges the identical empty
// asm statements of one group), and a row after it is that base plus a
// register holding 1, 3, 5 or 7 times P * step at the scale an address
// takes (1, 2, 4, 8), which folds into the load or store.
template <class V, int InPeriod, int OutPeriod>
struct GroupedRows {
  using vector = V;
  using S = typename simd::lane_traits<V>::scalar;
  const char* in;
  std::ptrdiff_t in_step;
  std::ptrdiff_t in_far[4];
  char* out;
  std::ptrdiff_t out_step;
  std::ptrdiff_t out_far[4];

  GroupedRows(const S* in_, std::ptrdiff_t in_stride, S* out_, std::ptrdiff_t out_stride)
      : in(reinterpret_cast<const char*>(in_)), in_step(in_stride * std::ptrdiff_t(2 * sizeof(S))),
        in_far{opaque(InPeriod * in_step), opaque(3 * InPeriod * in_step), opaque(5 * InPeriod * in_step),
               opaque(7 * InPeriod * in_step)},
        out(reinterpret_cast<char*>(out_)), out_step(out_stride * std::ptrdiff_t(2 * sizeof(S))),
        out_far{opaque(OutPeriod * out_step), opaque(3 * OutPeriod * out_step), opaque(5 * OutPeriod * out_step),
                opaque(7 * OutPeriod * out_step)} {}
  template <class T>
  [[gnu::always_inline]] static T opaque(T x) {
    __asm__("" : "+r"(x));
    return x;
  }
  // Row m of a group, m * period * step past its first row; the odd
  // multiples above 7 (rows the members here never reach) are computed.
  template <class P>
  [[gnu::always_inline]] static P far(P base, const std::ptrdiff_t (&odd)[4], std::ptrdiff_t unit, int m) {
    if (m == 0) return base;
    int scale = 1;
    while (m % 2 == 0) m /= 2, scale *= 2;
    return base + (m < 8 ? odd[m / 2] : m * unit) * scale;
  }
  [[gnu::always_inline]] V load(int k) const {
    const char* base = opaque(in + (k % InPeriod) * in_step);
    return simd::load<V>(reinterpret_cast<const S*>(far(base, in_far, InPeriod * in_step, k / InPeriod)));
  }
  [[gnu::always_inline]] void store(int k, V v) const {
    char* base = opaque(out + (k % OutPeriod) * out_step);
    simd::store(reinterpret_cast<S*>(far(base, out_far, OutPeriod * out_step, k / OutPeriod)), v);
  }
};

// Networks with more live values than the 16 vector registers of the
// 256-bit builds keep some of them on a stack array of their own (the
// generator's stash_order) instead of leaving the spills to the compiler.
// The 512-bit builds have 32 registers; in the 128-bit builds, whose
// two-operand forms copy more, the order cost instructions.
inline constexpr bool stash_exchanged = NXR_BUILD_VECTOR_BITS == 256;

// Each member starts on a cache line in the 256-bit builds: a walk over a
// batch calls the shortest members, a few instructions each, once per
// vector, and the 1-point member straddling two lines took a fifth longer.
// An alignment below the default changes nothing.
inline constexpr int member_alignment = NXR_BUILD_VECTOR_BITS == 256 ? 64 : 1;

// The stores into the array happen and what follows reads it again: the
// compiler would otherwise keep the values in registers, as before.
template <class V, int N>
[[gnu::always_inline]] inline void keep_in_memory(V (&values)[N]) {
  __asm__("" : "+m"(values));
}

// The narrow counts out of line: inlined beside the whole-vector body, the
// compiler computes every row address once for both bodies before the
// branch and keeps them on the stack, which costs the full count (the walk
// over a batch) a fifth of its time at the longer lengths.
template <class Policy, class Body>
[[gnu::noinline]] void narrow(Policy io, Body body) {
  body(io);
}

// The whole-vector rows of a member: GroupedRows in the 128-bit builds for
// the members that name their periods, Rows otherwise.
template <int InPeriod, int OutPeriod, class V, class S>
[[gnu::always_inline]] inline auto whole_rows(const S* in, std::int64_t in_stride, S* out, std::int64_t out_stride) {
  if constexpr (InPeriod > 0 && NXR_BUILD_VECTOR_BITS == 128)
    return GroupedRows<V, InPeriod, OutPeriod>(in, in_stride, out, out_stride);
  else
    return Rows<V, true>{in, 2 * in_stride, out, 2 * out_stride, 0};
}

// The interleaved lane-count form: a whole vector at the full count, the
// first count sequences below it, nothing at zero or less. The 128-bit
// double vector holds one sequence, so there the count is not read.
template <int InPeriod = 0, int OutPeriod = 0, class S, class Body>
[[gnu::always_inline]] inline void by_count(const S* in, std::int64_t in_stride, S* out,
                                      std::int64_t out_stride, std::int64_t count, Body body) {
  using V = typename native<S>::type;
  constexpr int sequences = simd::lanes_of<V> / 2;
  if constexpr (sequences == 1) {
    (void)count;
    body(whole_rows<InPeriod, OutPeriod, V>(in, in_stride, out, out_stride));
  } else if constexpr (NXR_BUILD_VECTOR_BITS < 512) {
    // The full count tested first, alone: a walk over a batch passes it on
    // every call, and the two tests of the other order were a sixth of the
    // shortest members' instructions.
    if (__builtin_expect(count >= sequences, 1))
      body(whole_rows<InPeriod, OutPeriod, V>(in, in_stride, out, out_stride));
    else if (count > 0)
      narrow(Rows<V, false>{in, 2 * in_stride, out, 2 * out_stride, int(2 * count)}, body);
  } else {
    if (count <= 0) return;
    if (count >= sequences) body(Rows<V, true>{in, 2 * in_stride, out, 2 * out_stride, 0});
    else narrow(Rows<V, false>{in, 2 * in_stride, out, 2 * out_stride, int(2 * count)}, body);
  }
}

template <int InPeriod = 0, int OutPeriod = 0, class S, class Body>
[[gnu::always_inline]] inline void whole(const S* in, std::int64_t in_stride, S* out, std::int64_t out_stride,
                                   Body body) {
  using V = typename native<S>::type;
  body(whole_rows<InPeriod, OutPeriod, V>(in, in_stride, out, out_stride));
}

#if defined(NXR_HAS_BATCH_SPLIT_CODELETS)
// Access policy of the split networks: row k of the real and of the
// imaginary array, n reals of each (a whole vector when Whole). The output
// is split, or interleaved complex in out_re alone (2 n complex elements
// per row, the forward members' flag zero).
template <class V, bool Whole>
struct SplitRows {
  using vector = V;
  using S = typename simd::lane_traits<V>::scalar;
  static constexpr int lanes = simd::lanes_of<V>;
  const S* in_re;
  const S* in_im;
  std::ptrdiff_t in_step;
  S* out_re;
  S* out_im;
  std::ptrdiff_t out_step;
  int n;
  bool split;
  [[gnu::always_inline]] V get(const S* p) const {
    if constexpr (Whole) return simd::load<V>(p);
    else return load_first(p, n, V{});
  }
  [[gnu::always_inline]] void put(S* p, V v, int count) const {
    if (count == lanes) simd::store(p, v);
    else store_first(p, v, count);
  }
  [[gnu::always_inline]] V load_re(int k) const { return get(in_re + k * in_step); }
  [[gnu::always_inline]] V load_im(int k) const { return get(in_im + k * in_step); }
  [[gnu::always_inline]] void store(int k, V re, V im) const {
    S* row = out_re + k * out_step;
    if (split) {
      put(row, re, Whole ? lanes : n);
      put(out_im + k * out_step, im, Whole ? lanes : n);
      return;
    }
    V lo, hi;
    simd::interleave(re, im, lo, hi);
    const int reals = 2 * (Whole ? lanes : n);
    put(row, lo, reals < lanes ? reals : lanes);
    if (reals > lanes) put(row + lanes, hi, reals - lanes);
  }
};

#if NXR_BUILD_VECTOR_BITS == 256
// The narrow split counts of the 256-bit builds keep each result row in
// whole vectors on the stack and write the rows out in one loop after the
// network: each row's write (split, or interleaved into one or two partial
// vectors) then exists once, where inlined at every store of every member
// it made most of the family's compile time. The same bytes are written
// with the same values; the loads are the narrow ones, as before, and
// every store now follows the last load, so in-place calls stay safe.
template <class V>
struct StagedSplitRows {
  using vector = V;
  using S = typename simd::lane_traits<V>::scalar;
  static constexpr int lanes = simd::lanes_of<V>;
  SplitRows<V, false> rows;
  S* stage;
  int* stored;
  [[gnu::always_inline]] V load_re(int k) const { return rows.load_re(k); }
  [[gnu::always_inline]] V load_im(int k) const { return rows.load_im(k); }
  [[gnu::always_inline]] void store(int k, V re, V im) const {
    simd::store(stage + 2 * k * lanes, re);
    simd::store(stage + (2 * k + 1) * lanes, im);
    if (k >= *stored) *stored = k + 1;
  }
};

// Slot N - 1 holds the member of length N: no member has more rows than
// the table has slots.
template <class V, class Body>
[[gnu::noinline]] void narrow_staged(SplitRows<V, false> io, Body body) {
  constexpr int lanes = simd::lanes_of<V>;
  using S = typename simd::lane_traits<V>::scalar;
  alignas(32) S stage[batch_split_slots * 2 * lanes];
  int stored = 0;
  body(StagedSplitRows<V>{io, stage, &stored});
  for (int k = 0; k < stored; ++k)
    io.store(k, simd::load<V>(stage + 2 * k * lanes), simd::load<V>(stage + (2 * k + 1) * lanes));
}
#endif

template <class S, class Body>
[[gnu::always_inline]] inline void by_split_count(const S* in_re, const S* in_im, std::int64_t in_stride,
                                            S* out_re, S* out_im, std::int64_t out_stride,
                                            std::int64_t count, int split_out, Body body) {
  using V = typename native<S>::type;
  constexpr int units = simd::lanes_of<V> / 2;
  if (count <= 0) return;
  if (count >= units)
    body(SplitRows<V, true>{in_re, in_im, 2 * in_stride, out_re, out_im, 2 * out_stride, 0,
                            split_out != 0});
  else
#if NXR_BUILD_VECTOR_BITS == 256
    narrow_staged(SplitRows<V, false>{in_re, in_im, 2 * in_stride, out_re, out_im, 2 * out_stride,
                                      int(2 * count), split_out != 0},
                  body);
#else
    narrow(SplitRows<V, false>{in_re, in_im, 2 * in_stride, out_re, out_im, 2 * out_stride,
                               int(2 * count), split_out != 0},
           body);
#endif
}
#endif

}  // namespace NXR_BUILD_NS::batch

#pragma GCC diagnostic pop

#endif
#endif
