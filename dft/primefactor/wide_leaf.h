// Leaf stages of the 512-bit builds' prime-factor engines, interleaved and
// split input: untwiddled M-point DFTs of the inputs src[idx[b] + t stride +
// k stride count] (block b, butterfly t, element k) into the rows
// dst[(b count + t) M .. + M - 1]. One vector holds element k of `lanes`
// butterflies; the M output vectors are transposed in registers so that each
// lane's row leaves in a few stores masked to the row. Two paths, taken by
// the shape of the call, run the same butterfly on every lane, so a
// butterfly's row is the same bit for bit whichever path fetched it:
// - one block with a stride of at most 1 (a transform of a single level;
//   the index table is not read), or as many blocks as the stride with the
//   index table a permutation of 0 .. blocks - 1 (breadth-first
//   transforms): each element of all butterflies is one contiguous run, so
//   lanes are whole vectors along it, each element one contiguous load, and
//   the permutation moves to the row stores through a map from offset to
//   output row on the stack;
// - otherwise (depth-first sub-problems, blocks beyond the map, tables that
//   are no permutation): lanes are adjacent butterflies of one block
//   gathered at the stride, or blocks gathered through their index
//   entries, whichever fills more lanes; this path computes the definition
//   for any arguments.
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_LEAF_H
#define NXR_DFT_PRIMEFACTOR_WIDE_LEAF_H

#include <cstdint>

#include "common/build_tag.h"
// The intrinsics come through simd.h, which quiets their headers' warnings.
#include "common/simd.h"
#include "dft/primefactor/wide_stage.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide_stage {

// The permutation path's output map is a fixed array: breadth-first
// transforms (N <= 2000) never have more blocks, and a larger count takes
// the gather path instead of a stack array sized by the caller.
inline constexpr int32_t output_map_entries = 2048;

// L x L transposition of complex lanes, straight-line and inline: simd.h's
// single-precision form stayed out of line, looping over arrays in memory,
// and took more of a leaf's time than the butterflies.
[[gnu::always_inline]] inline void transpose_lanes(simd::f64x8 (&v)[4]) {
  simd::transpose_complex(v);
}
[[gnu::always_inline]] inline void transpose_lanes(simd::f32x16 (&v)[8]) {
  // Complex floats are 64-bit units: unpack unit pairs, then two rounds of
  // 128-bit block shuffles.
  __m512d t[8], u[8];
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    t[2 * i] = _mm512_unpacklo_pd(_mm512_castps_pd(v[2 * i]), _mm512_castps_pd(v[2 * i + 1]));
    t[2 * i + 1] = _mm512_unpackhi_pd(_mm512_castps_pd(v[2 * i]), _mm512_castps_pd(v[2 * i + 1]));
  }
#pragma GCC unroll 2
  for (int h = 0; h < 2; ++h) {
    u[4 * h + 0] = _mm512_shuffle_f64x2(t[4 * h], t[4 * h + 2], _MM_SHUFFLE(2, 0, 2, 0));
    u[4 * h + 1] = _mm512_shuffle_f64x2(t[4 * h], t[4 * h + 2], _MM_SHUFFLE(3, 1, 3, 1));
    u[4 * h + 2] = _mm512_shuffle_f64x2(t[4 * h + 1], t[4 * h + 3], _MM_SHUFFLE(2, 0, 2, 0));
    u[4 * h + 3] = _mm512_shuffle_f64x2(t[4 * h + 1], t[4 * h + 3], _MM_SHUFFLE(3, 1, 3, 1));
  }
  // u[i] holds rows row_of[i] in its halves, the upper half of the rows in u[i + 4].
  constexpr int row_of[4][2] = {{0, 4}, {2, 6}, {1, 5}, {3, 7}};
#pragma GCC unroll 4
  for (int i = 0; i < 4; ++i) {
    v[row_of[i][0]] = _mm512_castpd_ps(_mm512_shuffle_f64x2(u[i], u[i + 4], _MM_SHUFFLE(2, 0, 2, 0)));
    v[row_of[i][1]] = _mm512_castpd_ps(_mm512_shuffle_f64x2(u[i], u[i + 4], _MM_SHUFFLE(3, 1, 3, 1)));
  }
}

