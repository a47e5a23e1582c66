// Any-length DFT spec, single precision: size query, initialisation in
// caller memory or allocated, release and the work-size query.
//
// Every table a spec uses derives from one base table of its length N
// (built in the init buffer, or allocated and released within InitAlloc).
// All arguments are checked, and the method chosen, before anything is
// written, so a failed Init leaves no record that another operation would
// accept. Sizes are formed in 64 bits; one that does not fit the 32-bit
// size fields is refused.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "dft/primitives/dft_plan.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/fft_spec.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;
using spec_record = dft_spec<float>;
using dft_plan::method;

constexpr int64_t record_bytes = (sizeof(spec_record) + 63) / 64 * 64;

bool valid_flag(int flag) {
  return flag == kvq_no_scaling || flag == kvq_scale_forward || flag == kvq_scale_inverse ||
         flag == kvq_scale_both;
}

void set_scaling(spec_record* spec, int flag) {
  const int32_t n = spec->length;
  switch (flag) {
    case kvq_scale_forward:
      spec->fwd_scaled = 1;
      spec->factor = 1.0f / static_cast<float>(n);
      break;
    case kvq_scale_inverse:
      spec->inv_scaled = 1;
      spec->factor = 1.0f / static_cast<float>(n);
      break;
    case kvq_scale_both:
      spec->fwd_scaled = spec->inv_scaled = 1;
      spec->factor = static_cast<float>(1.0 / std::sqrt(static_cast<double>(n)));
      break;
    default:
      break;
  }
}

void start_record(spec_record* spec, int32_t kind, int32_t n, int flag, int hint) {
  std::memset(static_cast<void*>(spec), 0, sizeof(spec_record));
  spec->kind = kind;
  spec->length = n;
  spec->hint = hint;
  set_scaling(spec, flag);
}

// The factor list stays in the record for every length the factorisation
// rule accepts; the prime-factor mode says whether the engine carries it.
void record_plan(spec_record* spec, const dft_plan::plan& plan) {
  spec->out_of_order_large = plan.out_of_order_large ? 1 : 0;
  if (!plan.factored) return;
  spec->last_factor_index = plan.last_index;
  for (int32_t i = 0; i <= plan.last_index + 1; ++i) spec->factors[i].factor = plan.factors[i];
  if (plan.route == method::prime_factor) {
    spec->prime_factor_mode = 1;
    spec->real_prime_factor = spec->kind == dft_kind_real_32f && !plan.even_real ? 1 : 0;
  }
}

int32_t element_bytes(int32_t kind, const dft_plan::plan& plan) {
  return kind == dft_kind_real_32f && !plan.even_real ? 4 : 8;
}

int fft_kind_size(int32_t kind, int order, int flag, int hint, int32_t* s, int32_t* i, int32_t* w) {
  if (kind == dft_kind_real_32f) return NXR_DFT(kvqsFFTGetSize_R_32f)(order, flag, hint, s, i, w);
  return NXR_DFT(kvqsFFTGetSize_C_32fc)(order, flag, hint, s, i, w);
}

int size_query(int32_t kind, int32_t n, int flag, int hint, int32_t* spec_bytes, int32_t* init_bytes,
               int32_t* work_bytes) {
  if (spec_bytes == nullptr || init_bytes == nullptr || work_bytes == nullptr) return kvq_null_pointer;
  if (n <= 0) return kvq_size_error;
  *spec_bytes = *init_bytes = *work_bytes = 0;
  if (!valid_flag(flag)) return kvq_flag_error;
  dft_plan::plan plan;
  const int status = dft_plan::make_single(n, kind, plan);
  if (status != kvq_ok) return status;
  int64_t spec = record_bytes, init = 0, work = 0;
  if (plan.route == method::power_of_two) {
    int32_t s = 0, i = 0, w = 0;
    const int child = fft_kind_size(kind, plan.order, flag, hint, &s, &i, &w);
    if (child != kvq_ok) return child;
    spec += round_up_64(int64_t{s});
    init += round_up_64(int64_t{i});
    work += round_up_64(int64_t{w});
  } else if (n > dft_plan::small_limit) {
    init += NXR_DFT(ownsGetSizeTabDftBase_32f)(n);
    if (plan.even_real)
      spec += int64_t{NXR_DFT(ownsGetSizeTabDftFwdRec_32f)(n)} + NXR_DFT(ownsGetSizeTabDftInvRec_32f)(n);
    const int32_t length = plan.length;
    if (plan.route == method::direct) {
      spec += NXR_DFT(ownsGetSizeTabDftDir_32f)(length);
      work += round_up_64(int64_t{length} * element_bytes(kind, plan));
    } else if (plan.route == method::convolution) {
      spec_record scratch{};
      int32_t s = 0, i = 0, w = 0;
      const int child = NXR_DFT(ownsGetSizeDftConv_32f)(&scratch, length, length, &s, &i, &w);
      if (child != kvq_ok) return child;
      spec += round_up_64(int64_t{s});
      init += round_up_64(int64_t{i});
      work += round_up_64(int64_t{w});
    }
  }
  if (spec > 0) spec += 64;
  if (init > 0) init += 64;
  if (work > 0) work += 64;
  if (spec > INT32_MAX || init > INT32_MAX || work > INT32_MAX) return kvq_size_error;
  *spec_bytes = static_cast<int32_t>(spec);
  *init_bytes = static_cast<int32_t>(init);
  *work_bytes = static_cast<int32_t>(work);
  return kvq_ok;
}

