// The leaf stage of the 512-bit builds' depth-first complex transforms,
// run for all sub-problems before the staging, with one vector lane per
// sub-problem.
//
// Above its breadth-first group level d a depth-first plan has S =
// stride_d groups, and group o reads its leaf inputs at o + S x (offsets
// within the group). Run one group at a time (the staging's order), each
// leaf element is a gather at a stride of S elements, and a cache line of
// the input, which holds a few neighbouring groups' elements, is fetched
// again for each of those groups, far apart in the walk: at 10^5 points
// (S = 160) the leaf read every line four times from outside the L2 and
// took half the transform. Here the lanes are L neighbouring groups
// instead: element k of one butterfly of groups o .. o + L - 1 is one
// contiguous vector, every line is read once, and each lane's row goes to
// its own group's place in the stage buffer. Each lane still runs the
// leaf butterfly on the values its group's leaf reads, so every row keeps
// its bits. Where the level above the leaf has a fused form, its stage
// runs on the leaf's registers in the same pass; the other twiddled
// stages follow (stages_above_leaf).
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_DEPTH_FIRST_H
#define NXR_DFT_PRIMEFACTOR_WIDE_DEPTH_FIRST_H

#include <cstdint>
#include <utility>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_complex.h"
#include "dft/primefactor/pf_staging.h"
#include "dft/primefactor/wide_leaf.h"
#include "dft/primefactor/wide_stage.h"
#include "dft/primefactor/wide_stage_pair.h"
#include "dft/primefactor/wide_tables.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide {

// Where a depth-first plan's groups start: the group level and the
// number of groups.
struct group_leaf_shape {
  int32_t level;   // d: the first level that runs breadth-first (or the last level)
  int32_t groups;  // S = stride_d
};

// The group level of a depth-first plan (records[1].blocks <= 1 and at
// least two levels), as the staging's step finds it.
inline group_leaf_shape depth_first_groups(const pf_factor* records, int32_t last) {
  int32_t d = 1;
  while (d < last && records[d + 1].blocks <= 1) ++d;
  return {d, records[d].stride};
}

// Offset in the stage buffer (complex elements) of the group whose input
// starts at `offset`: the digits of the offset in the levels above d, each
// times its level's rest, as the staging's step adds them.
inline int64_t group_position(const pf_factor* records, int32_t level, int64_t offset) {
  int64_t position = 0;
  for (int32_t j = 0; j < level; ++j) {
    const int32_t m = records[j].factor;
    position += (offset % m) * int64_t{records[j].rest};
    offset /= m;
  }
  return position;
}

// Transforms up to this many bytes run each level's stage over all its
// sub-problems in one call: the data stay in the L2 (half of its 1 MiB
// here) from level to level, and each lane group's twiddles are split
// once for all the level's blocks instead of once per sub-problem, which
// at 10^4 points took 7-10 % off; larger ones walk depth-first, which kept
// 10^5 faster.
inline constexpr int64_t level_at_once_bytes = 512 * 1024;

// Whether the group-lane leaves ask for their input lines ahead: beyond
// the L2, each column of groups reads one line at every S-th element of
// the whole input, a walk no hardware prefetcher follows (10^5 points in
// double a fifth faster with it); within it the lines are there already.
template <class Real>
bool prefetches(const pf_factor* records) {
  return int64_t{records[0].factor} * records[0].rest * 2 * int64_t{sizeof(Real)} >
         level_at_once_bytes;
}

// How a vector's lanes cover the groups: L neighbouring groups (S a
// multiple of L), or, when S is a multiple of L / 2 only (S = 4 in single
// precision at 6000 points), L / 2 groups in each half and two
// neighbouring blocks of theirs, the upper half taking block b + 1.
template <class Real, bool Halves>
struct lane_cover {
  using V = typename wide_stage::vector_of<Real>::type;
  static constexpr int32_t L = wide_stage::lanes<Real>;
  static constexpr bool halves = Halves;
  static constexpr int64_t width = Halves ? L / 2 : L;  // groups a vector covers
  static constexpr int64_t per = Halves ? 2 : 1;        // blocks a vector covers