// Lane l's M outputs (lane l of outs[0 .. M)) to row(l) .. row(l) + M - 1,
// for lanes l < active: L x L blocks of complex values transposed, then one
// store per lane and block, masked to the row; rows of a Pitch padded to
// whole vectors take plain stores of whole vectors, zero past M.
template <class Real, int32_t M, int32_t Pitch, class V, class Row>
[[gnu::always_inline]] inline void store_rows(const V (&outs)[M], int64_t active, Row row) {
  constexpr int32_t L = lanes<Real>;
  static_assert(Pitch == M || Pitch % L == 0, "rows are exact or whole vectors");
#pragma GCC unroll 4
  for (int32_t c = 0; c < M; c += L) {
    V t[L];
#pragma GCC unroll 8
    for (int32_t i = 0; i < L; ++i) t[i] = c + i < M ? outs[c + i] : simd::splat<V>(Real{0});
    transpose_lanes(t);
    const auto mask = lane_mask<Real>(M - c < L ? M - c : L);
#pragma GCC unroll 8
    for (int32_t l = 0; l < L; ++l) {
      if (l >= active) continue;
      if constexpr (Pitch == M)
        vector_of<Real>::store(row(l) + 2 * c, t[l], mask);
      else
        simd::store(row(l) + 2 * c, t[l]);
    }
  }
}

// One lane group: element k from fetch(k), rows through row(l).
template <class Real, int32_t M, bool Forward, int32_t Pitch, class Fetch, class Row>
[[gnu::always_inline]] inline void leaf_group(Fetch fetch, int64_t active, Row row) {
  using V = typename vector_of<Real>::type;
  V y[M], outs[M];
#pragma GCC unroll 16
  for (int32_t k = 0; k < M; ++k) y[k] = fetch(k);
  butterfly<Real, M, Forward>(y, [&](int32_t l, V v) { outs[l] = v; });
  store_rows<Real, M, Pitch>(outs, active, row);
}

// Mask of the first n units of a gather of 8-byte units: a float complex
// value is one unit, a double one two.
template <class Real>
inline __mmask8 unit_mask(int64_t n) {
  return static_cast<__mmask8>(sizeof(Real) == 4 ? (1u << n) - 1 : (1u << (2 * n)) - 1);
}

// Interleaved input.
template <class Real>
struct interleaved_input {
  using V = typename vector_of<Real>::type;
  const Real* src;

  // n complex values from `offset` on, the other lanes zero.
  V run(int64_t offset, int64_t n) const {
    return vector_of<Real>::load(src + 2 * offset, lane_mask<Real>(n));
  }
  // Lane l from offset + l step, the offsets of lane_offsets(step).
  V gathered(int64_t offset, __m256i offsets, int64_t n) const {
    const __m512d v = _mm512_mask_i32gather_pd(_mm512_setzero_pd(), unit_mask<Real>(n), offsets,
                                               src + 2 * offset, 8);
    if constexpr (sizeof(Real) == 4)
      return _mm512_castpd_ps(v);
    else
      return v;
  }
  static __m256i offsets(int64_t step) { return lane_offsets(static_cast<Real*>(nullptr), step); }
  // Lane l at entries[l] (n entries read): 8-byte units, two per double.
  static __m256i index_offsets(const int32_t* entries, int64_t n) {
    const __m256i e = _mm512_castsi512_si256(
        _mm512_maskz_loadu_epi32(static_cast<__mmask16>((1u << n) - 1), entries));
    if constexpr (sizeof(Real) == 4) {
      return e;
    } else {
      const __m256i pairs = _mm256_permutevar8x32_epi32(e, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3));
      return _mm256_add_epi32(_mm256_slli_epi32(pairs, 1), _mm256_setr_epi32(0, 1, 0, 1, 0, 1, 0, 1));
    }
  }
};

// Split input: real and imaginary parts read apart and interleaved.
template <class Real>
struct split_input {
  using V = typename vector_of<Real>::type;
  const Real* re;
  const Real* im;

  V run(int64_t offset, int64_t n) const {
    if constexpr (sizeof(Real) == 4) {
      const auto mask = static_cast<__mmask16>((1u << n) - 1);
      const __m512i order =
          _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
      return _mm512_permutex2var_ps(_mm512_maskz_loadu_ps(mask, re + offset), order,
                                    _mm512_maskz_loadu_ps(mask, im + offset));
    } else {
      const auto mask = static_cast<__mmask8>((1u << n) - 1);
      const __m512i order = _mm512_setr_epi64(0, 8, 1, 9, 2, 10, 3, 11);
      return _mm512_permutex2var_pd(_mm512_maskz_loadu_pd(mask, re + offset), order,
                                    _mm512_maskz_loadu_pd(mask, im + offset));
    }
  }
  V gathered(int64_t offset, __m256i offsets, int64_t n) const {
    return gather_split(re + offset, im + offset, offsets, n);
  }
  static __m256i offsets(int64_t step) {
    return _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                              _mm256_set1_epi32(static_cast<int32_t>(step)));
  }
  // Lane l at entries[l] (n entries read), in elements.
  static __m256i index_offsets(const int32_t* entries, int64_t n) {
    return _mm512_castsi512_si256(
        _mm512_maskz_loadu_epi32(static_cast<__mmask16>((1u << n) - 1), entries));
  }
};