int init_in_memory(int32_t kind, int32_t n, int flag, int hint, void* spec_memory, void* init_buffer) {
  if (spec_memory == nullptr) return kvq_null_pointer;
  if (n <= 0) return kvq_size_error;
  if (!valid_flag(flag)) return kvq_flag_error;
  dft_plan::plan plan;
  if (const int status = dft_plan::make_single(n, kind, plan); status != kvq_ok) return status;
  const bool needs_base = plan.route != method::power_of_two && n > dft_plan::small_limit;
  if (needs_base && init_buffer == nullptr) return kvq_null_pointer;
  // A child FFT above order 10 builds its sine table in the init buffer.
  if (plan.route == method::power_of_two && plan.order > 10 && init_buffer == nullptr)
    return kvq_null_pointer;

  auto spec = align_64(static_cast<spec_record*>(spec_memory));
  start_record(spec, kind, n, flag, hint);
  record_plan(spec, plan);
  uint8_t* free_memory = reinterpret_cast<uint8_t*>(spec) + record_bytes;
  if (plan.route == method::power_of_two) {
    spec->power_of_two = 1;
    void* child = nullptr;
    auto buffer = static_cast<uint8_t*>(init_buffer);
    const int status = kind == dft_kind_real_32f
                           ? NXR_DFT(kvqsFFTInit_R_32f)(&child, plan.order, flag, hint, free_memory, buffer)
                           : NXR_DFT(kvqsFFTInit_C_32fc)(&child, plan.order, flag, hint, free_memory, buffer);
    if (status != kvq_ok) {
      spec->kind = 0;
      return status;
    }
    spec->fft = child;
    int32_t work = 0;
    NXR_DFT(kvqsFFTGetBufSize_C_32fc)(child, &work);
    if (kind == dft_kind_real_32f) NXR_DFT(kvqsFFTGetBufSize_R_32f)(child, &work);
    spec->work_bytes = work;
    return kvq_ok;
  }
  if (!needs_base) return kvq_ok;
  auto base = align_64(static_cast<float*>(init_buffer));
  uint8_t* free_init = NXR_DFT(ownsInitTabDftBase_32f)(n, base);
  if (plan.even_real) {
    spec->forward_rec_table = align_64(free_memory);
    spec->inverse_rec_table = align_64(NXR_DFT(ownsInitTabDftFwdRec_32f)(n, base, spec->forward_rec_table));
    free_memory = NXR_DFT(ownsInitTabDftInvRec_32f)(n, base, spec->inverse_rec_table);
  }
  const int32_t length = plan.length;
  if (plan.route == method::direct) {
    spec->direct_table = align_64(free_memory);
    NXR_DFT(ownsInitTabDftDir_32f)(length, base, n, spec->direct_table);
    spec->work_bytes = length * element_bytes(kind, plan) + 64;
  } else if (plan.route == method::convolution) {
    const int status = NXR_DFT(ownsInitDftConv_32f)(spec, length, base, n, free_memory, free_init);
    if (status != kvq_ok) {
      spec->kind = 0;
      return status;
    }
  }
  return kvq_ok;
}

