// The descriptor record of one build: its constructor with the defaults,
// its uncommit and destroy operations, and the build's threading-hook
// table. The same record is the caller's descriptor, every node of the
// fallback's chain and every inner descriptor a backend makes.
#include <atomic>
#include <cstring>

#include "dft/interface/build_interface.h"
#include "service/machine.h"
#include "service/memory.h"

// Release operations of the signal-primitive layer, one per transform spec kind. Only
// commits that go through that layer put specs on a node, so a build
// without the layer never meets a spec to release.
extern "C" {
__attribute__((weak)) int NXR_DFT(kvqsDFTFree_C_64fc)(void* spec);
__attribute__((weak)) int NXR_DFT(kvqsDFTFree_C_32fc)(void* spec);
__attribute__((weak)) int NXR_DFT(kvqsDFTFree_C_64f)(void* spec);
__attribute__((weak)) int NXR_DFT(kvqsDFTFree_C_32f)(void* spec);
__attribute__((weak)) int NXR_DFT(kvqsDFTOutOrdFree_C_64fc)(void* spec);
__attribute__((weak)) int NXR_DFT(kvqsDFTOutOrdFree_C_32fc)(void* spec);
__attribute__((weak)) int NXR_DFT(kvqsDFTFree_R_64f)(void* spec);
__attribute__((weak)) int NXR_DFT(kvqsDFTFree_R_32f)(void* spec);
}

namespace NXR_BUILD_NS::dfti {

nxrapi_entries static_nxrapi_entries = {};

namespace {

constexpr int32_t record_alignment = 16;
constexpr int max_rank = 7;

uint64_t getCacheSize0() { return nxr_serv_get_cache_size(0); }

void release_spec(void*& spec, int (*release)(void*)) {
  if (!spec) return;
  if (release) release(spec);
  spec = nullptr;
}

// Unset strides become packed ones: 1, the first length, the product of the
// first two, and so on, on each side independently.
void pack_unset_strides(Iotensor& lengths) {
  int64_t input = 1;
  int64_t output = 1;
  for (int i = 0; i < lengths.count; ++i) {
    iotensor_item& item = lengths.items[i];
    if (item.is == dfti_stride_unset) item.is = input;
    if (item.os == dfti_stride_unset) item.os = output;
    // Lengths no array could hold wrap here rather than overflow (undefined
    // for signed numbers); commit refuses them.
    __builtin_mul_overflow(item.is, item.n, &input);
    __builtin_mul_overflow(item.os, item.n, &output);
  }
}

void set_defaults(dfti_descriptor* d) {
  std::memcpy(d->name, "MAIN_DESC", sizeof d->name);  // nine characters and a NUL
  d->option_flags = 0;
  d->data_pointer_count = 0;
  d->thread_limit = 0;
  d->ordering = DFTI_VAL_ORDERED;
  d->complex_storage = DFTI_VAL_COMPLEX_COMPLEX;
  d->real_storage = DFTI_VAL_REAL_REAL;
  d->conjugate_even_storage = DFTI_VAL_COMPLEX_REAL;
  d->packed_format = DFTI_VAL_CCS_FORMAT;
  d->placement = DFTI_VAL_INPLACE;
  d->transpose = DFTI_VAL_NONE;
  d->workspace = DFTI_VAL_ALLOW;
  d->input_offset = 0;
  d->output_offset = 0;
  d->input_distance = 0;
  d->output_distance = 0;
  d->number_of_transforms = 1;
  d->commit_status = DFTI_VAL_UNCOMMITTED;
  d->magic = dfti_magic;
  d->user_threads = 1;
  d->forward_scale = 1.0;
  d->backward_scale = 1.0;
}

}  // namespace

void static_uncommit(dfti_descriptor* d) {
  if (d->next) {
    d->next->destroy(d->next);
    d->next = nullptr;
  }
  if (d->active_backend) {
    if (d->active_backend->detach) d->active_backend->detach(d->active_backend, d);
    d->active_backend = nullptr;
  }
  if (d->four_step && d->four_step_release) {
    d->four_step_release(d);
    d->four_step = nullptr;
    d->four_step_release = nullptr;
  }
  d->scratch_size = 0;
  d->work_size = 0;
  d->perm_rows = 0;
  d->bound_forward = nullptr;
  d->bound_backward = nullptr;
  d->bound_record = nullptr;
  d->bound_work_when_shared = false;
  d->pass_forward = nullptr;
  d->pass_backward = nullptr;
  release_spec(d->spec_z, NXR_DFT(kvqsDFTFree_C_64fc));
  release_spec(d->spec_c, NXR_DFT(kvqsDFTFree_C_32fc));
  release_spec(d->spec_z_split, NXR_DFT(kvqsDFTFree_C_64f));
  release_spec(d->spec_c_split, NXR_DFT(kvqsDFTFree_C_32f));
  release_spec(d->spec_z_outord, NXR_DFT(kvqsDFTOutOrdFree_C_64fc));
  release_spec(d->spec_c_outord, NXR_DFT(kvqsDFTOutOrdFree_C_32fc));
  release_spec(d->spec_d_real, NXR_DFT(kvqsDFTFree_R_64f));
  release_spec(d->spec_s_real, NXR_DFT(kvqsDFTFree_R_32f));
  d->commit_status = DFTI_VAL_UNCOMMITTED;
  d->compute_forward = nullptr;
  d->compute_backward = nullptr;
  d->path_flags &= ~dfti_path_direct;
}

void static_destroy(dfti_descriptor* d) {
  if (d->uncommit) d->uncommit(d);
  NXR_DFT(Iotensor_destroy)(&d->lengths);
  NXR_DFT(Iotensor_destroy)(&d->batch);
  NXR_DFT(Iotensor_destroy)(&d->committed_lengths);
  NXR_DFT(Iotensor_destroy)(&d->committed_batch);
  // A handle kept after the free must never pass for a descriptor again.
  d->magic = 0;
  nxr_serv_free(d);
}

}  // namespace NXR_BUILD_NS::dfti