// Rows of Pitch elements: M (the kernels' contract), or whole vectors
// (whole_rows, for the stage that reads them with plain loads).
template <class Real, int32_t M, bool Forward, class Input, int32_t Pitch = M>
[[gnu::always_inline]] inline void leaf_frame_body(const Input& in, int32_t stride, Real* dst,
                                                   int32_t count, int32_t blocks,
                                                   const int32_t* idx) {
  constexpr int32_t L = lanes<Real>;
  if (blocks <= 0 || count <= 0) return;
  const int64_t step = int64_t{stride} * count;
  // One block with a stride of at most 1, or as many blocks as the stride
  // with a table that is a permutation: butterfly j of the block whose
  // entry is o reads its element k at o + j stride + k step, so element k
  // of all blocks x count butterflies is the contiguous run from k step,
  // position q = j stride + o. The lanes run along q, whole vectors across
  // butterflies and blocks alike, and the permutation moves to the row
  // stores through a map from offset to the block's first row. A table
  // that is no permutation (an entry out of range, or one twice and
  // another missing) would index past the map or leave rows unset; it, and
  // every other shape, takes the gather path.
  const bool single = blocks == 1 && static_cast<uint32_t>(stride) <= 1;
  if (single || (blocks == stride && blocks <= output_map_entries)) {
    alignas(64) uint32_t map[output_map_entries + L];
    bool permutation = true;
    if (!single && blocks <= 64) {
      // Entries in range that are all different are a permutation: one
      // bit each in a register, so that no load of the check waits for a
      // store into the map.
      uint64_t seen = 0;
      for (int32_t b = 0; b < blocks && permutation; ++b) {
        const auto entry = static_cast<uint32_t>(idx[b]);
        permutation = entry < static_cast<uint32_t>(blocks);
        if (permutation) {
          seen |= uint64_t{1} << entry;
          map[entry] = static_cast<uint32_t>(int64_t{b} * count * Pitch);
        }
      }
      permutation = permutation && seen == (~uint64_t{0} >> (64 - blocks));
    } else if (!single) {
      // Each block's first row at its entry, then every block found at
      // its entry again: a repeated entry keeps only the later block, so
      // the earlier fails, and entries in range found by all blocks are a
      // permutation. No pass clears the map (a string fill's start-up was
      // a sizeable part of a short leaf).
      for (int32_t b = 0; b < blocks && permutation; ++b) {
        const auto entry = static_cast<uint32_t>(idx[b]);
        permutation = entry < static_cast<uint32_t>(blocks);
        if (permutation) map[entry] = static_cast<uint32_t>(int64_t{b} * count * Pitch);
      }
      for (int32_t b = 0; b < blocks && permutation; ++b)
        permutation = map[idx[b]] == static_cast<uint32_t>(int64_t{b} * count * Pitch);
    }
    if (permutation) {
      const int64_t total = int64_t{blocks} * count;
      // Offset o and butterfly j of the group's first lane, which move by
      // L lanes a group: by L / blocks butterflies and L mod blocks
      // offsets, and one wrap at most. Found without a division, whose
      // latency showed here (blocks >= 2: at most L / 2 steps).
      int64_t step_j = 0, step_o = L;
      if (!single) {
        // The map continued for a vector's lanes past the blocks: entry
        // x holds the row of offset x mod blocks, x / blocks butterflies
        // on, so that the lanes of a group starting at offset o < blocks
        // read their rows at entries o .. o + L - 1, whatever wraps they
        // cross.
        for (int64_t x = blocks; x < blocks + L; ++x) map[x] = map[x - blocks] + Pitch;
        while (step_o >= blocks) step_o -= blocks, ++step_j;
      }
      int64_t o = 0, j = 0;
      for (int64_t q = 0; q < total; q += L) {
        const int64_t n = total - q < L ? total - q : L;
        int64_t rows[L];
        if (single) {
          // Butterfly q's row is the q-th: the rows need neither the map
          // nor the division, so nothing holds up the first group's
          // stores (the map's chain of stores and loads and the division
          // were a fifth of a short leaf).
#pragma GCC unroll 16
          for (int32_t l = 0; l < L; ++l) rows[l] = (q + l) * Pitch;
        } else {
          const int64_t first_row = j * Pitch;
#pragma GCC unroll 16
          for (int32_t l = 0; l < L; ++l) rows[l] = map[o + l] + first_row;
          o += step_o;
          j += step_j;
          if (o >= blocks) o -= blocks, ++j;
        }
        leaf_group<Real, M, Forward, Pitch>([&](int32_t k) { return in.run(q + k * step, n); }, n,
                                            [&](int32_t l) { return dst + 2 * rows[l]; });
      }
      return;
    }
  }
  // Gather path. Lanes are the butterflies of one block, or, when that
  // fills fewer lanes (few butterflies, many blocks), the blocks, whose
  // index entries become the lanes' offsets once per lane group.
  const auto filled = [](int64_t n) { return (n + L - 1) / L * L; };
  if (int64_t{blocks} * filled(count) > int64_t{count} * filled(blocks)) {
    for (int64_t g = 0; g < blocks; g += L) {
      const int64_t n = blocks - g < L ? blocks - g : L;
      const __m256i offsets = Input::index_offsets(idx + g, n);
      for (int64_t j = 0; j < count; ++j)
        leaf_group<Real, M, Forward, Pitch>(
            [&](int32_t k) { return in.gathered(j * stride + k * step, offsets, n); }, n,
            [&](int32_t l) { return dst + 2 * (((g + l) * count + j) * Pitch); });
    }
    return;
  }
  const __m256i offsets = Input::offsets(stride);
  for (int64_t b = 0; b < blocks; ++b)
    for (int64_t t = 0; t < count; t += L) {
      const int64_t n = count - t < L ? count - t : L;
      const int64_t first = idx[b] + t * stride;
      leaf_group<Real, M, Forward, Pitch>(
          [&](int32_t k) { return in.gathered(first + k * step, offsets, n); }, n,
          [&](int32_t l) { return dst + 2 * ((b * count + t + l) * Pitch); });
    }
}