// Releases everything a record points to, then the record itself.
void release_record(spec_record* spec) {
  if (spec->fft != nullptr) {
    if (spec->kind == dft_kind_real_32f)
      NXR_DFT(kvqsFFTFree_R_32f)(spec->fft);
    else if (spec->kind == dft_kind_split_32f)
      NXR_DFT(kvqsFFTFree_C_32f)(spec->fft);
    else
      NXR_DFT(kvqsFFTFree_C_32fc)(spec->fft);
  }
  NXR_DFT(kvqsFree)(spec->direct_table);
  NXR_DFT(kvqsFree)(spec->forward_rec_table);
  NXR_DFT(kvqsFree)(spec->inverse_rec_table);
  NXR_DFT(kvqsFree)(spec->chirp_table);
  NXR_DFT(kvqsFree)(spec->chirp_filter);
  NXR_DFT(kvqsFree)(spec->index_table);
  if (spec->child != nullptr) NXR_DFT(kvqsDFTFree_C_32fc)(spec->child);
  if (spec->prime_factor_mode) {
    void* last_direct = nullptr;
    for (int32_t i = 0; i <= spec->last_factor_index + 1; ++i) {
      NXR_DFT(kvqsFree)(spec->factors[i].twiddles);
      if (spec->factors[i].direct_table != nullptr && spec->factors[i].direct_table != last_direct) {
        last_direct = spec->factors[i].direct_table;
        NXR_DFT(kvqsFree)(last_direct);
      }
    }
  }
  spec->kind = 0;
  NXR_DFT(kvqsFree)(spec);
}

int init_allocated(void** out, int32_t kind, int32_t n, int flag, int hint) {
  if (out == nullptr) return kvq_null_pointer;
  if (n <= 0) return kvq_size_error;
  if (!valid_flag(flag)) return kvq_flag_error;
  dft_plan::plan plan;
  if (const int status = dft_plan::make_single(n, kind, plan); status != kvq_ok) return status;
  auto spec = static_cast<spec_record*>(NXR_DFT(kvqsMalloc_8u)(sizeof(spec_record)));
  if (spec == nullptr) return kvq_no_memory;
  start_record(spec, kind, n, flag, hint);
  record_plan(spec, plan);
  int status = kvq_ok;
  if (plan.route == method::power_of_two) {
    spec->power_of_two = 1;
    int32_t work = 0;
    if (kind == dft_kind_real_32f) {
      status = NXR_DFT(kvqsFFTInitAlloc_R_32f)(&spec->fft, plan.order, flag, hint);
      if (status == kvq_ok) NXR_DFT(kvqsFFTGetBufSize_R_32f)(spec->fft, &work);
    } else if (kind == dft_kind_split_32f) {
      status = NXR_DFT(kvqsFFTInitAlloc_C_32f)(&spec->fft, plan.order, flag, hint);
      if (status == kvq_ok) NXR_DFT(kvqsFFTGetBufSize_C_32f)(spec->fft, &work);
    } else {
      status = NXR_DFT(kvqsFFTInitAlloc_C_32fc)(&spec->fft, plan.order, flag, hint);
      if (status == kvq_ok) NXR_DFT(kvqsFFTGetBufSize_C_32fc)(spec->fft, &work);
    }
    spec->work_bytes = work;
  } else if (n > dft_plan::small_limit) {
    float* base = NXR_DFT(ownsCreateTabDftBase_32f)(n);
    if (base == nullptr) status = kvq_no_memory;
    if (status == kvq_ok && plan.even_real) {
      spec->forward_rec_table = NXR_DFT(ownsCreateTabDftFwdRec_32f)(n, base);
      spec->inverse_rec_table =
          spec->forward_rec_table ? NXR_DFT(ownsCreateTabDftInvRec_32f)(n, base) : nullptr;
      if (spec->inverse_rec_table == nullptr) status = kvq_no_memory;
    }
    const int32_t length = plan.length;
    if (status == kvq_ok && plan.route == method::direct) {
      spec->direct_table = NXR_DFT(ownsCreateTabDftDir_32f)(length, base, n);
      if (spec->direct_table == nullptr) status = kvq_no_memory;
      spec->work_bytes = length * element_bytes(kind, plan) + 64;
    } else if (status == kvq_ok && plan.route == method::convolution) {
      status = NXR_DFT(ownsInitAllocDftConv_32f)(spec, length, base, n);
    }
    NXR_DFT(kvqsFree)(base);
  }
  if (status != kvq_ok) {
    release_record(spec);
    return status;
  }
  *out = spec;
  return kvq_ok;
}