extern "C" int NXR_DFT(dfti_create_node)(dfti_descriptor** out, int precision, int domain, int rank,
                                         const long* lengths) {
  using namespace NXR_BUILD_NS::dfti;
  if (rank < 1 || rank > max_rank) return DFTI_STATUS_INVALID_CONFIGURATION;
  for (int i = 0; i < rank; ++i)
    if (lengths[i] <= 0) return DFTI_STATUS_INVALID_CONFIGURATION;

  auto* d =
      static_cast<dfti_descriptor*>(nxr_serv_calloc(1, sizeof(dfti_descriptor), record_alignment));
  if (!d) return DFTI_STATUS_OUT_OF_MEMORY;
  d->forward_domain = domain;
  d->precision = precision;
  d->uncommit = static_uncommit;
  d->destroy = static_destroy;
  d->methods = &static_methods;
  d->threading = &static_nxrapi_entries;
  d->rank = rank;
  set_defaults(d);

  if (NXR_DFT(Iotensor_create)(&d->lengths, rank) != 0 ||
      NXR_DFT(Iotensor_create)(&d->batch, 1) != 0) {
    static_destroy(d);
    return DFTI_STATUS_OUT_OF_MEMORY;
  }
  for (int i = 0; i < rank; ++i)
    d->lengths.items[i] = {lengths[i], dfti_stride_unset, dfti_stride_unset};
  d->batch.items[0] = {1, 0, 0};
  pack_unset_strides(d->lengths);

  if (NXR_DFT(Iotensor_copy)(&d->committed_lengths, &d->lengths, 0) != 0 ||
      NXR_DFT(Iotensor_copy)(&d->committed_batch, &d->batch, 0) != 0) {
    static_destroy(d);
    return DFTI_STATUS_OUT_OF_MEMORY;
  }
  *out = d;
  // Every creator of every thread stores the same address.
  std::atomic_ref slot(static_nxrapi_entries.getCacheSize0);
  if (!slot.load(std::memory_order_relaxed)) slot.store(getCacheSize0, std::memory_order_relaxed);
  return DFTI_STATUS_SUCCESS;
}