  // Into the L2, the lines that the same element reads 2 L complex values
  // on (two columns of groups on, four in halves).
  static void prefetch(const Real* first, const Real* second) {
    __builtin_prefetch(first + 4 * L, 0, 2);
    if (Halves && second != nullptr) __builtin_prefetch(second + 4 * L, 0, 2);
  }

  // Element k of the vector: from `first` (the lower half's block) and
  // `second` (the upper half's, or null past the last block).
  static V load(const Real* first, const Real* second) {
    if constexpr (!Halves) {
      return simd::load<V>(first);
    } else {
      const __m256d low = _mm256_loadu_pd(reinterpret_cast<const double*>(first));
      const __m256d high = second != nullptr
                               ? _mm256_loadu_pd(reinterpret_cast<const double*>(second))
                               : _mm256_setzero_pd();
      const __m512d v = _mm512_insertf64x4(_mm512_castpd256_pd512(low), high, 1);
      if constexpr (sizeof(Real) == 4)
        return _mm512_castpd_ps(v);
      else
        return v;
    }
  }
};

// The leaf of every group, lanes across neighbouring groups
// (lane_cover). Within a group: block b < blocks, butterfly t < count,
// element k at idx[b] + t stride + k count stride, row (b count + t) M.
template <class Real, int32_t M, bool Forward, bool Halves>
void group_lane_leaf(const Real* src, Real* dst, const pf_factor* records, int32_t last,
                     const int32_t* idx) {
  constexpr int32_t L = wide_stage::lanes<Real>;
  const group_leaf_shape shape = depth_first_groups(records, last);
  const lane_cover<Real, Halves> cover;
  const bool ahead = prefetches<Real>(records);
  const pf_factor& leaf = records[last];
  const int64_t stride = leaf.stride, count = leaf.factor, step = stride * count;
  for (int64_t o = 0; o < shape.groups; o += cover.width) {
    Real* rows[L];
    for (int32_t l = 0; l < cover.width; ++l)
      rows[l] = dst + 2 * group_position(records, shape.level, o + l);
    for (int64_t b = 0; b < leaf.blocks; b += cover.per) {
      const bool pair = cover.halves && b + 1 < leaf.blocks;
      const int64_t active = cover.halves && !pair ? cover.width : L;
      const Real* block = src + 2 * (o + idx[b]);
      const Real* next = pair ? src + 2 * (o + idx[b + 1]) : nullptr;
      for (int64_t t = 0; t < count; ++t) {
        const Real* first = block + 2 * t * stride;
        const Real* second = pair ? next + 2 * t * stride : nullptr;
        const int64_t row = (b * count + t) * M, next_row = row + count * M;
        wide_stage::leaf_group<Real, M, Forward, M>(
            [&](int32_t k) {
              if (ahead) cover.prefetch(first + 2 * k * step, pair ? second + 2 * k * step : nullptr);
              return cover.load(first + 2 * k * step, pair ? second + 2 * k * step : nullptr);
            },
            active,
            [&](int32_t l) {
              return l < cover.width ? rows[l] + 2 * row : rows[l - cover.width] + 2 * next_row;
            });
      }
    }
  }
}

// One complex value in every lane.
inline simd::f64x8 broadcast_complex(const double* p) {
  return _mm512_castps_pd(_mm512_broadcast_f32x4(_mm_loadu_ps(reinterpret_cast<const float*>(p))));
}
inline simd::f32x16 broadcast_complex(const float* p) {
  return _mm512_castpd_ps(_mm512_set1_pd(_mm_cvtsd_f64(_mm_castps_pd(
      _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(p))))));
}

// Lane l's N values (lane l of values[0 .. N)) to the run of N elements
// from run(l), for lanes l < active: L x L blocks transposed, then one
// store per lane and block, the last masked to the run. The fused leaf's
// C rows of M elements are one such run: stored as rows, each row took a
// masked store for its last M mod L elements (at M = 5 in double, ten
// stores a lane where the run takes seven), and stores were what a block
// waited on.
template <class Real, int32_t N, class V, class Run>
[[gnu::always_inline]] inline void store_runs(const V* values, int64_t active, Run run) {
  constexpr int32_t L = wide_stage::lanes<Real>;
#pragma GCC unroll 16
  for (int32_t c = 0; c < N; c += L) {
    V t[L];
#pragma GCC unroll 8
    for (int32_t i = 0; i < L; ++i) t[i] = c + i < N ? values[c + i] : simd::splat<V>(Real{0});
    wide_stage::transpose_lanes(t);
    const auto mask = wide_stage::lane_mask<Real>(N - c < L ? N - c : L);
#pragma GCC unroll 8
    for (int32_t l = 0; l < L; ++l)
      if (l < active) wide_stage::vector_of<Real>::store(run(l) + 2 * c, t[l], mask);
  }
}