int release(void* spec, int32_t kind) {
  if (spec == nullptr) return kvq_null_pointer;
  auto record = static_cast<spec_record*>(spec);
  if (record->kind != kind) return kvq_kind_error;
  release_record(record);
  return kvq_ok;
}

// Kinds 13 and 15 may live in caller memory, where the handle is the
// caller's pointer as given and the record sits at its next boundary.
int buffer_size(const void* spec, int32_t* size, int32_t kind, bool round_handle) {
  if (size == nullptr || spec == nullptr) return kvq_null_pointer;
  auto record = static_cast<const spec_record*>(round_handle ? align_64(spec) : spec);
  if (record->kind != kind) return kvq_kind_error;
  *size = record->work_bytes;
  return kvq_ok;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

int NXR_DFT(kvqsDFTGetSize_C_32fc)(int32_t n, int flag, int hint, int32_t* spec_bytes,
                                   int32_t* init_bytes, int32_t* work_bytes) {
  return size_query(dft_kind_complex_32f, n, flag, hint, spec_bytes, init_bytes, work_bytes);
}
int NXR_DFT(kvqsDFTGetSize_R_32f)(int32_t n, int flag, int hint, int32_t* spec_bytes,
                                  int32_t* init_bytes, int32_t* work_bytes) {
  return size_query(dft_kind_real_32f, n, flag, hint, spec_bytes, init_bytes, work_bytes);
}
int NXR_DFT(kvqsDFTInit_C_32fc)(int32_t n, int flag, int hint, void* spec_memory, void* init_buffer) {
  return init_in_memory(dft_kind_complex_32f, n, flag, hint, spec_memory, init_buffer);
}
int NXR_DFT(kvqsDFTInit_R_32f)(int32_t n, int flag, int hint, void* spec_memory, void* init_buffer) {
  return init_in_memory(dft_kind_real_32f, n, flag, hint, spec_memory, init_buffer);
}
int NXR_DFT(kvqsDFTInitAlloc_C_32fc)(void** spec, int32_t n, int flag, int hint) {
  return init_allocated(spec, dft_kind_complex_32f, n, flag, hint);
}
int NXR_DFT(kvqsDFTInitAlloc_C_32f)(void** spec, int32_t n, int flag, int hint) {
  return init_allocated(spec, dft_kind_split_32f, n, flag, hint);
}
int NXR_DFT(kvqsDFTInitAlloc_R_32f)(void** spec, int32_t n, int flag, int hint) {
  return init_allocated(spec, dft_kind_real_32f, n, flag, hint);
}
int NXR_DFT(kvqsDFTOutOrdInitAlloc_C_32fc)(void** spec, int32_t n, int flag, int hint) {
  return init_allocated(spec, dft_kind_out_of_order_32f, n, flag, hint);
}
int NXR_DFT(kvqsDFTFree_C_32fc)(void* spec) { return release(spec, dft_kind_complex_32f); }
int NXR_DFT(kvqsDFTFree_C_32f)(void* spec) { return release(spec, dft_kind_split_32f); }
int NXR_DFT(kvqsDFTFree_R_32f)(void* spec) { return release(spec, dft_kind_real_32f); }
int NXR_DFT(kvqsDFTOutOrdFree_C_32fc)(void* spec) { return release(spec, dft_kind_out_of_order_32f); }
int NXR_DFT(kvqsDFTGetBufSize_C_32fc)(const void* spec, int32_t* size) {
  return buffer_size(spec, size, dft_kind_complex_32f, true);
}
int NXR_DFT(kvqsDFTGetBufSize_C_32f)(const void* spec, int32_t* size) {
  return buffer_size(spec, size, dft_kind_split_32f, false);
}
int NXR_DFT(kvqsDFTGetBufSize_R_32f)(const void* spec, int32_t* size) {
  return buffer_size(spec, size, dft_kind_real_32f, true);
}
int NXR_DFT(kvqsDFTOutOrdGetBufSize_C_32fc)(const void* spec, int32_t* size) {
  return buffer_size(spec, size, dft_kind_out_of_order_32f, false);
}

}  // extern "C"
