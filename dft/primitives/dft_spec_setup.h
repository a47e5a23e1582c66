// Any-length DFT spec, either precision: size query, initialisation in
// caller memory or allocated, release and the work-size query, written
// once against dft_engine<Real>. dft_spec.cpp exports them per precision.
//
// Every table a spec uses derives from one base table of its length N
// (built in the init buffer, or allocated and released within InitAlloc).
// All arguments are checked, and the method chosen, before anything is
// written, so a failed Init leaves no record that another operation would
// accept. Sizes are formed in 64 bits; one that does not fit the 32-bit
// size fields is refused. Internal to the folder.
#ifndef NXR_DFT_PRIMITIVES_DFT_SPEC_SETUP_H
#define NXR_DFT_PRIMITIVES_DFT_SPEC_SETUP_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "dft/primitives/dft_plan.h"
#include "dft/primitives/dft_spec_engine.h"
#include "dft/primitives/fft_routing.h"

namespace NXR_BUILD_NS {
namespace dft_setup {

using namespace nxr::primitives;
using dft_plan::method;

template <class Real>
inline constexpr int64_t record_bytes = (sizeof(dft_spec<Real>) + 63) / 64 * 64;

inline bool valid_flag(int flag) {
  return flag == kvq_no_scaling || flag == kvq_scale_forward || flag == kvq_scale_inverse ||
         flag == kvq_scale_both;
}

// 1/N in the working precision; 1/sqrt(N) formed in double and rounded.
template <class Real>
void set_scaling(dft_spec<Real>* spec, int flag) {
  const int32_t n = spec->length;
  switch (flag) {
    case kvq_scale_forward:
      spec->fwd_scaled = 1;
      spec->factor = Real{1} / static_cast<Real>(n);
      break;
    case kvq_scale_inverse:
      spec->inv_scaled = 1;
      spec->factor = Real{1} / static_cast<Real>(n);
      break;
    case kvq_scale_both:
      spec->fwd_scaled = spec->inv_scaled = 1;
      spec->factor = static_cast<Real>(1.0 / std::sqrt(static_cast<double>(n)));
      break;
    default:
      break;
  }
}

template <class Real>
void start_record(dft_spec<Real>* spec, int32_t kind, int32_t n, int flag, int hint) {
  std::memset(static_cast<void*>(spec), 0, sizeof(dft_spec<Real>));
  spec->kind = kind;
  spec->length = n;
  spec->hint = hint;
  set_scaling(spec, flag);
}

// The factor list stays in the record for every length the factorisation
// rule accepts; the prime-factor mode says whether the engine carries it.
template <class Real>
void record_plan(dft_spec<Real>* spec, const dft_plan::plan& plan) {
  spec->out_of_order_large = plan.out_of_order_large ? 1 : 0;
  if (!plan.factored) return;
  spec->last_factor_index = plan.last_index;
  for (int32_t i = 0; i <= plan.last_index + 1; ++i) spec->factors[i].factor = plan.factors[i];
  if (plan.route == method::prime_factor) {
    spec->prime_factor_mode = 1;
    spec->real_prime_factor = spec->kind == dft_engine<Real>::real_kind && !plan.even_real ? 1 : 0;
  }
}

// Bytes of one element of the direct kernel's work: a complex value, or a
// real one for odd real lengths.
template <class Real>
int64_t element_bytes(int32_t kind, const dft_plan::plan& plan) {
  const bool real = kind == dft_engine<Real>::real_kind && !plan.even_real;
  return real ? sizeof(Real) : 2 * sizeof(Real);
}

template <class Real>
int size_query(int32_t kind, int32_t n, int flag, int hint, int32_t* spec_bytes,
               int32_t* init_bytes, int32_t* work_bytes) {
  using engine = dft_engine<Real>;
  if (spec_bytes == nullptr || init_bytes == nullptr || work_bytes == nullptr)
    return kvq_null_pointer;
  if (n <= 0) return kvq_size_error;
  *spec_bytes = *init_bytes = *work_bytes = 0;
  if (!valid_flag(flag)) return kvq_flag_error;
  dft_plan::plan plan;
  const int status = dft_plan::make(engine::bound, n, kind, plan);
  if (status != kvq_ok) return status;
  int64_t spec = record_bytes<Real>, init = 0, work = 0;
  if (plan.route == method::power_of_two) {
    int32_t s = 0, i = 0, w = 0;
    const int child = engine::fft_size(kind == engine::real_kind, plan.order, flag, hint, &s, &i, &w);
    if (child != kvq_ok) return child;
    spec += round_up_64(int64_t{s});
    init += round_up_64(int64_t{i});
    work += round_up_64(int64_t{w});
  } else if (n > dft_plan::small_limit) {
    init += engine::base_size(n);
    if (plan.even_real) spec += engine::recombination_sizes(n);
    const int32_t length = plan.length;
    if (plan.route == method::direct) {
      spec += engine::direct_size(length);
      work += round_up_64(int64_t{length} * element_bytes<Real>(kind, plan));
    } else if (plan.route == method::prime_factor) {
      if constexpr (engine::bound.prime_factor) {
        // The engine sizes its plan on a record that holds the factor list.
        dft_spec<Real> scratch{};
        scratch.kind = kind;
        record_plan(&scratch, plan);
        int32_t tables = 0, scratch_bytes = 0;
        const int child = engine::prime_factor_size(&scratch, length, n, &tables, &scratch_bytes);
        if (child != kvq_ok) return child;
        spec += round_up_64(int64_t{tables});
        init += round_up_64(int64_t{scratch_bytes});
        work += round_up_64(int64_t{scratch.work_bytes});
      }
    } else if (plan.route == method::convolution) {
      dft_spec<Real> scratch{};
      int32_t s = 0, i = 0, w = 0;
      const int child = engine::convolution_size(&scratch, length, &s, &i, &w);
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

template <class Real>
int init_in_memory(int32_t kind, int32_t n, int flag, int hint, void* spec_memory,
                   void* init_buffer) {
  using engine = dft_engine<Real>;
  if (spec_memory == nullptr) return kvq_null_pointer;
  if (n <= 0) return kvq_size_error;
  if (!valid_flag(flag)) return kvq_flag_error;
  dft_plan::plan plan;
  if (const int status = dft_plan::make(engine::bound, n, kind, plan); status != kvq_ok)
    return status;
  const bool needs_base = plan.route != method::power_of_two && n > dft_plan::small_limit;
  if (needs_base && init_buffer == nullptr) return kvq_null_pointer;
  // A child FFT beyond the fixed sine table builds its own in the init buffer.
  if (plan.route == method::power_of_two && plan.order > fft_routing<Real>::fixed_base_order &&
      init_buffer == nullptr)
    return kvq_null_pointer;

  auto spec = align_64(static_cast<dft_spec<Real>*>(spec_memory));
  start_record(spec, kind, n, flag, hint);
  record_plan(spec, plan);
  uint8_t* free_memory = reinterpret_cast<uint8_t*>(spec) + record_bytes<Real>;
  if (plan.route == method::power_of_two) {
    spec->power_of_two = 1;
    void* child = nullptr;
    const int status = engine::fft_init(kind == engine::real_kind, &child, plan.order, flag, hint,
                                        free_memory, static_cast<uint8_t*>(init_buffer));
    if (status != kvq_ok) {
      spec->kind = 0;
      return status;
    }
    spec->fft = child;
    int32_t work = 0;
    engine::fft_buffer_size(kind, child, &work);
    spec->work_bytes = work;
    return kvq_ok;
  }
  if (!needs_base) return kvq_ok;
  auto base = align_64(static_cast<Real*>(init_buffer));
  uint8_t* free_init = engine::init_base(n, base);
  if (plan.even_real) {
    spec->forward_rec_table = align_64(free_memory);
    spec->inverse_rec_table = align_64(engine::init_forward_rec(n, base, spec->forward_rec_table));
    free_memory = engine::init_inverse_rec(n, base, spec->inverse_rec_table);
  }
  const int32_t length = plan.length;
  if (plan.route == method::direct) {
    spec->direct_table = align_64(free_memory);
    engine::init_direct(length, base, n, spec->direct_table);
    spec->work_bytes = static_cast<int32_t>(length * element_bytes<Real>(kind, plan) + 64);
  } else if (plan.route == method::prime_factor) {
    // The engine carves its tables after the record and writes the work size.
    if constexpr (engine::bound.prime_factor)
      engine::prime_factor_init(spec, length, base, n, &free_memory, &free_init);
  } else if (plan.route == method::convolution) {
    const int status = engine::convolution_init(spec, length, base, n, free_memory, free_init);
    if (status != kvq_ok) {
      spec->kind = 0;
      return status;
    }
  }
  return kvq_ok;
}

// Releases everything a record points to, then the record itself.
template <class Real>
void release_record(dft_spec<Real>* spec) {
  using engine = dft_engine<Real>;
  if (spec->fft != nullptr) engine::fft_free(spec->kind, spec->fft);
  NXR_DFT(kvqsFree)(spec->direct_table);
  NXR_DFT(kvqsFree)(spec->forward_rec_table);
  NXR_DFT(kvqsFree)(spec->inverse_rec_table);
  NXR_DFT(kvqsFree)(spec->chirp_table);
  NXR_DFT(kvqsFree)(spec->chirp_filter);
  NXR_DFT(kvqsFree)(spec->index_table);
  if (spec->child != nullptr) engine::free_convolution_child(spec->child);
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

template <class Real>
int init_allocated(void** out, int32_t kind, int32_t n, int flag, int hint) {
  using engine = dft_engine<Real>;
  if (out == nullptr) return kvq_null_pointer;
  if (n <= 0) return kvq_size_error;
  if (!valid_flag(flag)) return kvq_flag_error;
  dft_plan::plan plan;
  if (const int status = dft_plan::make(engine::bound, n, kind, plan); status != kvq_ok)
    return status;
  auto spec = static_cast<dft_spec<Real>*>(NXR_DFT(kvqsMalloc_8u)(sizeof(dft_spec<Real>)));
  if (spec == nullptr) return kvq_no_memory;
  start_record(spec, kind, n, flag, hint);
  record_plan(spec, plan);
  int status = kvq_ok;
  if (plan.route == method::power_of_two) {
    spec->power_of_two = 1;
    int32_t work = 0;
    status = engine::fft_init_allocated(kind, &spec->fft, plan.order, flag, hint);
    if (status == kvq_ok) engine::fft_buffer_size(kind, spec->fft, &work);
    spec->work_bytes = work;
  } else if (n > dft_plan::small_limit) {
    Real* base = engine::create_base(n);
    if (base == nullptr) status = kvq_no_memory;
    if (status == kvq_ok && plan.even_real) {
      spec->forward_rec_table = engine::create_forward_rec(n, base);
      spec->inverse_rec_table =
          spec->forward_rec_table ? engine::create_inverse_rec(n, base) : nullptr;
      if (spec->inverse_rec_table == nullptr) status = kvq_no_memory;
    }
    const int32_t length = plan.length;
    if (status == kvq_ok && plan.route == method::direct) {
      spec->direct_table = engine::create_direct(length, base, n);
      if (spec->direct_table == nullptr) status = kvq_no_memory;
      spec->work_bytes = static_cast<int32_t>(length * element_bytes<Real>(kind, plan) + 64);
    } else if (status == kvq_ok && plan.route == method::prime_factor) {
      // A failed build leaves what it made recorded for release_record.
      if constexpr (engine::bound.prime_factor)
        status = engine::prime_factor_init_allocated(spec, length, base, n);
    } else if (status == kvq_ok && plan.route == method::convolution) {
      status = engine::convolution_init_allocated(spec, length, base, n);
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

template <class Real>
int release(void* spec, int32_t kind) {
  if (spec == nullptr) return kvq_null_pointer;
  auto record = static_cast<dft_spec<Real>*>(spec);
  if (record->kind != kind) return kvq_kind_error;
  release_record(record);
  return kvq_ok;
}

// The complex interleaved and real kinds may live in caller memory, where
// the handle is the caller's pointer as given and the record sits at its
// next boundary.
template <class Real>
int buffer_size(const void* spec, int32_t* size, int32_t kind, bool round_handle) {
  if (size == nullptr || spec == nullptr) return kvq_null_pointer;
  auto record = static_cast<const dft_spec<Real>*>(round_handle ? align_64(spec) : spec);
  if (record->kind != kind) return kvq_kind_error;
  *size = record->work_bytes;
  return kvq_ok;
}

}  // namespace dft_setup
}  // namespace NXR_BUILD_NS

#endif
