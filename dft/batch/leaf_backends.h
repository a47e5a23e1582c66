// The addressing back ends of the batch engine's generated leaves
// (tools/codegen/families/batchleaf.py). A size has one body per
// direction, an inline template over an access policy; each back end runs
// that body over a run of transforms with its own addressing, so the
// adjacent and contiguous codelets, the base cases in and out of place,
// and the codelet and base case of one size all compute the same values
// bit for bit. A body loads every point of a transform before its first
// store, which is what makes the in-place call safe.
#ifndef NXR_DFT_BATCH_LEAF_BACKENDS_H
#define NXR_DFT_BATCH_LEAF_BACKENDS_H

#include <cstdint>

#include "common/simd.h"
#include "dft/batch/nodes.h"
#include "dft/batch/step_point.h"

namespace NXR_BUILD_NS::batch::leaves {

using Complex = nxrgComplex64;

// Bodies of up to 32 points reach strided points through chained group
// pointers (step_point).
constexpr bool chained(int64_t n) { return n <= 32; }

// Every access policy below names a point two ways: by a compile-time
// index (load<j>(), store<k>(v)), which the bodies of up to 32 points use,
// and by an index argument, which the longer bodies use; the latter is
// forced inline, since the size-compiled 64-point forms would otherwise
// call it once per point.

// Points `step` elements apart; unaligned 16-byte accesses.
template <bool Chained>
class Strided {
 public:
  using vector = simd::f64x2;
  Strided(const Complex* src, int64_t src_step, Complex* dst, int64_t dst_step)
      : src_(src), dst_(dst), src_step_(src_step), dst_step_(dst_step) {}
  template <int64_t j>
  vector load() const {
    return simd::load<vector>(&step_point<Chained, j>(src_, src_step_)->re);
  }
  template <int64_t k>
  void store(vector v) const {
    simd::store(&step_point<Chained, k>(dst_, dst_step_)->re, v);
  }
  [[gnu::always_inline]] vector load(int64_t j) const {
    return simd::load<vector>(&src_[j * src_step_].re);
  }
  [[gnu::always_inline]] void store(int64_t k, vector v) const {
    simd::store(&dst_[k * dst_step_].re, v);
  }

 private:
  const Complex* src_;
  Complex* dst_;
  int64_t src_step_, dst_step_;
};

// Contiguous points: the offsets are constants of the body.
class Contiguous {
 public:
  using vector = simd::f64x2;
  Contiguous(const Complex* src, Complex* dst) : src_(src), dst_(dst) {}
  template <int64_t j>
  vector load() const {
    return simd::load<vector>(&src_[j].re);
  }
  template <int64_t k>
  void store(vector v) const {
    simd::store(&dst_[k].re, v);
  }
  [[gnu::always_inline]] vector load(int64_t j) const { return simd::load<vector>(&src_[j].re); }
  [[gnu::always_inline]] void store(int64_t k, vector v) const { simd::store(&dst_[k].re, v); }

 private:
  const Complex* src_;
  Complex* dst_;
};

// Points `step` elements apart in the source, contiguous in the
// destination: the destination's offsets are constants of the body, so
// only the loads take computed addresses.
template <bool Chained>
class Gathering {
 public:
  using vector = simd::f64x2;
  Gathering(const Complex* src, int64_t src_step, Complex* dst)
      : src_(src), dst_(dst), src_step_(src_step) {}
  template <int64_t j>
  vector load() const {
    return simd::load<vector>(&step_point<Chained, j>(src_, src_step_)->re);
  }
  template <int64_t k>
  void store(vector v) const {
    simd::store(&dst_[k].re, v);
  }
  [[gnu::always_inline]] vector load(int64_t j) const {
    return simd::load<vector>(&src_[j * src_step_].re);
  }
  [[gnu::always_inline]] void store(int64_t k, vector v) const { simd::store(&dst_[k].re, v); }

 private:
  const Complex* src_;
  Complex* dst_;
  int64_t src_step_;
};

// A run of transforms with points `step` and transforms `dist` elements
// apart on either side: the adjacent codelet (dist 1) and the base cases
// in and out of place share one instance of a body.
using StridedRun = void (*)(const Complex* src, int64_t src_step, int64_t src_dist, Complex* dst,
                            int64_t dst_step, int64_t dst_dist, int64_t count);

// The sub-problems of a split whose output is contiguous (every split of
// contiguous transforms) write their transforms with unit stride: those
// runs take an instance of the body over the gathering access.
using GatheringRun = void (*)(const Complex* src, int64_t src_step, int64_t src_dist,
                              Complex* dst, int64_t dst_dist, int64_t count);

template <int64_t N, class Body>
[[gnu::always_inline]] inline void run_gathering(const Complex* src, int64_t src_step,
                                                 int64_t src_dist, Complex* dst, int64_t dst_dist,
                                                 int64_t count, Body body) {
  for (int64_t t = 0; t < count; ++t)
    body(Gathering<chained(N)>(src + t * src_dist, src_step, dst + t * dst_dist));
}

template <int64_t N, class Body>
[[gnu::always_inline]] inline void run_strided(const Complex* src, int64_t src_step,
                                               int64_t src_dist, Complex* dst, int64_t dst_step,
                                               int64_t dst_dist, int64_t count, Body body) {
  for (int64_t t = 0; t < count; ++t)
    body(Strided<chained(N)>(src + t * src_dist, src_step, dst + t * dst_dist, dst_step));
}

// Codelet over contiguous points: transforms the node's steps apart.
template <class Body>
[[gnu::always_inline]] inline Status run_contiguous(const void* object, Complex* dst,
                                                    const Complex* src, int64_t src_offset,
                                                    int64_t count, int64_t dst_offset, Body body) {
  const auto* node = static_cast<const BaseNode*>(object);
  const int64_t in_step = node->in_step, out_step = node->out_step;
  for (int64_t t = 0; t < count; ++t)
    body(Contiguous(src + src_offset + t * in_step, dst + dst_offset + t * out_step));
  return success;
}

// Codelet over adjacent transforms: transform t at offset + t, points the
// node's steps apart.
inline Status run_adjacent(const void* object, Complex* dst, const Complex* src,
                           int64_t src_offset, int64_t count, int64_t dst_offset, StridedRun run) {
  const auto* node = static_cast<const BaseNode*>(object);
  run(src + src_offset, node->in_step, 1, dst + dst_offset, node->out_step, 1, count);
  return success;
}

// Base case of a general node in place: stride and distance of the node.
inline Status run_in_place(const void* object, Complex* data, int64_t offset, int64_t count,
                           StridedRun run) {
  const auto* node = static_cast<const InPlaceNode*>(object);
  run(data + offset, node->stride, node->dist, data + offset, node->stride, node->dist, count);
  return success;
}

// Base case of a general node out of place.
inline Status run_out_of_place(const void* object, Complex* dst, const Complex* src,
                               int64_t src_offset, int64_t count, int64_t dst_offset,
                               StridedRun run, GatheringRun gather) {
  const auto* node = static_cast<const OutOfPlaceNode*>(object);
  if (node->out_stride == 1)
    gather(src + src_offset, node->in_stride, node->in_dist, dst + dst_offset, node->out_dist,
           count);
  else
    run(src + src_offset, node->in_stride, node->in_dist, dst + dst_offset, node->out_stride,
        node->out_dist, count);
  return success;
}

}  // namespace NXR_BUILD_NS::batch::leaves

#endif