// The twiddles of a level of radix C over r = M columns, one complex value
// broadcast to every lane and split as the stage splits them: for the
// leaf fused with that level's stage, whose lanes run across blocks.
template <class Real, int32_t M, int32_t C, class V>
[[gnu::always_inline]] inline void broadcast_level_twiddles(const Real* table, V (&re_dup)[M][C],
                                                            V (&im_signed)[M][C]) {
  constexpr int32_t L = wide_stage::lanes<Real>;
  for (int32_t c = 0; c < M; ++c)
    for (int32_t j = 1; j < C; ++j) {
      const V t = broadcast_complex(table + 2 * (L * (C - 1) * (c / L) + L * (j - 1) + c % L));
      re_dup[c][j] = simd::dup_real(t);
      im_signed[c][j] = simd::flip_signs(simd::dup_imag(t), simd::real_sign_mask(t));
    }
}

// One lane group of the leaf fused with the level above it (radix C,
// r = M), each lane a block of its own: element k of leaf butterfly t from
// fetch(t, k), then the stage's column c on row t's output c, times the
// twiddle of column c and input t. out[l][c] is the stage's output l of
// column c, element c + l M of each lane's block. group_lane_leaf_stage
// below spells the same out: through these helpers, its two-block address
// arithmetic spilled general registers (6000 points 5 % more instructions
// in that pass).
template <class Real, int32_t M, int32_t C, bool Forward, class V, class Fetch>
[[gnu::always_inline]] inline void leaf_and_stage_lanes(Fetch fetch, const V (&re_dup)[M][C],
                                                        const V (&im_signed)[M][C],
                                                        V (&out)[C][M]) {
  V y[C][M];
#pragma GCC unroll 16
  for (int32_t t = 0; t < C; ++t) {
    V x[M];
#pragma GCC unroll 16
    for (int32_t k = 0; k < M; ++k) x[k] = fetch(t, k);
    wide_stage::butterfly<Real, M, Forward>(x, [&](int32_t l, V v) { y[t][l] = v; });
  }
#pragma GCC unroll 16
  for (int32_t c = 0; c < M; ++c) {
    V z[C];
    z[0] = y[0][c];
#pragma GCC unroll 16
    for (int32_t j = 1; j < C; ++j)
      z[j] = Forward ? simd::cmul_twiddle(y[j][c], re_dup[c][j], im_signed[c][j])
                     : simd::cmul_twiddle_conj(y[j][c], re_dup[c][j], im_signed[c][j]);
    wide_stage::butterfly<Real, C, Forward, true>(z, [&](int32_t l, V v) { out[l][c] = v; });
  }
}

