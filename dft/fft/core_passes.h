// The passes of the in-cache radix-4 core, written once over the build's
// vector type V (lambda = lanes of V complex values per register).
//
// Between the first and the last pass the data live in a working area in
// the block-split layout: groups of lambda consecutive values, each group
// its lambda real parts followed by its lambda imaginary parts, so the
// group of value p (p a multiple of lambda) starts at scalar 2p. Every pass
// in between then runs on whole registers with no lane movement, and the
// twiddle records carry the same lane order.
//
// A pass of radix R and span L turns R adjacent spans of L values into one
// span of R L: leg b of a group (the L values from b L) is multiplied by
// W_{RL}^{rev_R(b) k} and the R-point DFT over the legs in bit-reversed
// order goes to the legs in natural order (decimation in time on a
// bit-reversed sequence).
#ifndef NXR_DFT_FFT_CORE_PASSES_H
#define NXR_DFT_FFT_CORE_PASSES_H

#include <cstdint>

#include "dft/fft/fft.h"
#include "dft/fft/lane_ops.h"
#include "dft/fft/radix_butterflies.h"

namespace NXR_BUILD_NS {
namespace fft {

// The passes of the 128- and 256-bit builds are always inlined: the whole-order
// copies (core_driver.h) must get every pass with its spans as constants,
// and inlining through their flatten attribute alone depends on the order
// in which the compiler happens to process the instantiations (an
// unrelated change to this header once left the radix-8 pass called out
// of line in the double 256-, 512- and 1024-point copies, 3 to 12 %
// slower). The stage driver's run-time route calls them through
// out-of-line wrappers; the 512-bit builds keep their calls.

// ---- Where values come from and where the last pass puts them ----------

template <class V>
struct InterleavedSource {
  const scalar_of<V>* data;
  void load(std::int64_t position, V& re, V& im) const {
    constexpr int lanes = simd::lanes_of<V>;
    const V low = simd::load<V>(data + 2 * position);
    const V high = simd::load<V>(data + 2 * position + lanes);
    simd::deinterleave(low, high, re, im);
  }
  // The same values with lanes in the order of deinterleaved_value, for
  // the first passes, whose transpositions absorb the order for free.
  void load_unordered(std::int64_t position, V& re, V& im) const {
    constexpr int lanes = simd::lanes_of<V>;
    const V low = simd::load<V>(data + 2 * position);
    const V high = simd::load<V>(data + 2 * position + lanes);
    deinterleave_within_halves(low, high, re, im);
  }
  static constexpr int value_of_lane(int lane) { return deinterleaved_value<V>(lane); }
};

template <class V>
struct SplitSource {
  const scalar_of<V>* re_data;
  const scalar_of<V>* im_data;
  void load(std::int64_t position, V& re, V& im) const {
    re = simd::load<V>(re_data + position);
    im = simd::load<V>(im_data + position);
  }
  void load_unordered(std::int64_t position, V& re, V& im) const { load(position, re, im); }
  static constexpr int value_of_lane(int lane) { return lane; }
};

// Block-split groups in an aligned working area.
template <class V>
struct AreaSink {
  scalar_of<V>* area;
  void store(std::int64_t position, V re, V im) const {
    simd::store_aligned(area + 2 * position, re);
    simd::store_aligned(area + 2 * position + simd::lanes_of<V>, im);
  }
};

// Block-split groups in a caller's array of any alignment.
template <class V>
struct BlockSplitSink {
  scalar_of<V>* data;
  void store(std::int64_t position, V re, V im) const {
    simd::store(data + 2 * position, re);
    simd::store(data + 2 * position + simd::lanes_of<V>, im);
  }
};

template <class V>
struct InterleavedSink {
  scalar_of<V>* data;
  void store(std::int64_t position, V re, V im) const {
    V low, high;
    simd::interleave(re, im, low, high);
    simd::store(data + 2 * position, low);
    simd::store(data + 2 * position + simd::lanes_of<V>, high);
  }
};

// The interleaved sink of a last pass whose caller reads only the first
// 1/Parts of the results (an inverse transform inside a convolution that
// keeps its first outputs): the legs from count/Parts on are never
// stored, and the butterflies' operations that only those legs need fall
// away with them. The kept legs run the same operations, so their bits
// are the plain pass's.
template <class V, int Parts>
struct LowerInterleavedSink : InterleavedSink<V> {
  static constexpr int kept_parts = Parts;
};

// The interleaved sink of a forward transform whose result is at once
// multiplied by a filter spectrum in the same layout (a convolution's
// pointwise product): each stored value is the filter's value times the
// result, rounded as the primitives' complex product rounds it with the
// filter as first factor (its real part's products fused into the sums
// where the build fuses), so the values are those of the product run as a
// pass of its own, without that pass's reading and writing back of every
// value.
template <class V>
struct FilteredInterleavedSink {
  scalar_of<V>* data;
  const scalar_of<V>* filter;
  void store(std::int64_t position, V re, V im) const {
    constexpr int lanes = simd::lanes_of<V>;
    V filter_re, filter_im, low, high;
    simd::deinterleave(simd::load<V>(filter + 2 * position),
                       simd::load<V>(filter + 2 * position + lanes), filter_re, filter_im);
    const V product_re = simd::mul_sub(filter_re, re, simd::mul(filter_im, im));
    const V product_im = simd::mul_add(filter_re, im, simd::mul(filter_im, re));
    simd::interleave(product_re, product_im, low, high);
    simd::store(data + 2 * position, low);
    simd::store(data + 2 * position + lanes, high);
  }
};

template <class V>
struct SplitSink {
  scalar_of<V>* re_data;
  scalar_of<V>* im_data;
  void store(std::int64_t position, V re, V im) const {
    simd::store(re_data + position, re);
    simd::store(im_data + position, im);
  }
};

// ---- General pass (span of at least one register) ----------------------

// Multiplies a leg by the twiddle at `slot`. Each of the leg's and the
// twiddle's registers feeds two products, and under register pressure the
// compiler takes both from memory rather than keep a register: in the
// 256-bit builds that doubled the loads of the radix-8 pass (59 loads a
// butterfly for 30 values), and the load pipes, not the arithmetic, set
// its speed. The empty asm makes each value a register once, so it is
// loaded once; it emits nothing and the operations are the same. The
// SSE builds gain as much: without it a radix-8 butterfly of single
// precision loaded its twiddles about twice (71 loads for 30 values), and
// with it runs 5 to 8 % more instructions (spills) but 3 to 12 % less time
// at 128 to 16384 points. The 512-bit builds keep the code they were
// measured with.
template <bool Inverse, class V>
[[gnu::always_inline]] inline void twiddle_leg(V& re, V& im, const scalar_of<V>* slot) {
  constexpr int lanes = simd::lanes_of<V>;
  V c = simd::load_aligned<V>(slot), s = simd::load_aligned<V>(slot + lanes);
#if NXR_BUILD_CORE_BITS == 256
  if constexpr (build::vector_bits == 256) __asm__("" : "+x"(re), "+x"(im), "+x"(c), "+x"(s));
#else
  __asm__("" : "+x"(re), "+x"(im), "+x"(c), "+x"(s));
#endif
  twiddle_product<Inverse>(re, im, c, s);
}

// One radix-8 butterfly of the general pass in the 128- and 256-bit
// builds, in an order that needs fewer registers: the even legs are
// loaded, twiddled and put through their 4-point DFT before the odd legs
// are loaded. With every leg loaded first the sixteen data registers and
// the constants did not fit, and the compiler spilled 12 to 14 vectors per
// butterfly (256-bit); this order spills 6. The SSE builds, whose sixteen
// registers hold half as many values, gain as much (double 64 to 1024
// points 2 to 4 % fewer instructions, 3 to 7 % less time). The operations
// are those of dft8, so the bits are the same; every leg is still loaded
// before the first result is stored.
template <bool Inverse, class V, class Sink>
[[gnu::always_inline]] inline void radix8_butterfly(const scalar_of<V>* area, std::int64_t k,
                                                    std::int64_t span,
                                                    const scalar_of<V>* table, Sink sink) {
  constexpr int lanes = simd::lanes_of<V>;
  auto leg = [&](int m, V& re, V& im) {
    const scalar_of<V>* p = area + 2 * (k + reverse_bits(m, 3) * span);
    re = simd::load_aligned<V>(p);
    im = simd::load_aligned<V>(p + lanes);
    if (m > 0) twiddle_leg<Inverse>(re, im, table + 2 * lanes * (m - 1));
  };
  dft8_even_first<Inverse, V>(leg, [&](int q, V re, V im, V re4, V im4) {
    if (keeps_leg<Sink>(q, 8)) sink.store(k + q * span, re, im);
    if (keeps_leg<Sink>(q + 4, 8)) sink.store(k + (q + 4) * span, re4, im4);
  });
}

// One butterfly of the general pass over the legs k + m L, every leg
// loaded before the first result is stored. The radix-8 form and the
// general one are alternatives of one `if constexpr`: as a `continue`
// ahead of the general form's leg arrays in the pass's loop body, the
// 256-bit copies kept more values on the stack (avx2 double 256: 24
// stack accesses in the copy against 18) and ran 2 to 5 % slower at
// single 512 and 2048 and double 256 and 1024 points. Same operations,
// same bits.
template <int Radix, bool Inverse, class V, class Sink>
[[gnu::always_inline]] inline void radix_butterfly(const scalar_of<V>* area, std::int64_t k,
                                                   std::int64_t span, const scalar_of<V>* table,
                                                   Sink sink) {
  constexpr int lanes = simd::lanes_of<V>;
  constexpr int bits = log2_of(Radix);
  if constexpr (Radix == 8 && build::vector_bits != 512) {
    radix8_butterfly<Inverse, V>(area, k, span, table, sink);
  } else {
    V re[Radix], im[Radix];
    #pragma GCC unroll 16
    for (int m = 0; m < Radix; ++m) {
      const scalar_of<V>* leg = area + 2 * (k + reverse_bits(m, bits) * span);
      re[m] = simd::load_aligned<V>(leg);
      im[m] = simd::load_aligned<V>(leg + lanes);
      if (m > 0) twiddle_leg<Inverse>(re[m], im[m], table + 2 * lanes * (m - 1));
    }
    dft<Radix, Inverse>(re, im);
    #pragma GCC unroll 16
    for (int q = 0; q < Radix; ++q)
      if (keeps_leg<Sink>(q, Radix)) sink.store(k + q * span, re[q], im[q]);
  }
}

// Runs over `count` values of the working area from `area`; results go to
// the sink at the same positions (relative to `area`). Each register's
// legs are all loaded before any result is stored, so the sink may write
// over the working area itself.
template <int Radix, bool Inverse, class V, class Sink>
#if NXR_BUILD_VECTOR_BITS != 512
[[gnu::always_inline]] inline
#endif
void radix_pass(const scalar_of<V>* area, std::int64_t count, std::int64_t span,
                const scalar_of<V>* twiddles, Sink sink) {
  constexpr int lanes = simd::lanes_of<V>;
  constexpr std::int64_t record = 2 * (Radix - 1) * lanes;
  for (std::int64_t group = 0; group < count; group += Radix * span) {
    const scalar_of<V>* table = twiddles;
    for (std::int64_t k = group; k < group + span; k += lanes, table += record)
      radix_butterfly<Radix, Inverse, V>(area, k, span, table, sink);
  }
}

// Two consecutive radix-4 stages, of spans L and 4L, in one walk over the
// working area: for each k of a 16L group the sixteen legs k + jL are
// loaded once, the four first-stage butterflies (j = 4g + b, twiddle
// record k) leave their results in registers, and the four second-stage
// butterflies (legs 4b + q, twiddle record qL + k) take them from there and
// store. A separate pass between the two stages stored and reloaded every
// value once more; the compiler spills some of the 32 registers instead,
// which costs fewer accesses where the spans are constants (the driver's
// run_fixed_stages; with run-time spans it spilled far more and lost).
// Each value goes through the operations of
// the two passes in their order, so the results are the same bits; every
// leg is loaded before the first store, so the sink may be the area.
template <bool Inverse, class V, class Sink>
#if NXR_BUILD_VECTOR_BITS != 512
[[gnu::always_inline]] inline
#endif
void radix4_pair_pass(const scalar_of<V>* area, std::int64_t count, std::int64_t span,
                      const scalar_of<V>* first_twiddles, const scalar_of<V>* second_twiddles,
                      Sink sink) {
  constexpr int lanes = simd::lanes_of<V>;
  constexpr std::int64_t record = 2 * 3 * lanes;
  auto butterfly = [](V (&re)[4], V (&im)[4], const scalar_of<V>* table) {
    #pragma GCC unroll 4
    for (int m = 1; m < 4; ++m) {
      const scalar_of<V>* slot = table + 2 * lanes * (m - 1);
      twiddle_product<Inverse>(re[m], im[m], simd::load_aligned<V>(slot),
                               simd::load_aligned<V>(slot + lanes));
    }
    dft4<Inverse>(re, im);
  };
  for (std::int64_t group = 0; group < count; group += 16 * span) {
    const scalar_of<V>* first = first_twiddles;
    for (std::int64_t k = group; k < group + span; k += lanes, first += record) {
      V mid_re[16], mid_im[16];
      #pragma GCC unroll 4
      for (int g = 0; g < 4; ++g) {
        V re[4], im[4];
        #pragma GCC unroll 4
        for (int m = 0; m < 4; ++m) {
          const scalar_of<V>* leg = area + 2 * (k + (4 * g + reverse_bits(m, 2)) * span);
          re[m] = simd::load_aligned<V>(leg);
          im[m] = simd::load_aligned<V>(leg + lanes);
        }
        butterfly(re, im, first);
        #pragma GCC unroll 4
        for (int q = 0; q < 4; ++q) {
          mid_re[4 * g + q] = re[q];
          mid_im[4 * g + q] = im[q];
        }
      }
      #pragma GCC unroll 4
      for (int q = 0; q < 4; ++q) {
        V re[4], im[4];
        #pragma GCC unroll 4
        for (int m = 0; m < 4; ++m) {
          re[m] = mid_re[4 * reverse_bits(m, 2) + q];
          im[m] = mid_im[4 * reverse_bits(m, 2) + q];
        }
        butterfly(re, im, second_twiddles + (k - group + q * span) / lanes * record);
        #pragma GCC unroll 4
        for (int b = 0; b < 4; ++b)
          if (keeps_leg<Sink>(4 * b + q, 16)) sink.store(k + (4 * b + q) * span, re[b], im[b]);
      }
    }
  }
}

#if NXR_BUILD_CORE_BITS == 256
// The span-4 passes write a 32-value group back as rows of eight: the low
// halves of legs 0/1 and 2/3, then their high halves.
inline void store_span4_legs(float* a, const simd::f32x8 (&re)[4], const simd::f32x8 (&im)[4]) {
  simd::store_aligned(a, low_halves(re[0], re[1]));
  simd::store_aligned(a + 8, low_halves(im[0], im[1]));
  simd::store_aligned(a + 16, low_halves(re[2], re[3]));
  simd::store_aligned(a + 24, low_halves(im[2], im[3]));
  simd::store_aligned(a + 32, high_halves(re[0], re[1]));
  simd::store_aligned(a + 40, high_halves(im[0], im[1]));
  simd::store_aligned(a + 48, high_halves(re[2], re[3]));
  simd::store_aligned(a + 56, high_halves(im[2], im[3]));
}

// The span-4 section's twiddles of legs 1 to 3: 4-lane cosines and sines,
// repeated in both halves of a register.
[[gnu::always_inline]] inline void span4_twiddles(const float* twiddles, simd::f32x8 (&c)[3],
                                                  simd::f32x8 (&s)[3]) {
  #pragma GCC unroll 3
  for (int slot = 0; slot < 3; ++slot) {
    c[slot] = broadcast_half(twiddles + 8 * slot);
    s[slot] = broadcast_half(twiddles + 8 * slot + 4);
  }
}

// Span-4 radix-4 pass of the 256-bit single-precision core: a span of four
// is half a register, so two 16-value groups are taken at once, leg b of
// the first in the low half and leg b of the second in the high half, with
// the section's 4-lane twiddles repeated in both halves.
template <bool Inverse>
#if NXR_BUILD_VECTOR_BITS == 256
[[gnu::always_inline]] inline
#endif
void span4_pass(float* area, std::int64_t count, const float* twiddles) {
  using V = simd::f32x8;
  V c[3], s[3];
  span4_twiddles(twiddles, c, s);
  for (std::int64_t group = 0; group < count; group += 32) {
    float* a = area + 2 * group;
    const V a0r = simd::load_aligned<V>(a), a0i = simd::load_aligned<V>(a + 8);
    const V a1r = simd::load_aligned<V>(a + 16), a1i = simd::load_aligned<V>(a + 24);
    const V b0r = simd::load_aligned<V>(a + 32), b0i = simd::load_aligned<V>(a + 40);
    const V b1r = simd::load_aligned<V>(a + 48), b1i = simd::load_aligned<V>(a + 56);
    // Legs in bit-reversed order 0, 2, 1, 3.
    V re[4] = {low_halves(a0r, b0r), low_halves(a1r, b1r), high_halves(a0r, b0r),
               high_halves(a1r, b1r)};
    V im[4] = {low_halves(a0i, b0i), low_halves(a1i, b1i), high_halves(a0i, b0i),
               high_halves(a1i, b1i)};
    #pragma GCC unroll 16
    for (int m = 1; m < 4; ++m) twiddle_product<Inverse>(re[m], im[m], c[m - 1], s[m - 1]);
    dft4<Inverse>(re, im);
    store_span4_legs(a, re, im);
  }
}
#endif

// ---- First passes --------------------------------------------------------

// First pass of the Norm forms: radix F over the virtual bit-reversed
// sequence, read straight from the natural-order source. Butterfly c takes
// x[c + m N/F] and its F outputs land at working position F rev(c), rev over
// n - log2 F bits. Lambda consecutive butterflies c = q + s (q with its low
// bits clear) fill one register each per input; they land rev(s) N/lambda
// apart, so a lambda x lambda transposition turns lanes into groups. When a
// register holds two radix-4 groups, butterflies q + s and q + N/8 + s
// share a group.
template <int F, bool Inverse, class V, class Source>
void first_pass_norm(Source source, scalar_of<V>* area, std::int64_t count,
                     const std::int32_t* bitrev) {
  constexpr int lanes = simd::lanes_of<V>;
  constexpr int sets = lanes > F ? lanes / F : 1;
  constexpr int columns = F * sets;
  constexpr int blocks = columns / lanes;
  constexpr int lane_bits = log2_of(lanes);
  constexpr int shift = log2_of(F) - 2;
  const std::int64_t iterations = count / (std::int64_t{F} * lanes * sets);
  const std::int64_t leg = count / F, half_leg = count / (2 * F), part = count / lanes;
  for (std::int64_t t = 0; t < iterations; ++t) {
    const std::int64_t q = bitrev[(sets * t) << shift] / 2;
    V re[columns], im[columns];
    if constexpr (F == 8 && sets == 1 && build::vector_bits != 512) {
      // The 8-point DFT in the order of radix8_butterfly: the even legs are
      // loaded and put through their 4-point DFT before the odd legs are
      // loaded, so the sixteen inputs are never all live at once (loading
      // every leg first spilled 15 vectors an iteration). The operations
      // are those of dft8.
      dft8_even_first<Inverse, V>(
          [&](int m, V& r, V& i) { source.load_unordered(q + m * leg, r, i); },
          [&](int j, V r, V i, V r4, V i4) {
            re[j] = r;
            im[j] = i;
            re[j + 4] = r4;
            im[j + 4] = i4;
          });
    } else {
      #pragma GCC unroll 16
      for (int h = 0; h < sets; ++h)
        #pragma GCC unroll 16
        for (int m = 0; m < F; ++m)
          source.load_unordered(q + h * half_leg + m * leg, re[h * F + m], im[h * F + m]);
      #pragma GCC unroll 16
      for (int h = 0; h < sets; ++h) dft<F, Inverse>(re + h * F, im + h * F);
    }
    const std::int64_t base = std::int64_t{F} * sets * t;
    #pragma GCC unroll 16
    for (int b = 0; b < blocks; ++b) {
      V r[lanes], i[lanes];
      #pragma GCC unroll 16
      for (int e = 0; e < lanes; ++e) {
        r[e] = re[b * lanes + e];
        i[e] = im[b * lanes + e];
      }
      transpose_lanes(r);
      transpose_lanes(i);
      #pragma GCC unroll 16
      for (int s = 0; s < lanes; ++s) {
        // Row s holds the butterflies of lane s, offset value_of_lane(s).
        const int offset = Source::value_of_lane(s);
        scalar_of<V>* group = area + 2 * (base + reverse_bits(offset, lane_bits) * part + b * lanes);
        simd::store_aligned(group, r[s]);
        simd::store_aligned(group + lanes, i[s]);
      }
    }
  }
}

// First pass of the plain forms on values [begin, begin + count) of data
// that arrive bit-reversed: groups of F consecutive values. Rows of
// max(F, lambda) values, lambda rows at a time, are transposed so that each
// register holds one column (one input leg of lambda or more groups), the
// butterflies run across the lanes, and the results are transposed back.
template <int F, bool Inverse, class V, class Source>
void first_pass_plain(Source source, scalar_of<V>* area, std::int64_t begin,
                      std::int64_t count) {
  constexpr int lanes = simd::lanes_of<V>;
  constexpr int width = F > lanes ? F : lanes;
  constexpr int per_row = width / lanes;
  constexpr int bits = log2_of(F);
  for (std::int64_t base = begin; base < begin + count; base += std::int64_t{lanes} * width) {
    V re[width], im[width];
    #pragma GCC unroll 16
    for (int b = 0; b < per_row; ++b) {
      V r[lanes], i[lanes];
      #pragma GCC unroll 16
      for (int row = 0; row < lanes; ++row)
        source.load_unordered(base + row * width + b * lanes, r[row], i[row]);
      transpose_lanes(r);
      transpose_lanes(i);
      // After the transposition register e holds column value_of_lane(e).
      #pragma GCC unroll 16
      for (int e = 0; e < lanes; ++e) {
        re[b * lanes + Source::value_of_lane(e)] = r[e];
        im[b * lanes + Source::value_of_lane(e)] = i[e];
      }
    }
    #pragma GCC unroll 16
    for (int set = 0; set < width / F; ++set) {
      V yr[F], yi[F];
      #pragma GCC unroll 16
      for (int m = 0; m < F; ++m) {
        yr[m] = re[set * F + reverse_bits(m, bits)];
        yi[m] = im[set * F + reverse_bits(m, bits)];
      }
      dft<F, Inverse>(yr, yi);
      #pragma GCC unroll 16
      for (int u = 0; u < F; ++u) {
        re[set * F + u] = yr[u];
        im[set * F + u] = yi[u];
      }
    }
    #pragma GCC unroll 16
    for (int b = 0; b < per_row; ++b) {
      V r[lanes], i[lanes];
      #pragma GCC unroll 16
      for (int e = 0; e < lanes; ++e) {
        r[e] = re[b * lanes + e];
        i[e] = im[b * lanes + e];
      }
      transpose_lanes(r);
      transpose_lanes(i);
      #pragma GCC unroll 16
      for (int row = 0; row < lanes; ++row) {
        scalar_of<V>* group = area + 2 * (base + row * width + b * lanes);
        simd::store_aligned(group, r[row]);
        simd::store_aligned(group + lanes, i[row]);
      }
    }
  }
}

}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
