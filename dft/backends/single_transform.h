// The single-transform backends (bkd1_z, bkd1_c): one contiguous complex
// transform of at most 4096 points, bound to one primitive DFT spec that
// also applies the scale. Compute is one primitive call with a work buffer
// on the stack, so the commit takes only specs whose work fits there.
#ifndef NXR_DFT_BACKENDS_SINGLE_TRANSFORM_H
#define NXR_DFT_BACKENDS_SINGLE_TRANSFORM_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/primitives/bound_transform.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/normalisation_flag.h"
#include "dft/primitives/primitives.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend {

// A declined single transform: the walk goes on as after 100.
inline constexpr int single_transform_declines = 101;
inline constexpr int64_t single_transform_max_length = 4096;
// The stack work buffer of every compute call; the many-core build's
// kernels want more room.
#if NXR_BUILD_CODE == 6
inline constexpr int32_t single_transform_work_bytes = 65536;
#else
inline constexpr int32_t single_transform_work_bytes = 2048;
#endif

struct bkd1_plan {
  void* spec;
  int32_t n;
  int32_t flag;
  // The transform object's routes bound at commit: compute reaches the
  // chosen route in one call, without the lookup and kind test of its handle.
  bound_transform::complex_fn forward;
  bound_transform::complex_fn inverse;
  const void* record;
};

// The primitive family of one precision.
template <class Real>
struct single_primitives;

template <>
struct single_primitives<double> {
  static constexpr int32_t precision = DFTI_VAL_DOUBLE;
  static int init(void** spec, int32_t n, int flag) {
    return NXR_DFT(kvqsDFTInitAlloc_C_64fc)(spec, n, flag, 0);
  }
  static int work(const void* spec, int32_t* bytes) {
    return NXR_DFT(kvqsDFTGetBufSize_C_64fc)(spec, bytes);
  }
  static int release(void* spec) { return NXR_DFT(kvqsDFTFree_C_64fc)(spec); }
};

template <>
struct single_primitives<float> {
  static constexpr int32_t precision = DFTI_VAL_SINGLE;
  static int init(void** spec, int32_t n, int flag) {
    return NXR_DFT(kvqsDFTInitAlloc_C_32fc)(spec, n, flag, 0);
  }
  static int work(const void* spec, int32_t* bytes) {
    return NXR_DFT(kvqsDFTGetBufSize_C_32fc)(spec, bytes);
  }
  static int release(void* spec) { return NXR_DFT(kvqsDFTFree_C_32fc)(spec); }
};

template <class Real>
struct single_transform_backend {
  using prim = single_primitives<Real>;

  static void release(bkd1_plan* plan) {
    if (plan->spec != nullptr) prim::release(plan->spec);
    nxr_serv_free(plan);
  }

  // The primitive reads the normalisation flag of its spec, so the scale
  // pair has to be one the flag expresses for the committed length.
  static bool scale_flag(const dfti_descriptor* d, int* flag) {
    if (d->lengths.count < 1 || d->lengths.items[0].n != d->length) return false;
    return NXR_DFT(kvq_can_scale)(d, flag) != 0;
  }

  static bool accepts(const dfti_descriptor* d) {
    if (d->precision != prim::precision || d->forward_domain != DFTI_VAL_COMPLEX) return false;
    if (d->committed_lengths.count != 1 || !single_transform(d)) return false;
    const iotensor_item& dimension = d->committed_lengths.items[0];
    if (dimension.n < 1 || dimension.n > single_transform_max_length) return false;
    if (dimension.is != 1 || inner_of_four_step(d)) return false;
    if (d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX || d->input_offset != 0) return false;
    // The spec computes in natural order only.
    if (d->ordering != DFTI_VAL_ORDERED) return false;
    if (d->placement != DFTI_VAL_INPLACE && (dimension.os != 1 || d->output_offset != 0))
      return false;
    return scale_flag(d, nullptr);
  }

  template <bool forward, bool in_place>
  static int compute(dfti_descriptor* d, void* p1, void* p2, void*, void*) {
    alignas(64) uint8_t work[single_transform_work_bytes];
    const auto* plan = static_cast<const bkd1_plan*>(d->backend_block);
    if (plan == nullptr || plan->spec == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    const int status =
        (forward ? plan->forward : plan->inverse)(plan->record, p1, in_place ? p1 : p2, work);
    return status == 0 ? 0 : NXR_DFT(transfer_kvq_nxr_error)(status);
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return single_transform_declines;
    int flag = 0;
    scale_flag(d, &flag);
    const int32_t n = int32_t(d->committed_lengths.items[0].n);
    // The spec is made before the take-over, so that a spec whose work does
    // not fit the stack buffer declines with the descriptor untouched.
    void* spec = nullptr;
    int status = prim::init(&spec, n, flag);
    int32_t work_bytes = 0;
    if (status == 0) status = prim::work(spec, &work_bytes);
    if (status != 0) {
      if (spec != nullptr) prim::release(spec);
      return NXR_DFT(transfer_kvq_nxr_error)(status);
    }
    if (work_bytes > single_transform_work_bytes) {
      prim::release(spec);
      return single_transform_declines;
    }
    auto* plan = static_cast<bkd1_plan*>(nxr_serv_malloc(sizeof(bkd1_plan), 16));
    if (plan == nullptr) {
      prim::release(spec);
      return DFTI_STATUS_OUT_OF_MEMORY;
    }
    const bound_transform::complex_binding forward =
        bound_transform::bind_complex<Real>(spec, true);
    const bound_transform::complex_binding inverse =
        bound_transform::bind_complex<Real>(spec, false);
    *plan = {spec, n, flag, forward.run, inverse.run, forward.record};
    take_over(d, record, earlier_plan::release);
    d->backend_block = plan;
    if (d->placement == DFTI_VAL_INPLACE)
      install(d, compute<true, true>, compute<false, true>);
    else
      install(d, compute<true, false>, compute<false, false>);
    return 0;
  }

  static int myfree(const bkd_record* record, dfti_descriptor* d) {
    return backend::detach(record, d, release);
  }
};

}  // namespace NXR_BUILD_NS::backend

#endif
