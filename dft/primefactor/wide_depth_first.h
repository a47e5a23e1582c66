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
// its bits; the staging then runs the twiddled stages as before.
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_DEPTH_FIRST_H
#define NXR_DFT_PRIMEFACTOR_WIDE_DEPTH_FIRST_H

#include <cstdint>
#include <utility>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_staging.h"
#include "dft/primefactor/wide_leaf.h"
#include "dft/primefactor/wide_stage.h"
#include "dft/primefactor/wide_tables.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide {

// What the group-lane leaf needs of a depth-first plan: the group level,
// its group count, and the leaf's shape inside one group.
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

// The leaf of every group, lanes across L neighbouring groups (S a
// multiple of L). Within a group: block b < blocks, butterfly t < count,
// element k at idx[b] + t stride + k count stride, row (b count + t) M.
template <class Real, int32_t M, bool Forward>
void group_lane_leaf(const Real* src, Real* dst, const pf_factor* records, int32_t last,
                     const int32_t* idx) {
  using V = typename wide_stage::vector_of<Real>::type;
  constexpr int32_t L = wide_stage::lanes<Real>;
  const group_leaf_shape shape = depth_first_groups(records, last);
  const pf_factor& leaf = records[last];
  const int64_t stride = leaf.stride, count = leaf.factor, step = stride * count;
  for (int64_t o = 0; o < shape.groups; o += L) {
    Real* rows[L];
    for (int32_t l = 0; l < L; ++l)
      rows[l] = dst + 2 * group_position(records, shape.level, o + l);
    for (int64_t b = 0; b < leaf.blocks; ++b) {
      const Real* block = src + 2 * (o + idx[b]);
      for (int64_t t = 0; t < count; ++t) {
        const Real* first = block + 2 * t * stride;
        const int64_t row = (b * count + t) * M;
        wide_stage::leaf_group<Real, M, Forward, M>(
            [&](int32_t k) { return simd::load<V>(first + 2 * k * step); }, L,
            [&](int32_t l) { return rows[l] + 2 * row; });
      }
    }
  }
}

template <class Real>
using group_leaf_fn = void(const Real* src, Real* dst, const pf_factor* records, int32_t last,
                           const int32_t* idx);

template <class Real>
struct group_leaf_kernels {
  group_leaf_fn<Real>* leaf[stage_kernels<Real>::radix_slots];
};

template <class Real, int32_t M, bool Forward>
constexpr group_leaf_fn<Real>* group_leaf_kernel() {
  if constexpr (vector_leaf(M))
    return group_lane_leaf<Real, M, Forward>;
  else
    return nullptr;
}

template <class Real, bool Forward, int32_t... M>
constexpr group_leaf_kernels<Real> make_group_leaves(std::integer_sequence<int32_t, M...>) {
  group_leaf_kernels<Real> set{};
  ((set.leaf[M] = group_leaf_kernel<Real, M, Forward>()), ...);
  return set;
}

// The group-lane leaf for this plan, or null: depth-first, a vector leaf,
// whole vectors of groups.
template <class Real, bool Forward, class Radices>
group_leaf_fn<Real>* group_leaf_for(const pf_factor* records, int32_t last) {
  static constexpr group_leaf_kernels<Real> set = make_group_leaves<Real, Forward>(Radices{});
  if (last == 0 || records[1].blocks > 1) return nullptr;
  const int32_t p = records[last + 1].factor;
  if (p >= stage_kernels<Real>::radix_slots) return nullptr;
  if (depth_first_groups(records, last).groups % wide_stage::lanes<Real> != 0) return nullptr;
  return set.leaf[p];
}

}  // namespace wide
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