template <class Real, int32_t M, bool Forward, class Input, int32_t Pitch = M>
void leaf_frame(const Input& in, int32_t stride, Real* dst, int32_t count, int32_t blocks,
                const int32_t* idx) {
  leaf_frame_body<Real, M, Forward, Input, Pitch>(in, stride, dst, count, blocks, idx);
}

// Each kernel of the table is the only caller of its frame. Up to this
// radix the frame is inlined into it, which keeps the input's pointers in
// registers instead of a record on the stack and saves a call layer; the
// larger networks keep a frame of their own, where inlined they spilled
// more than the layer saved.
inline constexpr int32_t inlined_frame_radix = 10;

template <class Real, int32_t M, bool Forward, class Input, int32_t Pitch = M>
[[gnu::always_inline]] inline void run_leaf_frame(const Input& in, int32_t stride, Real* dst,
                                                  int32_t count, int32_t blocks,
                                                  const int32_t* idx) {
  if constexpr (M <= inlined_frame_radix)
    leaf_frame_body<Real, M, Forward, Input, Pitch>(in, stride, dst, count, blocks, idx);
  else
    leaf_frame<Real, M, Forward, Input, Pitch>(in, stride, dst, count, blocks, idx);
}

template <class Real, int32_t M, bool Forward>
void leaf(const Real* src, int32_t stride, Real* dst, int32_t count, int32_t blocks,
          const int32_t* idx) {
  run_leaf_frame<Real, M, Forward>(interleaved_input<Real>{src}, stride, dst, count, blocks, idx);
}

// The leaf with rows padded to whole vectors (stage_from_whole_rows reads
// them), into a buffer of blocks x count x whole_rows(M) elements.
template <class Real, int32_t M, bool Forward>
void leaf_to_whole_rows(const Real* src, int32_t stride, Real* dst, int32_t count, int32_t blocks,
                        const int32_t* idx) {
  run_leaf_frame<Real, M, Forward, interleaved_input<Real>,
                 static_cast<int32_t>(whole_rows<Real>(M))>(interleaved_input<Real>{src}, stride,
                                                             dst, count, blocks, idx);
}

template <class Real, int32_t M, bool Forward>
void split_leaf(const Real* src_re, const Real* src_im, int32_t stride, Real* dst, int32_t count,
                int32_t blocks, const int32_t* idx) {
  run_leaf_frame<Real, M, Forward>(split_input<Real>{src_re, src_im}, stride, dst, count, blocks,
                                   idx);
}

}  // namespace wide_stage
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