// The group-lane leaf fused with the stage of the level above it (level
// L, radix C, r = M): a block's C leaf butterflies stay in registers, and
// column c of the stage takes row t's output c, times the twiddle of
// column c and input t. The stage of r = M < lanes columns filled its
// vectors only in part (5 of 8 at M = 5); across groups every lane works.
// The twiddles are the table's, split as the stage splits them, and each
// product and butterfly is the stage's: the rows keep their bits.
template <class Real, int32_t M, int32_t C, bool Forward, bool Halves>
void group_lane_leaf_stage(const Real* src, Real* dst, const pf_factor* records, int32_t last,
                           const int32_t* idx) {
  using V = typename wide_stage::vector_of<Real>::type;
  constexpr int32_t L = wide_stage::lanes<Real>;
  const group_leaf_shape shape = depth_first_groups(records, last);
  const pf_factor& leaf = records[last];
  const int64_t stride = leaf.stride, step = stride * C;
  const auto* table = static_cast<const Real*>(leaf.twiddles);
  V re_dup[M][C], im_signed[M][C];
  for (int32_t c = 0; c < M; ++c)
    for (int32_t j = 1; j < C; ++j) {
      const V t = broadcast_complex(table + 2 * (L * (C - 1) * (c / L) + L * (j - 1) + c % L));
      re_dup[c][j] = simd::dup_real(t);
      im_signed[c][j] = simd::flip_signs(simd::dup_imag(t), simd::real_sign_mask(t));
    }
  const lane_cover<Real, Halves> cover;
  const bool ahead = prefetches<Real>(records);
  for (int64_t o = 0; o < shape.groups; o += cover.width) {
    Real* rows[L];
    for (int32_t l = 0; l < cover.width; ++l)
      rows[l] = dst + 2 * group_position(records, shape.level, o + l);
    for (int64_t b = 0; b < leaf.blocks; b += cover.per) {
      const bool pair = cover.halves && b + 1 < leaf.blocks;
      const int64_t active = cover.halves && !pair ? cover.width : L;
      const Real* block = src + 2 * (o + idx[b]);
      const Real* next = pair ? src + 2 * (o + idx[b + 1]) : nullptr;
      V y[C][M];
#pragma GCC unroll 16
      for (int32_t t = 0; t < C; ++t) {
        V x[M];
        const Real* first = block + 2 * t * stride;
        const Real* second = pair ? next + 2 * t * stride : nullptr;
#pragma GCC unroll 16
        for (int32_t k = 0; k < M; ++k) {
          x[k] = cover.load(first + 2 * k * step, pair ? second + 2 * k * step : nullptr);
          if (ahead) cover.prefetch(first + 2 * k * step, pair ? second + 2 * k * step : nullptr);
        }
        wide_stage::butterfly<Real, M, Forward>(x, [&](int32_t l, V v) { y[t][l] = v; });
      }
      V out[C][M];
#pragma GCC unroll 16
      for (int32_t c = 0; c < M; ++c) {
        V z[C];
        z[0] = y[0][c];
#pragma GCC unroll 16
        for (int32_t j = 1; j < C; ++j)
          z[j] = Forward ? simd::cmul_twiddle(y[j][c], re_dup[c][j], im_signed[c][j])
                         : simd::cmul_twiddle_conj(y[j][c], re_dup[c][j], im_signed[c][j]);
        wide_stage::butterfly<Real, C, Forward, true>(z, [&](int32_t l, V v) { out[l][c] = v; });
      }
      // A block's C rows are one run of C M elements in each lane's group.
      const int64_t run = b * C * M, next_run = run + C * M;
      store_runs<Real, C * M>(&out[0][0], active, [&](int32_t g) {
        return g < cover.width ? rows[g] + 2 * run : rows[g - cover.width] + 2 * next_run;
      });
    }
  }
}


// Whether the pass of the top two levels pays where the data stay in the
// L2 or the L1: with a top radix of 2 and level 1's rest a multiple of
// the lanes (2400, 4000 and 1.2-2 10^4 points in double 6-9 % faster, 800
// 4 %). The straddled upper twiddles cost more than the pass saves (6000
// points 2-6 %, 2400 and 4000 in single 1-3 % slower), and a top radix
// of 4 gained nothing at 8000 points and lost 1-3 % at 1600. With the
// upper twiddles' places found once a pass, a top pair of radices 4 over
// 4 pays in single precision (768 and 1536 points 2-6 % faster, 12288
// 9 %), in double once the transform outgrows the L1 (6400 points 2 %,
// 12288 and 25600 7-8 %; 768 and 1600 2-3 % slower, 3072 level).
inline constexpr int64_t quarter_pair_double_bytes = 64 * 1024;

template <class Real>
bool pair_within_cache(const pf_factor* records) {
  const int64_t bytes = int64_t{records[0].factor} * records[0].rest * 2 * int64_t{sizeof(Real)};
  const bool quarters = records[0].factor == 4 && records[1].factor == 4 &&
                        (sizeof(Real) == 4 || bytes > quarter_pair_double_bytes);
  return (records[0].factor == 2 || quarters) && records[1].rest % wide_stage::lanes<Real> == 0;
}

