// The batch-of-large backends (bkd1m_z2z_1d, bkd1m_c2c_1d): three or more
// one-dimensional transforms each at least a thread's share of the
// last-level cache run one after another through one inner descriptor of
// the same length, which walks the same list as a single transform would.
// Splitting such a batch across threads would only make the transforms
// fight over the cache; any parallelism is inside the inner descriptor.
#ifndef NXR_DFT_BACKENDS_BATCH_OF_LARGE_H
#define NXR_DFT_BACKENDS_BATCH_OF_LARGE_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/interface/build_interface.h"

namespace NXR_BUILD_NS::backend {

template <class Real>
struct batch_of_large {
  static constexpr int32_t precision = sizeof(Real) == 8 ? DFTI_VAL_DOUBLE : DFTI_VAL_SINGLE;
  // Bytes of one complex element.
  static constexpr int64_t element = 2 * int64_t(sizeof(Real));

  static void release(dfti_descriptor* inner) { inner->destroy(inner); }

  // The smallest length taken: one transform's data (input, plus output
  // out of place) reach a thread's share of the last-level cache.
  static int64_t threshold(const dfti_descriptor* d) {
    const int64_t cache = int64_t(cache_size(d));
    const int64_t threads = d->thread_count > 1 ? d->thread_count : 1;
    const int64_t cores = cores_per_socket(d) > 0 ? cores_per_socket(d) : 1;
    const int64_t packages = cores * (sockets(d) > 0 ? sockets(d) : 1);
    const int64_t sharing = threads < cores ? threads : cores;
    const int64_t rounds = (threads + packages - 1) / packages;
#if NXR_BUILD_CODE == 6
    const int64_t share = cache / 2 / rounds;
    (void)sharing;
#else
    const int64_t share = cache / sharing / rounds;
#endif
    const int64_t count = int64_t(int32_t(share)) / element;
    return d->placement == DFTI_VAL_INPLACE ? count : count / 2;
  }

  static bool accepts(const dfti_descriptor* d) {
    if (d->forward_domain != DFTI_VAL_COMPLEX || d->precision != precision) return false;
    if (d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX || d->ordering != DFTI_VAL_ORDERED)
      return false;
    if (d->number_of_transforms <= 2 || !unit_scales(d)) return false;
    if (d->committed_lengths.count != 1 || d->committed_batch.count != 1) return false;
    const iotensor_item& dimension = d->committed_lengths.items[0];
    if (dimension.is != 1 || dimension.os != 1) return false;
    return dimension.n >= threshold(d) && dimension.n > 1;
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    d->backend_block = nullptr;
    dfti_descriptor* inner = nullptr;
    const long n = long(d->committed_lengths.items[0].n);
    int status = precision == DFTI_VAL_DOUBLE ? NXR_DFT(dfti_create_dc1d)(&inner, n)
                                              : NXR_DFT(dfti_create_sc1d)(&inner, n);
    if (status == 0) {
      inner->placement = d->placement;
      inner->threading = d->threading;
      status = inner->methods->setThreadLimit(inner, d->thread_limit);
    }
    if (status == 0) status = inner->methods->commit(inner);
    if (status != 0) {
      if (inner != nullptr) inner->destroy(inner);
      return status;
    }
    d->backend_block = inner;
    install(d, compute<true>, compute<false>);
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return backend::detach(record, d, release);
  }

  // The descriptor's offsets apply to every transform of the batch.
  template <bool forward>
  static int compute(dfti_descriptor* d, void* in, void* out, void* p3, void* p4) {
    auto* inner = static_cast<dfti_descriptor*>(d->backend_block);
    if (inner == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    const compute_fn transform = forward ? inner->compute_forward : inner->compute_backward;
    const bool in_place = inner->placement == DFTI_VAL_INPLACE;
    for (int64_t i = 0; i < d->number_of_transforms; ++i) {
      auto* source = at_offset<uint8_t>(in, (d->input_offset + i * d->input_distance) * element);
      auto* target =
          in_place ? out : at_offset<uint8_t>(out, (d->output_offset + i * d->output_distance) * element);
      const int status = transform(inner, source, target, p3, p4);
      if (status != 0) return status;
    }
    return 0;
  }
};

}  // namespace NXR_BUILD_NS::backend

#endif
