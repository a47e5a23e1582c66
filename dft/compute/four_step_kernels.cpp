// The four-step node kernels: one transform of length N = n1 x n2 from the
// node's record, forward or backward. With workspace allowed the columns go
// through a work matrix (the record's shared one when no other call holds
// it, else a private one) and the result is scattered into place group by
// group while still in cache. With workspace avoided the output array (out
// of place) or the data itself after an in-place transposition serves as
// the intermediate matrix, and only small group buffers are taken.
#include <algorithm>
#include <cstdint>

#include "dft/compute/four_step_passes.h"
#include "service/memory.h"
#include "service/service.h"

namespace NXR_BUILD_NS::four_step {
namespace {

constexpr int32_t buffer_alignment = 64;

// Scratch of an inner descriptor's kernels, from the calling thread's pool.
class inner_scratch {
 public:
  explicit inner_scratch(const dfti_descriptor* inner) {
    const int64_t bytes = std::max(inner->work_size, inner->scratch_size);
    needed_ = bytes > 0;
    if (needed_) block_ = nxr_serv_allocate(uint64_t(bytes), buffer_alignment);
  }
  ~inner_scratch() {
    if (block_) nxr_serv_deallocate(block_);
  }
  inner_scratch(const inner_scratch&) = delete;
  inner_scratch& operator=(const inner_scratch&) = delete;
  bool missing() const { return needed_ && !block_; }
  void* get() const { return block_; }

 private:
  bool needed_ = false;
  void* block_ = nullptr;
};

// The work matrix of one call: the record's shared matrix when it exists
// and no other call holds it, else a private one. The first look at busy
// is taken without the lock, so a call may now and then allocate although
// the shared matrix has just come free; it never waits.
class work_matrix {
 public:
  work_matrix(data_1d_via_2d* record, uint64_t bytes) : record_(record) {
    if (record->buffer && __atomic_load_n(&record->busy, __ATOMIC_RELAXED) == 0) {
      nxr_serv_lock(&record->lock);
      if (__atomic_load_n(&record->busy, __ATOMIC_RELAXED) == 0) {
        __atomic_store_n(&record->busy, 1, __ATOMIC_RELAXED);
        shared_ = true;
      }
      nxr_serv_unlock(&record->lock);
    }
    block_ = shared_ ? record->buffer : nxr_serv_allocate(bytes, buffer_alignment);
  }
  ~work_matrix() {
    if (shared_) {
      nxr_serv_lock(&record_->lock);
      __atomic_store_n(&record_->busy, 0, __ATOMIC_RELAXED);
      nxr_serv_unlock(&record_->lock);
    } else if (block_) {
      nxr_serv_deallocate(block_);
    }
  }
  work_matrix(const work_matrix&) = delete;
  work_matrix& operator=(const work_matrix&) = delete;
  void* get() const { return block_; }