// The pair kernel of a plan's two top levels, when both are fixed-radix
// stages (a plan of at least two levels above the leaf).
template <class Real, bool Forward>
stage_pair_fn<Real>* top_pair(const pf_factor* records, int32_t last) {
  if (last < 1) return nullptr;
  return stage_pair_kernel<Real, Forward>(records[0].factor, records[1].factor);
}

// The twiddled stages the leaf kernel left: level by level over the whole
// buffer (level_at_once_bytes), or in the staging's depth-first order:
// each group from its highest level not yet run up to its group level,
// each depth-first level once its sub-problems are done. Then the
// outermost stage; with a `pair` kernel (top_pair), level 1's stage and
// the outermost one in one pass over the whole buffer to dst. Beyond the
// L2 the outermost stage reads every line from the L3 or memory, and
// level 1's sub-problems, which it read from the L2 just before, only
// half fit there (10^5 points in double a tenth faster). Within the L2
// it pays only as pair_within_cache says.
// `first` is the highest level to run: L after the leaf alone, L - 1
// after the leaf fused with level L's stage. A level's sub-problems are
// its stride's count, side by side in the buffer; one call or one per
// sub-problem runs the same operations on each.
template <class Real, bool Forward_>
class stages_above_leaf {
 public:
  stages_above_leaf(const dft_spec<Real>& spec, const stage_kernels<Real>& set,
                    const complex_ends<Real>& ends, void* scratch, int32_t first,
                    stage_pair_fn<Real>* pair, Real* dst)
      : plan_{spec.factors, spec.last_factor_index, spec.index_table, scratch},
        set_(set),
        ends_(ends),
        first_(first),
        at_once_(int64_t{spec.factors[0].factor} * spec.factors[0].rest * 2 *
                     int64_t{sizeof(Real)} <=
                 level_at_once_bytes),
        pair_(first >= 1 && (!at_once_ || pair_within_cache<Real>(spec.factors)) ? pair : nullptr),
        dst_(dst),
        low_(pair_ != nullptr ? 2 : 1) {}

  void run(Real* s) const {
    const pf_factor& top = plan_.records[0];
    if (at_once_) {
      for (int32_t i = first_; i >= low_; --i) {
        // Two levels below the outermost in one pass where a kernel
        // takes them (level_pair_kernel).
        stage_pair_fn<Real>* two = i - 1 >= low_ && i - 1 >= 1
                                       ? level_pair_kernel<Real, Forward_>(
                                             plan_.records[i - 1].factor, plan_.records[i].factor,
                                             plan_.records[i - 1].stride)
                                       : nullptr;
        if (two != nullptr) {
          two(s, s, plan_.records[i], plan_.records[i - 1], plan_.records[i - 1].stride);
          --i;
          continue;
        }
        run_stage(plan_, set_, i, s, plan_.records[i].stride);
      }
    } else {
      for (int32_t i = 0; i < top.factor; ++i) step(s + 2 * int64_t{i} * top.rest, 1);
    }
    if (pair_ != nullptr)
      pair_(s, dst_, plan_.records[1], top, 1);
    else
      ends_.outermost(plan_, s);
  }

 private:
  // The levels from first_ down to d, and not below low_.
  void step(Real* dst, int32_t d) const {
    if (d == plan_.last || plan_.records[d + 1].blocks > 1) {
      for (int32_t i = first_; i >= d && i >= low_; --i)
        run_stage(plan_, set_, i, dst, plan_.records[i].blocks);
      return;
    }
    const pf_factor& level = plan_.records[d];
    for (int32_t i = 0; i < level.factor; ++i) step(dst + 2 * int64_t{i} * level.rest, d + 1);
    if (d >= low_) run_stage(plan_, set_, d, dst, 1);
  }

  plan_view plan_;
  const stage_kernels<Real>& set_;
  const complex_ends<Real>& ends_;
  int32_t first_;
  bool at_once_;
  stage_pair_fn<Real>* pair_;
  Real* dst_;
  int32_t low_;
};

template <class Real>
using group_leaf_fn = void(const Real* src, Real* dst, const pf_factor* records, int32_t last,
                           const int32_t* idx);

// Indexed by the lane cover (0 whole vectors of groups, 1 halves), then
// by the leaf radix.
template <class Real>
struct group_leaf_kernels {
  group_leaf_fn<Real>* leaf[2][stage_kernels<Real>::radix_slots];
};

