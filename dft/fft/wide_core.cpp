// Natural-order in-cache cores of the avx512 builds on 512-bit vectors,
// interleaved and split, single and double precision, written once over
// the vector type (16 floats or 8 doubles per register, L complex values
// per lane block).
//
// Steps of one call: a first step that forms L-point transforms with the
// bit reversal folded into its reads, middle stages of radix 8 (and at
// most one of radix 4) in place on the lane-block working array, and a
// last stage that writes the caller's layout. Only AVX-512 foundation
// instructions are used, so both avx512 builds give the same bits.
#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "dft/fft/fft.h"
#include "dft/primitives/primitives.h"
#include "dft/fft/wide_butterflies.h"
#include "dft/fft/wide_lanes.h"
#include "dft/fft/wide_plan.h"

namespace NXR_BUILD_NS {
namespace fft {
namespace wide {
namespace {

template <class V>
constexpr int lanes_of = simd::lanes_of<V>;


template <class T>
bool aligned64(const T* pointer) {
  return (reinterpret_cast<std::uintptr_t>(pointer) & 63) == 0;
}

constexpr int reversed(int value, int bits) {
  int result = 0;
  for (int b = 0; b < bits; ++b) result |= ((value >> b) & 1) << (bits - 1 - b);
  return result;
}

// The orders of 128 to 4096 points run with their array length and slot
// distances as compile-time constants: the compiler then addresses every
// slot of a butterfly as one base register plus an immediate, where
// run-time distances kept a pointer per slot and spilled them to vector
// registers and the stack (5 to 20 % of the time at these orders). Other
// orders, and the stages no plan of these orders has, keep the run-time
// forms. Only the code changes, not the arithmetic.
inline constexpr int kFixedLowOrder = 7;
inline constexpr int kFixedHighOrder = 12;

// Whether some plan of the fixed orders has a stage of `radix` over
// sub-transforms of `len` values, in last place or before it.
template <class T>
constexpr bool fixed_stage(int radix, std::int64_t len, bool last) {
  for (int order = kFixedLowOrder; order <= kFixedHighOrder; ++order) {
    const Plan plan = plan_for<T>(order);
    for (int i = 0; i < plan.count; ++i)
      if (plan.stages[i].radix == radix && plan.stages[i].len == len && (i + 1 == plan.count) == last)
        return true;
  }
  return false;
}

// Calls body(std::integral_constant<std::int64_t, C>) when `value` equals
// one of the constants 2^First ... 2^(First + Count - 1) that Wanted(C)
// admits, else body(value).
template <int First, int Count, class Wanted, class Body>
[[gnu::always_inline]] inline void with_fixed(std::int64_t value, Wanted, Body body) {
  // Lambdas marked always_inline: out of line, every use of a captured
  // bound went through the closure after each vector store (the stores may
  // alias anything), which cost more than the constants gained.
  const bool fixed = [&]<std::size_t... K>(std::index_sequence<K...>)
                         __attribute__((always_inline)) {
    return ([&]() __attribute__((always_inline)) {
      constexpr std::int64_t candidate = std::int64_t{1} << (First + static_cast<int>(K));
      if constexpr (Wanted{}(candidate)) {
        if (value == candidate) {
          body(std::integral_constant<std::int64_t, candidate>{});
          return true;
        }
      }
      return false;
    }() || ...);
  }(std::make_index_sequence<Count>{});
  if (!fixed) body(value);
}

// The orders that run whole: 16 lane blocks (double 128, single 256) fit
// the 32 registers; at 32 blocks the compiler parks about half of them on
// the stack and the whole form still measured 20 to 25 % faster than the
// passes; at 64 blocks it was 3 to 6 % slower.
template <class V>
inline constexpr int kWholeLow = lanes_of<V> == 16 ? 8 : 7;
template <class V>
inline constexpr int kWholeHigh = lanes_of<V> == 16 ? 9 : 8;

// Slot distances of one stage kind: the fixed plans' stage lengths lie
// between 8 and 1024 values.
template <class T, int Radix, bool Last, class Body>
[[gnu::always_inline]] inline void with_fixed_len(std::int64_t len, Body body) {
  with_fixed<3, 8>(len, [](std::int64_t candidate) { return fixed_stage<T>(Radix, candidate, Last); },
                   body);
}

// Array lengths of the fixed orders.
template <class Body>
[[gnu::always_inline]] inline void with_fixed_count(std::int64_t count, Body body) {
  with_fixed<kFixedLowOrder, kFixedHighOrder - kFixedLowOrder + 1>(
      count, [](std::int64_t) { return true; }, body);
}

template <class V>
struct InterleavedInput {
  const scalar_t<V>* data;
  [[gnu::always_inline]] void load(std::int64_t position, V& re, V& im) const {
    const V low = simd::load<V>(data + 2 * position);
    const V high = simd::load<V>(data + 2 * position + lanes_of<V>);
    split_pairs(low, high, re, im);
  }
};

template <class V>
struct SplitInput {
  const scalar_t<V>* re_data;
  const scalar_t<V>* im_data;
  [[gnu::always_inline]] void load(std::int64_t position, V& re, V& im) const {
    re = simd::load<V>(re_data + position);
    im = simd::load<V>(im_data + position);
  }
};

template <class V>
struct InterleavedOutput {
  scalar_t<V>* data;
  [[gnu::always_inline]] void store(std::int64_t position, V re, V im) const {
    V low, high;
    join_pairs(re, im, low, high);
    simd::store(data + 2 * position, low);
    simd::store(data + 2 * position + lanes_of<V>, high);
  }
};

template <class V>
struct SplitOutput {
  scalar_t<V>* re_data;
  scalar_t<V>* im_data;
  [[gnu::always_inline]] void store(std::int64_t position, V re, V im) const {
    simd::store(re_data + position, re);
    simd::store(im_data + position, im);
  }
};

// The output of a forward transform whose result is at once multiplied
// by a filter spectrum in the same layout (a convolution's pointwise
// product): each value rounded as the primitives' complex product rounds
// it with the filter as first factor (its real part's products fused into
// the sums), so the values are those of the product run as a pass of its
// own, without that pass's reading and writing back of every value.
template <class V>
struct FilteredInterleavedOutput {
  static constexpr bool past_fixed_orders = true;
  scalar_t<V>* data;
  const scalar_t<V>* filter;
  [[gnu::always_inline]] void store(std::int64_t position, V re, V im) const {
    V filter_re, filter_im, low, high;
    split_pairs(simd::load<V>(filter + 2 * position),
                simd::load<V>(filter + 2 * position + lanes_of<V>), filter_re, filter_im);
    const V product_re = simd::mul_sub(filter_re, re, simd::mul(filter_im, im));
    const V product_im = simd::mul_add(filter_re, im, simd::mul(filter_im, re));
    join_pairs(product_re, product_im, low, high);
    simd::store(data + 2 * position, low);
    simd::store(data + 2 * position + lanes_of<V>, high);
  }
};

// The interleaved output of a last stage whose caller reads only the first
// 1/Parts of the results: the other legs are never stored, and the
// butterfly work only they need falls away; the kept legs' bits are the
// plain stage's.
template <class V, int Parts>
struct LowerInterleavedOutput : InterleavedOutput<V> {
  static constexpr int kept_parts = Parts;
  static constexpr bool past_fixed_orders = true;
};

// In place, the first step needs the chunk (L complex values) that
// iteration t reads from each of the L parts of the array to be chunk t:
// chunk c and its bit reverse change places in every part.
template <class V>
void reverse_chunks(scalar_t<V>* data, std::int64_t count, const std::int32_t* bitrev) {
  constexpr int lanes = lanes_of<V>;
  const std::int64_t chunks = count / (lanes * lanes);
  const std::int64_t part = count / lanes;
  for (std::int64_t c = 1; c + 1 < chunks; ++c) {
    const std::int64_t partner = bitrev[c * (lanes * lanes / 4)] / 2;
    if (c >= partner) continue;
    for (int p = 0; p < lanes; ++p) {
      scalar_t<V>* a = data + 2 * (p * part + c * lanes);
      scalar_t<V>* b = data + 2 * (p * part + partner * lanes);
      const V a0 = simd::load<V>(a), a1 = simd::load<V>(a + lanes);
      const V b0 = simd::load<V>(b), b1 = simd::load<V>(b + lanes);
      simd::store(a, b0);
      simd::store(a + lanes, b1);
      simd::store(b, a0);
      simd::store(b + lanes, a1);
    }
  }
}

// A first-step half on interleaved data: z[m] holds row m of L/2
// columns, (re, im) pairs, loaded by load_half; afterwards z[2j] and
// z[2j + 1] hold the real and imaginary parts of column j's transform.
// UpperZero: rows L/2 to L - 1 lie in the source's upper half, known to
// hold +0, and are taken from a register instead (the same values).
template <class V, bool UpperZero = false>
[[gnu::always_inline]] inline void load_half(const scalar_t<V>* rows, std::int64_t part, int half,
                                             V (&z)[lanes_of<V>]) {
  constexpr int lanes = lanes_of<V>;
  if constexpr (UpperZero) {
    #pragma GCC unroll 16
    for (int m = 0; m < lanes; ++m)
      z[m] = m >= lanes / 2 ? simd::splat<V>(scalar_t<V>{0})
                            : simd::load<V>(rows + 2 * (half * (lanes / 2) + m * part));
    return;
  }
  #pragma GCC unroll 16
  for (int m = 0; m < lanes; ++m) z[m] = simd::load<V>(rows + 2 * (half * (lanes / 2) + m * part));
}
template <bool Inverse, class V>
[[gnu::always_inline]] inline void transform_half(V (&z)[lanes_of<V>]) {
  if constexpr (lanes_of<V> == 16)
    dft16_pairs<Inverse>(z);
  else
    dft8_pairs<Inverse>(z);
  transpose_square(z);
}

// First step: L-point transforms of the columns x[j + m N/L], one column
// per lane, then a transposition that gives each column its lane block at
// block rev(j). Iteration u reads the L columns of chunk u and writes
// block rev(u) of each of the L parts (in place, after reverse_chunks,
// block u); all its loads come before its stores. The reads go in address
// order and the writes in bit-reversed order: the other way round, the
// double orders from 2048 up ran 5 to 20 % slower.
template <bool Inverse, class V, bool UpperZero = false, class Input, class Count>
[[gnu::always_inline]] inline void first_step_body(Input input, scalar_t<V>* area, Count count,
                                                   const std::int32_t* bitrev, bool chunks_reversed,
                                                   std::int64_t first, std::int64_t last) {
  constexpr int lanes = lanes_of<V>;
  constexpr int lane_bits = lanes == 16 ? 4 : 3;
  const std::int64_t part = count / lanes;
  for (std::int64_t u = first; u < last; ++u) {
    const std::int64_t chunk = u;
    const std::int64_t t = chunks_reversed ? u : bitrev[u * (lanes * lanes / 4)] / 2;
    if constexpr (std::is_same_v<Input, InterleavedInput<V>>) {
      // Two halves of L/2 columns on interleaved data. A half's values fit
      // 16 registers (the split form's 32 spilled about a third of them),
      // and the transposition that gives each column its block also splits
      // the parts, so the permutations that split the loads go (double 5 to
      // 8 % faster out of place, single 9 to 13 %). In place the first
      // half's blocks overwrite the second half's input, which is therefore
      // loaded first.
      auto store_half = [&](int half, V (&z)[lanes]) __attribute__((always_inline)) {
        #pragma GCC unroll 8
        for (int j = 0; j < lanes / 2; ++j) {
          const int column = half * (lanes / 2) + j;
          scalar_t<V>* block = area + 2 * (t + reversed(column, lane_bits) * (part / lanes)) * lanes;
          simd::store(block, z[2 * j]);
          simd::store(block + lanes, z[2 * j + 1]);
        }
      };
      const scalar_t<V>* rows = input.data + 2 * chunk * lanes;
      if (!chunks_reversed) {
        #pragma GCC unroll 2
        for (int half = 0; half < 2; ++half) {
          V z[lanes];
          load_half<V, UpperZero>(rows, part, half, z);
          transform_half<Inverse>(z);
          store_half(half, z);
        }
      } else {
        V z[2][lanes];
        load_half<V, UpperZero>(rows, part, 0, z[0]);
        load_half<V, UpperZero>(rows, part, 1, z[1]);
        #pragma GCC unroll 2
        for (int half = 0; half < 2; ++half) {
          transform_half<Inverse>(z[half]);
          store_half(half, z[half]);
        }
      }
    } else {
      V re[lanes], im[lanes];
      #pragma GCC unroll 16
      for (int m = 0; m < lanes; ++m) input.load(chunk * lanes + m * part, re[m], im[m]);
      dft_natural<Inverse>(re, im);
      // In single precision the real parts leave before the imaginary parts
      // are transposed, which keeps half as many registers live (split
      // single 1024 to 4096 3 to 7 % faster); double keeps the pairs
      // together, which measured 2 to 4 % faster there.
      transpose_square(re);
      if constexpr (lanes == 16) {
        #pragma GCC unroll 16
        for (int s = 0; s < lanes; ++s)
          simd::store(area + 2 * (t + reversed(s, lane_bits) * (part / lanes)) * lanes, re[s]);
      }
      transpose_square(im);
      #pragma GCC unroll 16
      for (int s = 0; s < lanes; ++s) {
        scalar_t<V>* block = area + 2 * (t + reversed(s, lane_bits) * (part / lanes)) * lanes;
        if constexpr (lanes != 16) simd::store(block, re[s]);
        simd::store(block + lanes, im[s]);
      }
    }
  }
}

template <bool Inverse, class V, bool UpperZero = false, class Input>
void first_step(Input input, scalar_t<V>* area, std::int64_t count, const std::int32_t* bitrev,
                bool chunks_reversed, std::int64_t first = 0, std::int64_t last = -1) {
  constexpr int lanes = lanes_of<V>;
  if (last < 0) last = count / (lanes * lanes);
  // The upper-half form serves only orders past the fixed ones.
  if constexpr (UpperZero) {
    first_step_body<Inverse, V, true>(input, area, count, bitrev, chunks_reversed, first, last);
    return;
  }
  // The orders that run whole reach the first step only through the
  // threaded core, which keeps the run-time form for them.
  with_fixed<kWholeHigh<V> + 1, kFixedHighOrder - kWholeHigh<V>>(
      count, [](std::int64_t) { return true; },
      [&](auto fixed_count) __attribute__((always_inline)) {
        first_step_body<Inverse, V, UpperZero>(input, area, fixed_count, bitrev, chunks_reversed,
                                               first, last);
      });
}

// L/2 rows of L interleaved complex values from `rows` into column[b]:
// value b of each row, one row per complex lane (a transposition of whole
// complex values: 128-bit blocks in double, 64-bit pairs in single).
[[gnu::always_inline]] inline void columns_of_rows(const double* rows, simd::f64x8 (&column)[8]) {
  using simd::f64x8;
  auto shuffle = [](f64x8 a, f64x8 b, auto imm) { return _mm512_shuffle_f64x2(a, b, decltype(imm)::value); };
  #pragma GCC unroll 2
  for (int k = 0; k < 2; ++k)
    transpose_blocks(simd::load<f64x8>(rows + 8 * k), simd::load<f64x8>(rows + 16 + 8 * k),
                     simd::load<f64x8>(rows + 32 + 8 * k), simd::load<f64x8>(rows + 48 + 8 * k),
                     column[4 * k], column[4 * k + 1], column[4 * k + 2], column[4 * k + 3], shuffle);
}
[[gnu::always_inline]] inline void columns_of_rows(const float* rows, simd::f32x16 (&column)[16]) {
  #pragma GCC unroll 2
  for (int k = 0; k < 2; ++k) {
    simd::f64x8 pairs[8];
    #pragma GCC unroll 8
    for (int r = 0; r < 8; ++r) pairs[r] = _mm512_castps_pd(simd::load<simd::f32x16>(rows + 32 * r + 16 * k));
    transpose_square(pairs);
    #pragma GCC unroll 8
    for (int b = 0; b < 8; ++b) column[8 * k + b] = _mm512_castpd_ps(pairs[b]);
  }
}

// First step on bit-reversed input: element t L^2 + a L + b of the array
// is x[j_a + rev(b) N/L] with j_a = rev(t) + rev(a) N/L^2, so chunk t holds
// whole columns, one per row a. A transposition puts the columns into the
// lanes, the L-point transforms run across registers, and a second one
// gives each column its lane block; column j_a's block is t L + a, the
// chunk's own bytes, so the step may run in place.
template <bool Inverse, class V, class Input>
void reversed_first_step(Input input, scalar_t<V>* area, std::int64_t count) {
  constexpr int lanes = lanes_of<V>;
  constexpr int lane_bits = lanes == 16 ? 4 : 3;
  const std::int64_t iterations = count / (lanes * lanes);
  for (std::int64_t t = 0; t < iterations; ++t) {
    if constexpr (std::is_same_v<Input, InterleavedInput<V>>) {
      // Interleaved input: each half of the rows, L/2 columns, goes into the
      // lanes by a transposition of whole complex values, the transforms
      // run on interleaved pairs and the second transposition splits the
      // parts (double 80 shuffles a chunk where the split form took 112,
      // single 224 for 288). A half writes only the rows it has read.
      #pragma GCC unroll 2
      for (int half = 0; half < 2; ++half) {
        const scalar_t<V>* rows = input.data + 2 * (t * lanes + half * (lanes / 2)) * lanes;
        V column[lanes], ordered[lanes];
        columns_of_rows(rows, column);
        #pragma GCC unroll 16
        for (int m = 0; m < lanes; ++m) ordered[m] = column[reversed(m, lane_bits)];
        transform_half<Inverse>(ordered);
        #pragma GCC unroll 8
        for (int j = 0; j < lanes / 2; ++j) {
          scalar_t<V>* block = area + 2 * (t * lanes + half * (lanes / 2) + j) * lanes;
          simd::store(block, ordered[2 * j]);
          simd::store(block + lanes, ordered[2 * j + 1]);
        }
      }
      continue;
    }
    V re[lanes], im[lanes];
    #pragma GCC unroll 16
    for (int a = 0; a < lanes; ++a) input.load((t * lanes + a) * lanes, re[a], im[a]);
    transpose_square(re);
    transpose_square(im);
    V column_re[lanes], column_im[lanes];
    #pragma GCC unroll 16
    for (int m = 0; m < lanes; ++m) {
      column_re[m] = re[reversed(m, lane_bits)];
      column_im[m] = im[reversed(m, lane_bits)];
    }
    dft_natural<Inverse>(column_re, column_im);
    transpose_square(column_re);
    transpose_square(column_im);
    #pragma GCC unroll 16
    for (int a = 0; a < lanes; ++a) {
      scalar_t<V>* block = area + 2 * (t * lanes + a) * lanes;
      simd::store(block, column_re[a]);
      simd::store(block + lanes, column_im[a]);
    }
  }
}

// Loads the R slots of one lane block and multiplies slots 1 .. R-1 by
// their twiddles: slot k holds residue rev(k), whose multiplier is pair
// rev(k) - 1 of the twiddle block.
template <int Radix, bool Inverse, class V, class Len>
[[gnu::always_inline]] inline void load_slots(const scalar_t<V>* base, Len len,
                                              const V (&c)[Radix - 1], const V (&s)[Radix - 1],
                                              V (&re)[Radix], V (&im)[Radix]) {
  constexpr int lanes = lanes_of<V>;
  constexpr int bits = Radix == 8 ? 3 : 2;
  #pragma GCC unroll 8
  for (int k = 0; k < Radix; ++k) {
    re[k] = simd::load<V>(base + 2 * k * len);
    im[k] = simd::load<V>(base + 2 * k * len + lanes);
    if (k > 0) {
      const int pair = reversed(k, bits) - 1;
      product<Inverse>(re[k], im[k], c[pair], s[pair]);
    }
  }
}

template <int Radix, class V>
[[gnu::always_inline]] inline void load_twiddles(const scalar_t<V>* block, V (&c)[Radix - 1],
                                                 V (&s)[Radix - 1]) {
  constexpr int lanes = lanes_of<V>;
  #pragma GCC unroll 8
  for (int p = 0; p < Radix - 1; ++p) {
    c[p] = simd::load<V>(block + 2 * lanes * p);
    s[p] = simd::load<V>(block + 2 * lanes * p + lanes);
  }
}

// Middle stage: `count` groups of R sub-transforms of `len` values become
// groups of one transform of R len values, in place. Where the slots of a
// butterfly lie at most a kilobyte apart, the twiddle blocks are the outer
// loop, so that each is loaded once and kept in registers across the
// groups. Wider stages walk group by group, the blocks of a group in
// address order, reloading each twiddle block: their groups lie a multiple
// of 4 KiB apart, and stepping from group to group at a fixed block put
// every load at the low address bits of the stores just made, where it
// waited for them (a double stage of length 512 ran three to five times
// slower than its neighbours). Up to a kilobyte both orders measured the
// same, and a tile of eight blocks per group walk gained nothing.
inline constexpr std::int64_t kBlockMajorSlotBytes = 1024;

template <int Radix, bool Inverse, class V, class Len>
[[gnu::always_inline]] inline void middle_butterfly(scalar_t<V>* base, Len len,
                                                    const V (&c)[Radix - 1],
                                                    const V (&s)[Radix - 1]) {
  constexpr int lanes = lanes_of<V>;
  V re[Radix], im[Radix];
  load_slots<Radix, Inverse, V>(base, len, c, s, re, im);
  stage_butterfly<Radix, Inverse>(re, im);
  #pragma GCC unroll 8
  for (int m = 0; m < Radix; ++m) {
    simd::store(base + 2 * m * len, re[m]);
    simd::store(base + 2 * m * len + lanes, im[m]);
  }
}

template <int Radix, bool Inverse, class V>
[[gnu::noinline]] void middle_stage_by_groups(scalar_t<V>* area, const scalar_t<V>* twiddles,
                                              std::int64_t len, std::int64_t first_block,
                                              std::int64_t last_block, std::int64_t first_group,
                                              std::int64_t last_group) {
  constexpr int lanes = lanes_of<V>;
  for (std::int64_t g = first_group; g < last_group; ++g)
    for (std::int64_t b = first_block; b < last_block; ++b) {
      V c[Radix - 1], s[Radix - 1];
      load_twiddles<Radix, V>(twiddles + 2 * (Radix - 1) * lanes * b, c, s);
      middle_butterfly<Radix, Inverse, V>(area + 2 * (g * Radix * len + b * lanes), len, c, s);
    }
}

template <int Radix, bool Inverse, class V>
void middle_stage(scalar_t<V>* area, const scalar_t<V>* twiddles, std::int64_t len,
                  std::int64_t count, std::int64_t first_block = 0, std::int64_t last_block = -1,
                  std::int64_t first_group = 0, std::int64_t last_group = -1) {
  constexpr int lanes = lanes_of<V>;
  if (last_block < 0) last_block = len / lanes;
  if (last_group < 0) last_group = count;
  if (len * static_cast<std::int64_t>(2 * sizeof(scalar_t<V>)) > kBlockMajorSlotBytes) {
    middle_stage_by_groups<Radix, Inverse, V>(area, twiddles, len, first_block, last_block,
                                              first_group, last_group);
    return;
  }
  auto blocks = [&](auto fixed_len) __attribute__((always_inline)) {
    for (std::int64_t b = first_block; b < last_block; ++b) {
      V c[Radix - 1], s[Radix - 1];
      load_twiddles<Radix, V>(twiddles + 2 * (Radix - 1) * lanes * b, c, s);
      for (std::int64_t g = first_group; g < last_group; ++g)
        middle_butterfly<Radix, Inverse, V>(area + 2 * (g * Radix * fixed_len + b * lanes), fixed_len,
                                            c, s);
    }
  };
  with_fixed_len<scalar_t<V>, Radix, false>(len, blocks);
}

// Last stage: the whole array is one group; output m of block b goes to
// the caller's layout at position m len + b L. A block's outputs take
// exactly the bytes of its inputs, so the output may be the working array.
template <int Radix, bool Inverse, class V, class Output>
void last_stage(const scalar_t<V>* area, Output output, const scalar_t<V>* twiddles,
                std::int64_t len, std::int64_t first_block = 0, std::int64_t last_block = -1) {
  constexpr int lanes = lanes_of<V>;
  if (last_block < 0) last_block = len / lanes;
  auto blocks = [&](auto fixed_len) __attribute__((always_inline)) {
    for (std::int64_t b = first_block; b < last_block; ++b) {
      V c[Radix - 1], s[Radix - 1];
      load_twiddles<Radix, V>(twiddles + 2 * (Radix - 1) * lanes * b, c, s);
      V re[Radix], im[Radix];
      load_slots<Radix, Inverse, V>(area + 2 * b * lanes, fixed_len, c, s, re, im);
      stage_butterfly<Radix, Inverse>(re, im);
      #pragma GCC unroll 8
      for (int m = 0; m < Radix; ++m)
        if (keeps_leg<Output>(m, Radix)) output.store(m * fixed_len + b * lanes, re[m], im[m]);
    }
  };
  with_fixed_len<scalar_t<V>, Radix, true>(len, blocks);
}

// Bytes of the cache blocks in which the leading middle stages run: first
// those whose groups fit 16 KiB (first-level cache), then 256 KiB (second
// level).
inline constexpr std::int64_t kCacheBlockBytes[2] = {16384, 262144};

// Leading middle stages of a plan whose groups fit a block of `values`.
constexpr int stages_within(const Plan& plan, int done, std::int64_t values) {
  int end = done;
  while (end + 1 < plan.count && plan.stages[end].radix * plan.stages[end].len <= values) ++end;
  return end;
}

// Scalars of the table before the section of stage `stage`.
template <class T>
constexpr std::int64_t section_offset(const Plan& plan, int stage) {
  std::int64_t offset = sizeof(T) == 4 ? kSingleHeadBytes / static_cast<std::int64_t>(sizeof(T)) : 0;
  for (int i = 0; i < stage; ++i) offset += section_scalars(plan.stages[i]);
  return offset;
}

// The stages of the fixed orders with the plan, the blocking and each
// stage's group count and section known at compile time: at run time they
// cost about 230 instructions a call, an integer division among them.
template <int Order, bool Inverse, class V, class Output>
[[gnu::always_inline]] inline void fixed_run_stages(scalar_t<V>* area, const scalar_t<V>* twiddles,
                                                    Output output) {
  using T = scalar_t<V>;
  constexpr std::int64_t count = std::int64_t{1} << Order;
  constexpr Plan plan = plan_for<T>(Order);
  constexpr std::int64_t values = kCacheBlockBytes[0] / static_cast<std::int64_t>(2 * sizeof(T));
  constexpr std::int64_t block = count < values ? count : values;
  constexpr int blocked = stages_within(plan, 0, block);
  // The second-level blocks hold a whole fixed-order array.
  static_assert(static_cast<std::int64_t>(2 * sizeof(T)) * count <= kCacheBlockBytes[1]);
  auto middle = [&]<std::size_t I>(std::integral_constant<std::size_t, I>, T* base,
                                   std::int64_t extent) __attribute__((always_inline)) {
    constexpr Stage stage = plan.stages[I];
    const T* section = twiddles + section_offset<T>(plan, static_cast<int>(I));
    if constexpr (stage.radix == 8)
      middle_stage<8, Inverse, V>(base, section, stage.len, extent / (8 * stage.len));
    else
      middle_stage<4, Inverse, V>(base, section, stage.len, extent / (4 * stage.len));
  };
  if constexpr (blocked > 0) {
    for (std::int64_t begin = 0; begin < count; begin += block)
      [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
        (middle(std::integral_constant<std::size_t, I>{}, area + 2 * begin, block), ...);
      }(std::make_index_sequence<blocked>{});
  }
  [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
    (middle(std::integral_constant<std::size_t, blocked + I>{}, area, count), ...);
  }(std::make_index_sequence<plan.count - 1 - blocked>{});
  constexpr Stage last = plan.stages[plan.count - 1];
  const T* section = twiddles + section_offset<T>(plan, plan.count - 1);
  if constexpr (last.radix == 8)
    last_stage<8, Inverse, V>(area, output, section, last.len);
  else
    last_stage<4, Inverse, V>(area, output, section, last.len);
}

// Middle and last stages of the plan, from the section after the head.
template <bool Inverse, class V, class Output>
void run_stages(scalar_t<V>* area, std::int64_t count, const scalar_t<V>* twiddles,
                Output output) {
  using T = scalar_t<V>;
  bool fixed = false;
  // The convolution's outputs serve only orders past the fixed ones.
  if constexpr (!requires { Output::past_fixed_orders; }) {
    with_fixed_count(count, [&](auto fixed_count) __attribute__((always_inline)) {
      if constexpr (!std::is_integral_v<decltype(fixed_count)>) {
        fixed_run_stages<__builtin_ctzll(decltype(fixed_count)::value), Inverse, V>(area, twiddles,
                                                                                     output);
        fixed = true;
      }
    });
  }
  if (fixed) return;
  const int order = __builtin_ctzll(static_cast<unsigned long long>(count));
  const Plan plan = plan_for<T>(order);
  const T* section = twiddles;
  if constexpr (sizeof(T) == 4) section += kSingleHeadBytes / sizeof(T);
  // Stages whose groups fit a cache block run block by block, so that a
  // block stays in cache from one stage to the next: first those that fit
  // 16 KiB (first-level cache), then those that fit 256 KiB (second
  // level). The order of the butterflies changes, not their arithmetic.
  int done = 0;
  for (const std::int64_t block_bytes : kCacheBlockBytes) {
    const std::int64_t values = block_bytes / static_cast<std::int64_t>(2 * sizeof(T));
    const std::int64_t block = count < values ? count : values;
    const int end = stages_within(plan, done, block);
    if (end == done) continue;
    for (std::int64_t begin = 0; begin < count; begin += block) {
      const T* block_section = section;
      for (int i = done; i < end; ++i) {
        const Stage& stage = plan.stages[i];
        const std::int64_t groups = block / (stage.radix * stage.len);
        if (stage.radix == 8)
          middle_stage<8, Inverse, V>(area + 2 * begin, block_section, stage.len, groups);
        else
          middle_stage<4, Inverse, V>(area + 2 * begin, block_section, stage.len, groups);
        block_section += section_scalars(stage);
      }
    }
    for (int i = done; i < end; ++i) section += section_scalars(plan.stages[i]);
    done = end;
  }
  for (int i = done; i + 1 < plan.count; ++i) {
    const Stage& stage = plan.stages[i];
    const std::int64_t groups = count / (stage.radix * stage.len);
    if (stage.radix == 8)
      middle_stage<8, Inverse, V>(area, section, stage.len, groups);
    else
      middle_stage<4, Inverse, V>(area, section, stage.len, groups);
    section += section_scalars(stage);
  }
  const Stage& last = plan.stages[plan.count - 1];
  if (last.radix == 8)
    last_stage<8, Inverse, V>(area, output, section, last.len);
  else
    last_stage<4, Inverse, V>(area, output, section, last.len);
}

// Whole transforms in registers: the first step's blocks stay in vector
// registers, every later stage reads and writes them there, and only the
// last stage stores, in the caller's layout. A block pass costs about two
// cycles a 512-bit store on this class of processor, and at the shortest
// orders the passes between stages were a third of the time. The
// butterflies, their operands and their order of rounding are those of the
// passes: only where the blocks live between stages changes, so the bits
// stay. All loads come before the first store, so the output may be the
// input, and no work area is touched.
template <int Radix, bool Inverse, class V, int Blocks>
[[gnu::always_inline]] inline void butterfly_in_registers(V (&re)[Blocks], V (&im)[Blocks],
                                                          const int (&slot)[Radix],
                                                          const V (&c)[Radix - 1],
                                                          const V (&s)[Radix - 1]) {
  constexpr int bits = Radix == 8 ? 3 : 2;
  V r[Radix], i[Radix];
  #pragma GCC unroll 8
  for (int k = 0; k < Radix; ++k) {
    r[k] = re[slot[k]];
    i[k] = im[slot[k]];
    if (k > 0) product<Inverse>(r[k], i[k], c[reversed(k, bits) - 1], s[reversed(k, bits) - 1]);
  }
  stage_butterfly<Radix, Inverse>(r, i);
  #pragma GCC unroll 8
  for (int m = 0; m < Radix; ++m) {
    re[slot[m]] = r[m];
    im[slot[m]] = i[m];
  }
}

// Calls body(std::integral_constant<int, order>) and answers true when
// `count` is 2^order for one of those orders.
template <class V, class Body>
[[gnu::always_inline]] inline bool with_whole_order(std::int64_t count, Body body) {
  return [&]<std::size_t... K>(std::index_sequence<K...>) __attribute__((always_inline)) {
    return ([&]() __attribute__((always_inline)) {
      constexpr int order = kWholeLow<V> + static_cast<int>(K);
      if (count != std::int64_t{1} << order) return false;
      body(std::integral_constant<int, order>{});
      return true;
    }() || ...);
  }(std::make_index_sequence<kWholeHigh<V> - kWholeLow<V> + 1>{});
}

template <int Order, bool Inverse, class V, class Input, class Output>
[[gnu::always_inline]] inline void whole_transform(Input input, Output output,
                                                   const scalar_t<V>* twiddles) {
  using T = scalar_t<V>;
  constexpr int lanes = lanes_of<V>;
  constexpr int lane_bits = lanes == 16 ? 4 : 3;
  constexpr std::int64_t count = std::int64_t{1} << Order;
  constexpr int blocks = static_cast<int>(count / lanes);
  constexpr std::int64_t part = count / lanes;
  constexpr int iterations = static_cast<int>(count / (lanes * lanes));
  constexpr int iteration_bits = Order - 2 * lane_bits;
  V re[blocks], im[blocks];
  #pragma GCC unroll 16
  for (int u = 0; u < iterations; ++u) {
    const int t = reversed(u, iteration_bits);
    if constexpr (std::is_same_v<Input, InterleavedInput<V>>) {
      // The first step's halves on interleaved data, as in first_step_body.
      #pragma GCC unroll 2
      for (int half = 0; half < 2; ++half) {
        V z[lanes];
        load_half(input.data + 2 * u * lanes, part, half, z);
        transform_half<Inverse>(z);
        #pragma GCC unroll 8
        for (int j = 0; j < lanes / 2; ++j) {
          const int column = half * (lanes / 2) + j;
          re[t + reversed(column, lane_bits) * (part / lanes)] = z[2 * j];
          im[t + reversed(column, lane_bits) * (part / lanes)] = z[2 * j + 1];
        }
      }
    } else {
      V r[lanes], i[lanes];
      #pragma GCC unroll 16
      for (int m = 0; m < lanes; ++m) input.load(u * lanes + m * part, r[m], i[m]);
      dft_natural<Inverse>(r, i);
      transpose_square(r);
      transpose_square(i);
      #pragma GCC unroll 16
      for (int s = 0; s < lanes; ++s) {
        re[t + reversed(s, lane_bits) * (part / lanes)] = r[s];
        im[t + reversed(s, lane_bits) * (part / lanes)] = i[s];
      }
    }
  }
  constexpr Plan plan = plan_for<T>(Order);
  const T* section = twiddles;
  if constexpr (sizeof(T) == 4) section += kSingleHeadBytes / sizeof(T);
  [&]<std::size_t... I>(std::index_sequence<I...>) __attribute__((always_inline)) {
    ([&]() __attribute__((always_inline)) {
      constexpr Stage stage = plan.stages[I];
      constexpr int radix = stage.radix;
      constexpr int columns = static_cast<int>(stage.len / lanes);
      constexpr bool last = I + 1 == plan.count;
      constexpr int groups = last ? 1 : static_cast<int>(count / (radix * stage.len));
      #pragma GCC unroll 16
      for (int b = 0; b < columns; ++b) {
        V c[radix - 1], s[radix - 1];
        load_twiddles<radix, V>(section + 2 * (radix - 1) * lanes * b, c, s);
        #pragma GCC unroll 16
        for (int g = 0; g < groups; ++g) {
          int slot[radix];
          #pragma GCC unroll 8
          for (int k = 0; k < radix; ++k) slot[k] = g * radix * columns + k * columns + b;
          butterfly_in_registers<radix, Inverse, V>(re, im, slot, c, s);
          if constexpr (last) {
            #pragma GCC unroll 8
            for (int m = 0; m < radix; ++m)
              output.store(m * stage.len + b * lanes, re[slot[m]], im[slot[m]]);
          }
        }
      }
      section += section_scalars(stage);
    }(), ...);
  }(std::make_index_sequence<plan.count>{});
}

// Out of line, so that the passes of the other orders keep their own
// small frame.
template <int Order, bool Inverse, class V, class Input, class Output>
[[gnu::noinline]] void whole_norm(Input input, Output output, const scalar_t<V>* twiddles) {
  whole_transform<Order, Inverse, V>(input, output, twiddles);
}

template <bool Inverse, class V>
void interleaved_norm(const scalar_t<V>* source, scalar_t<V>* destination, std::int64_t count,
                      const scalar_t<V>* twiddles, const std::int32_t* bitrev,
                      scalar_t<V>* work) {
  if (with_whole_order<V>(count, [&](auto order) __attribute__((always_inline)) {
        whole_norm<order, Inverse, V>(InterleavedInput<V>{source}, InterleavedOutput<V>{destination},
                                      twiddles);
      }))
    return;
  scalar_t<V>* area = aligned64(destination) ? destination : work;
  const bool in_place = source == area;
  if (in_place) reverse_chunks<V>(area, count, bitrev);
  first_step<Inverse, V>(InterleavedInput<V>{in_place ? area : source}, area, count, bitrev,
                         in_place);
  run_stages<Inverse, V>(area, count, twiddles, InterleavedOutput<V>{destination});
}

// The forms of interleaved_norm a chirp convolution takes, for the orders
// past the whole-register transforms, from a source into a distinct
// destination that serves as the working array.
template <bool Inverse, class V, bool UpperZero, class Output>
void interleaved_norm_apart(const scalar_t<V>* source, scalar_t<V>* destination,
                            std::int64_t count, const scalar_t<V>* twiddles,
                            const std::int32_t* bitrev, Output output) {
  first_step<Inverse, V, UpperZero>(InterleavedInput<V>{source}, destination, count, bitrev, false);
  run_stages<Inverse, V>(destination, count, twiddles, output);
}

// The orders of those forms: past the whole-register transforms and the
// fixed-count copies (the convolutions' inner orders start at 14), at most
// the largest order of the core.
template <class V>
bool convolution_form_serves(const scalar_t<V>* source, const scalar_t<V>* destination,
                             std::int64_t count) {
  static_assert(kFixedHighOrder > kWholeHigh<V>);
  return count > (std::int64_t{1} << kFixedHighOrder) && count <= (std::int64_t{1} << 16) &&
         source != destination && aligned64(destination);
}

template <class V>
bool filtered_upper_half_zero(const scalar_t<V>* source, scalar_t<V>* destination,
                              std::int64_t count, const scalar_t<V>* twiddles,
                              const std::int32_t* bitrev, const scalar_t<V>* filter) {
  if (!convolution_form_serves<V>(source, destination, count)) return false;
  interleaved_norm_apart<false, V, true>(source, destination, count, twiddles, bitrev,
                                         FilteredInterleavedOutput<V>{destination, filter});
  return true;
}

template <class V>
bool lower_part_inverse(const scalar_t<V>* source, scalar_t<V>* destination, std::int64_t count,
                        const scalar_t<V>* twiddles, const std::int32_t* bitrev, int parts) {
  if (!convolution_form_serves<V>(source, destination, count)) return false;
  if (parts == 4)
    interleaved_norm_apart<true, V, false>(source, destination, count, twiddles, bitrev,
                                           LowerInterleavedOutput<V, 4>{{destination}});
  else if (parts == 2)
    interleaved_norm_apart<true, V, false>(source, destination, count, twiddles, bitrev,
                                           LowerInterleavedOutput<V, 2>{{destination}});
  else
    return false;
  return true;
}

template <bool Inverse, class V>
void split_norm(const scalar_t<V>* source_re, const scalar_t<V>* source_im,
                scalar_t<V>* destination_re, scalar_t<V>* destination_im, std::int64_t count,
                const scalar_t<V>* twiddles, const std::int32_t* bitrev, scalar_t<V>* work) {
  if (with_whole_order<V>(count, [&](auto order) __attribute__((always_inline)) {
        whole_norm<order, Inverse, V>(SplitInput<V>{source_re, source_im},
                                      SplitOutput<V>{destination_re, destination_im}, twiddles);
      }))
    return;
  first_step<Inverse, V>(SplitInput<V>{source_re, source_im}, work, count, bitrev, false);
  run_stages<Inverse, V>(work, count, twiddles, SplitOutput<V>{destination_re, destination_im});
}

// In place on bit-reversed input: the working array is the data itself
// when it is 64-byte aligned or no work buffer is given, else `work`.
template <bool Inverse, class V>
void interleaved_reversed(scalar_t<V>* data, std::int64_t count, const scalar_t<V>* twiddles,
                          scalar_t<V>* work) {
  scalar_t<V>* area = aligned64(data) || work == nullptr ? data : work;
  reversed_first_step<Inverse, V>(InterleavedInput<V>{data}, area, count);
  run_stages<Inverse, V>(area, count, twiddles, InterleavedOutput<V>{data});
}

template <bool Inverse, class V>
void split_reversed(scalar_t<V>* re, scalar_t<V>* im, std::int64_t count,
                    const scalar_t<V>* twiddles, scalar_t<V>* work) {
  reversed_first_step<Inverse, V>(SplitInput<V>{re, im}, work, count);
  run_stages<Inverse, V>(work, count, twiddles, SplitOutput<V>{re, im});
}

// ---- Threaded double core ------------------------------------------------
//
// The caller's team runs the natural-order core stage by stage: each
// member takes an equal contiguous share of a stage's units (first-step
// iterations, twiddle column groups, or blocks where a stage has one
// column group) and the team meets at a spin barrier before every stage
// and after the last. A member computes exactly what the plain core does
// on its units, so every team gives the plain core's bits.

// Share of `units` for member `index` of `threads`: floor(i U / T) up to
// floor((i + 1) U / T), which covers every unit for any team size.
struct Share {
  std::int64_t first, last;
};
inline Share share_of(std::int64_t units, std::uint32_t index, std::uint32_t threads) {
  return {units * index / threads, units * (index + 1) / threads};
}

// Counter i has one writer, member i; counter 0 is the release word. A
// member's release store publishes its stage writes; member 0 reads every
// arrival (acquire) before it releases the team.
void team_barrier(std::atomic<std::int64_t>* counters, std::uint32_t index, std::uint32_t threads) {
  if (threads <= 1) return;
  _mm_prefetch(reinterpret_cast<const char*>(counters), _MM_HINT_T1);
  if (index != 0) {
    const std::int64_t arrival = counters[index].load(std::memory_order_relaxed) + 1;
    counters[index].store(arrival, std::memory_order_release);
    while (counters[0].load(std::memory_order_acquire) < arrival) {
    }
    return;
  }
  const std::int64_t release = counters[0].load(std::memory_order_relaxed);
  for (std::uint32_t member = 1; member < threads; ++member)
    while (counters[member].load(std::memory_order_acquire) <= release) {
    }
  counters[0].store(release + 1, std::memory_order_release);
}

template <int Radix, bool Inverse, class V>
void threaded_middle(double* area, const double* section, const Stage& stage, std::int64_t count,
                     std::uint32_t index, std::uint32_t threads) {
  constexpr int lanes = lanes_of<V>;
  const std::int64_t groups = count / (Radix * stage.len);
  const std::int64_t columns = stage.len / lanes;
  if (columns > 1) {
    const Share share = share_of(columns, index, threads);
    middle_stage<Radix, Inverse, V>(area, section, stage.len, groups, share.first, share.last);
  } else {
    const Share share = share_of(groups, index, threads);
    middle_stage<Radix, Inverse, V>(area, section, stage.len, groups, 0, 1, share.first, share.last);
  }
}

template <bool Inverse, class V>
void threaded_norm(const double* source, double* destination, std::uint32_t count,
                   const void* dft_spec, double* work, std::uint32_t index,
                   std::uint32_t threads, std::int64_t* barrier_words) {
  constexpr int lanes = lanes_of<V>;
  // Lengths and specs the tables do not cover: every member returns before
  // the first barrier, so the team stays in step and nothing is written.
  if (count < 128 || count > 65536 || (count & (count - 1)) != 0 || dft_spec == nullptr) return;
  const auto* fft = static_cast<const nxr::primitives::wide_fft_spec<double>*>(
      static_cast<const nxr::primitives::dft_spec<double>*>(dft_spec)->fft);
  if (fft == nullptr || fft->order != __builtin_ctz(count)) return;
  auto* counters = reinterpret_cast<std::atomic<std::int64_t>*>(barrier_words);
  const auto* twiddles = static_cast<const double*>(fft->twiddle_table);
  const std::int32_t* bitrev = fft->bitrev_table;
  double* area = aligned64(destination) ? destination : work;
  const bool in_place = source == area;
  team_barrier(counters, index, threads);
  if (in_place) {
    if (index == 0) reverse_chunks<V>(area, count, bitrev);
    team_barrier(counters, index, threads);
  }
  const Share first = share_of(count / (lanes * lanes), index, threads);
  first_step<Inverse, V>(InterleavedInput<V>{in_place ? area : source}, area, count, bitrev, in_place,
                         first.first, first.last);
  const Plan plan = plan_for<double>(__builtin_ctz(count));
  const double* section = twiddles;
  for (int i = 0; i + 1 < plan.count; ++i) {
    team_barrier(counters, index, threads);
    const Stage& stage = plan.stages[i];
    if (stage.radix == 8)
      threaded_middle<8, Inverse, V>(area, section, stage, count, index, threads);
    else
      threaded_middle<4, Inverse, V>(area, section, stage, count, index, threads);
    section += section_scalars(stage);
  }
  team_barrier(counters, index, threads);
  const Stage& last = plan.stages[plan.count - 1];
  const Share share = share_of(last.len / lanes, index, threads);
  if (last.radix == 8)
    last_stage<8, Inverse, V>(area, InterleavedOutput<V>{destination}, section, last.len, share.first,
                              share.last);
  else
    last_stage<4, Inverse, V>(area, InterleavedOutput<V>{destination}, section, last.len, share.first,
                              share.last);
  team_barrier(counters, index, threads);
}

}  // namespace
}  // namespace wide

bool forward_upper_half_zero(const double* source, double* destination, std::int64_t count,
                             const double* twiddles, const std::int32_t* bitrev,
                             const double* filter) {
  return wide::filtered_upper_half_zero<simd::f64x8>(source, destination, count, twiddles, bitrev,
                                                     filter);
}

bool forward_upper_half_zero(const float* source, float* destination, std::int64_t count,
                             const float* twiddles, const std::int32_t* bitrev,
                             const float* filter) {
  return wide::filtered_upper_half_zero<simd::f32x16>(source, destination, count, twiddles,
                                                      bitrev, filter);
}

bool inverse_lower_part(const double* source, double* destination, std::int64_t count,
                        const double* twiddles, const std::int32_t* bitrev, int parts) {
  return wide::lower_part_inverse<simd::f64x8>(source, destination, count, twiddles, bitrev,
                                               parts);
}
bool inverse_lower_part(const float* source, float* destination, std::int64_t count,
                        const float* twiddles, const std::int32_t* bitrev, int parts) {
  return wide::lower_part_inverse<simd::f32x16>(source, destination, count, twiddles, bitrev,
                                                parts);
}
}  // namespace fft
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::fft::wide;
using NXR_BUILD_NS::simd::f32x16;
using NXR_BUILD_NS::simd::f64x8;

extern "C" {

void NXR_DFT(kvqs_cFftFwdCoreNorm_32fc)(const float* source, float* destination,
                                        std::int32_t count, const float* twiddles,
                                        const std::int32_t* bitrev, float* work) {
  interleaved_norm<false, f32x16>(source, destination, count, twiddles, bitrev, work);
}
void NXR_DFT(kvqs_cFftInvCoreNorm_32fc)(const float* source, float* destination,
                                        std::int32_t count, const float* twiddles,
                                        const std::int32_t* bitrev, float* work) {
  interleaved_norm<true, f32x16>(source, destination, count, twiddles, bitrev, work);
}
void NXR_DFT(kvqs_cFftFwdCoreNorm_64fc)(const double* source, double* destination,
                                        std::int32_t count, const double* twiddles,
                                        const std::int32_t* bitrev, double* work) {
  interleaved_norm<false, f64x8>(source, destination, count, twiddles, bitrev, work);
}
void NXR_DFT(kvqs_cFftInvCoreNorm_64fc)(const double* source, double* destination,
                                        std::int32_t count, const double* twiddles,
                                        const std::int32_t* bitrev, double* work) {
  interleaved_norm<true, f64x8>(source, destination, count, twiddles, bitrev, work);
}

void NXR_DFT(kvqs_crFftFwdCoreNorm_32f)(const float* source_re, const float* source_im,
                                        float* destination_re, float* destination_im,
                                        std::int32_t count, const float* twiddles,
                                        const std::int32_t* bitrev, float* work) {
  split_norm<false, f32x16>(source_re, source_im, destination_re, destination_im, count, twiddles,
                            bitrev, work);
}
void NXR_DFT(kvqs_crFftInvCoreNorm_32f)(const float* source_re, const float* source_im,
                                        float* destination_re, float* destination_im,
                                        std::int32_t count, const float* twiddles,
                                        const std::int32_t* bitrev, float* work) {
  split_norm<true, f32x16>(source_re, source_im, destination_re, destination_im, count, twiddles,
                           bitrev, work);
}
void NXR_DFT(kvqs_crFftFwdCoreNorm_64f)(const double* source_re, const double* source_im,
                                        double* destination_re, double* destination_im,
                                        std::int32_t count, const double* twiddles,
                                        const std::int32_t* bitrev, double* work) {
  split_norm<false, f64x8>(source_re, source_im, destination_re, destination_im, count, twiddles,
                           bitrev, work);
}
void NXR_DFT(kvqs_crFftInvCoreNorm_64f)(const double* source_re, const double* source_im,
                                        double* destination_re, double* destination_im,
                                        std::int32_t count, const double* twiddles,
                                        const std::int32_t* bitrev, double* work) {
  split_norm<true, f64x8>(source_re, source_im, destination_re, destination_im, count, twiddles,
                          bitrev, work);
}

void NXR_DFT(kvqs_cFftFwdCore_32fc)(float* data, std::int32_t count, const float* twiddles,
                                    float* work) {
  interleaved_reversed<false, f32x16>(data, count, twiddles, work);
}
void NXR_DFT(kvqs_cFftInvCore_32fc)(float* data, std::int32_t count, const float* twiddles,
                                    float* work) {
  interleaved_reversed<true, f32x16>(data, count, twiddles, work);
}
void NXR_DFT(kvqs_cFftFwdCore_64fc)(double* data, std::int32_t count, const double* twiddles,
                                    double* work) {
  interleaved_reversed<false, f64x8>(data, count, twiddles, work);
}
void NXR_DFT(kvqs_cFftInvCore_64fc)(double* data, std::int32_t count, const double* twiddles,
                                    double* work) {
  interleaved_reversed<true, f64x8>(data, count, twiddles, work);
}
void NXR_DFT(kvqs_crFftFwdCore_32f)(float* re, float* im, std::int32_t count,
                                    const float* twiddles, float* work) {
  split_reversed<false, f32x16>(re, im, count, twiddles, work);
}
void NXR_DFT(kvqs_crFftInvCore_32f)(float* re, float* im, std::int32_t count,
                                    const float* twiddles, float* work) {
  split_reversed<true, f32x16>(re, im, count, twiddles, work);
}
void NXR_DFT(kvqs_crFftFwdCore_64f)(double* re, double* im, std::int32_t count,
                                    const double* twiddles, double* work) {
  split_reversed<false, f64x8>(re, im, count, twiddles, work);
}
void NXR_DFT(kvqs_crFftInvCore_64f)(double* re, double* im, std::int32_t count,
                                    const double* twiddles, double* work) {
  split_reversed<true, f64x8>(re, im, count, twiddles, work);
}

void NXR_DFT(thread_cFftFwdCoreNorm_64fc)(const double* source, double* destination,
                                          std::uint32_t count, const void* spec, double* work,
                                          std::uint32_t index, std::uint32_t threads,
                                          std::int64_t* barrier) {
  threaded_norm<false, f64x8>(source, destination, count, spec, work, index, threads, barrier);
}
void NXR_DFT(thread_cFftInvCoreNorm_64fc)(const double* source, double* destination,
                                          std::uint32_t count, const void* spec, double* work,
                                          std::uint32_t index, std::uint32_t threads,
                                          std::int64_t* barrier) {
  threaded_norm<true, f64x8>(source, destination, count, spec, work, index, threads, barrier);
}

}  // extern "C"