 private:
  data_1d_via_2d* record_;
  bool shared_ = false;
  void* block_ = nullptr;
};

template <class Real>
using element_of = typename family<Real>::element;

// Workspace allowed: first pass into W, then row k1 of W is transformed,
// scaled, and every G rows are scattered to their output positions
// k1 + n1 k2 (in place, the output is the input).
template <class Real>
int through_work_matrix(data_1d_via_2d* record, pass_plan<Real> plan, element_of<Real>* input, element_of<Real>* output,
                        node_kernel_fn second_kernel, Real scale) {
  using F = family<Real>;
  const int64_t n1 = record->n1, n2 = record->n2, ld2 = record->ld2;
  work_matrix matrix(record, uint64_t(n1 * ld2) * sizeof(element_of<Real>));
  auto* w = static_cast<element_of<Real>*>(matrix.get());
  if (!w) return DFTI_STATUS_OUT_OF_MEMORY;
  {
    inner_scratch scratch(record->inner1);
    if (scratch.missing()) return DFTI_STATUS_OUT_OF_MEMORY;
    plan.scratch = scratch.get();
    if (const int status = first_pass<Real>(shape::work_matrix, plan, input, w, n2, 0)) return status;
  }
  inner_scratch scratch(record->inner2);
  if (scratch.missing()) return DFTI_STATUS_OUT_OF_MEMORY;
  const bool scaled = !(scale == Real(1));
  const int64_t unit = 1;
  for (int64_t k1 = 0; k1 < n1; ++k1) {
    element_of<Real>* row = w + k1 * ld2;
    if (const int status = second_kernel(row, row, record->inner2, scratch.get())) return status;
    if (scaled) F::scale_vector(&n2, &scale, row, &unit);
    if ((k1 + 1) % F::group == 0) {
      const int64_t first = k1 + 1 - F::group;
      F::scatter(n2, F::group, w + first * ld2, ld2, output + first, n1, 1);
    }
  }
  if (const int64_t rest = n1 % F::group; rest != 0)
    F::scatter(n2, rest, w + (n1 - rest) * ld2, ld2, output + (n1 - rest), n1, 1);
  return 0;
}

// Workspace avoided: the n2 x n1 intermediate matrix is the output (or the
// data, transposed in place first), and the second pass transforms its
// columns, which are exactly the output positions k1 + n1 k2.
template <class Real>
int without_work_matrix(const data_1d_via_2d* record, pass_plan<Real> plan,
                        element_of<Real>* input, element_of<Real>* output, bool in_place,
                        node_kernel_fn second_kernel, Real scale) {
  using F = family<Real>;
  const int64_t n1 = record->n1, n2 = record->n2;
  element_of<Real>* matrix = in_place ? input : output;
  if (in_place)
    F::transpose_in_place('C', 'T', uint64_t(n2), uint64_t(n1), {1, 0},
                          reinterpret_cast<typename F::matrix_element*>(input), uint64_t(n2),
                          uint64_t(n1));
  {
    inner_scratch scratch(record->inner1);
    if (scratch.missing()) return DFTI_STATUS_OUT_OF_MEMORY;
    plan.scratch = scratch.get();
    const shape how = in_place ? shape::transposed_in_place : shape::into_output;
    if (const int status = first_pass<Real>(how, plan, input, output, n2, 0)) return status;
  }
  inner_scratch scratch(record->inner2);
  if (scratch.missing()) return DFTI_STATUS_OUT_OF_MEMORY;
  return column_pass<Real>(matrix, n1, n2, record->ld2, second_kernel, n1, scale, record->inner2,
                           scratch.get());
}

template <class Real, bool Forward>
int transform(void* input, void* output, dfti_descriptor* node) {
  using F = family<Real>;
  auto* record = static_cast<data_1d_via_2d*>(node->four_step);
  if (!record) return DFTI_STATUS_INTERNAL_ERROR;
  const pass_plan<Real> plan{record->n1,
                             record->n2,
                             record->ld1,
                             record->ld2,
                             F::kernel(record->inner1, Forward),
                             record->inner1,
                             nullptr,
                             static_cast<const element_of<Real>*>(record->twiddles),
                             Forward ? 1 : -1};
  const node_kernel_fn second_kernel = F::kernel(record->inner2, Forward);
  const Real scale = F::node_scale(node, Forward);
  auto* in = static_cast<element_of<Real>*>(input);
  // A caller may hand the same array twice whatever the placement (a batch
  // driver transforming work rows); the shape that writes the output while
  // still reading the input must not see it.
  const bool in_place = node->placement == DFTI_VAL_INPLACE || input == output;
  auto* out = in_place ? in : static_cast<element_of<Real>*>(output);
  if (record->mode == 0)
    return through_work_matrix<Real>(record, plan, in, out, second_kernel, scale);
  return without_work_matrix<Real>(record, plan, in, out, in_place, second_kernel, scale);
}

}  // namespace
}  // namespace NXR_BUILD_NS::four_step

using NXR_BUILD_NS::four_step::transform;

extern "C" {

int NXR_DFT(xz_1d_via_2d_f)(void* input, void* output, dfti_descriptor* node, void*) {
  return transform<double, true>(input, output, node);
}

int NXR_DFT(xz_1d_via_2d_b)(void* input, void* output, dfti_descriptor* node, void*) {
  return transform<double, false>(input, output, node);
}

int NXR_DFT(xc_1d_via_2d_f)(void* input, void* output, dfti_descriptor* node, void*) {
  return transform<float, true>(input, output, node);
}

int NXR_DFT(xc_1d_via_2d_b)(void* input, void* output, dfti_descriptor* node, void*) {
  return transform<float, false>(input, output, node);
}

}  // extern "C"