// The leaves a depth-first plan of these builds can end in: the rule's
// leaf is a prime (up to 13 a vector leaf), and of the preset plans above
// the group limit only 2916's leaf of 9 has a group count these kernels
// take (6, half vectors in double). Other leaves keep the staging's path.
constexpr bool group_lane_radix(int32_t m) {
  return m == 3 || m == 5 || m == 7 || m == 9 || m == 11 || m == 13;
}

template <class Real, int32_t M, bool Forward, bool Halves>
constexpr group_leaf_fn<Real>* group_leaf_kernel() {
  if constexpr (group_lane_radix(M))
    return group_lane_leaf<Real, M, Forward, Halves>;
  else
    return nullptr;
}

template <class Real, bool Forward, int32_t... M>
constexpr group_leaf_kernels<Real> make_group_leaves(std::integer_sequence<int32_t, M...>) {
  group_leaf_kernels<Real> set{};
  ((set.leaf[0][M] = group_leaf_kernel<Real, M, Forward, false>()), ...);
  ((set.leaf[1][M] = group_leaf_kernel<Real, M, Forward, true>()), ...);
  return set;
}

// Leaf and stage pairs fused: (leaf radix, radix of the level above).
template <class Real, bool Forward>
constexpr group_leaf_fn<Real>* fused_leaf_kernel(int32_t m, int32_t c, bool halves) {
  if (m == 5 && c == 5)
    return halves ? group_lane_leaf_stage<Real, 5, 5, Forward, true>
                  : group_lane_leaf_stage<Real, 5, 5, Forward, false>;
  if (m == 5 && c == 4)
    return halves ? group_lane_leaf_stage<Real, 5, 4, Forward, true>
                  : group_lane_leaf_stage<Real, 5, 4, Forward, false>;
  if (m == 3 && c == 4)
    return halves ? group_lane_leaf_stage<Real, 3, 4, Forward, true>
                  : group_lane_leaf_stage<Real, 3, 4, Forward, false>;
  if (m == 3 && c == 3)
    return halves ? group_lane_leaf_stage<Real, 3, 3, Forward, true>
                  : group_lane_leaf_stage<Real, 3, 3, Forward, false>;
  if (m == 5 && c == 3)
    return halves ? group_lane_leaf_stage<Real, 5, 3, Forward, true>
                  : group_lane_leaf_stage<Real, 5, 3, Forward, false>;
  return nullptr;
}

// A depth-first plan whose group count fills whole or half vectors, with
// a vector leaf: its leaf (and where a fused form exists, the stage above
// it) for all groups at once, then the stages left. False for any other
// plan.
template <class Real, bool Forward, class Radices>
bool run_by_group_lanes(const dft_spec<Real>& spec, const complex_kernels<Real>& set,
                        const Real* src, Real* dst, uint8_t* work) {
  static constexpr group_leaf_kernels<Real> leaves = make_group_leaves<Real, Forward>(Radices{});
  constexpr int32_t L = wide_stage::lanes<Real>;
  const pf_factor* records = spec.factors;
  const int32_t last = spec.last_factor_index;
  if (last == 0 || records[1].blocks > 1) return false;
  const int32_t p = records[last + 1].factor;
  const int32_t groups = depth_first_groups(records, last).groups;
  if (p >= stage_kernels<Real>::radix_slots || groups % (L / 2) != 0) return false;
  const bool halves = groups % L != 0;
  group_leaf_fn<Real>* fused = fused_leaf_kernel<Real, Forward>(p, records[last].factor, halves);
  group_leaf_fn<Real>* leaf = fused != nullptr ? fused : leaves.leaf[halves][p];
  if (leaf == nullptr) return false;
  const complex_buffers<Real> buffers(spec, src, dst, work);
  leaf(src, buffers.stages, records, last, spec.index_table);
  const complex_ends<Real> ends(set, src, dst);
  stages_above_leaf<Real, Forward>(spec, set.stages, ends, buffers.scratch,
                                   fused != nullptr ? last - 1 : last,
                                   top_pair<Real, Forward>(records, last), dst)
      .run(buffers.stages);
  return true;
}

}  // namespace wide
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
