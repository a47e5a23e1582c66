// Power-of-two FFT spec of either precision: sizes, initialisation,
// release. Each precision's exported entry points (fft_spec.cpp) are thin
// calls into these templates. Internal to the folder.
//
// Spec memory: the header (144 bytes; 136 in the 512-bit builds, which
// keep no alloc_base) at the first 64-byte boundary, the core's
// bit-reversal table right behind it (index form; swap pairs for the
// order of a separate bit-reversal pass), then the core twiddle
// table (or, for large orders, the large FFT's tables), then for real specs
// the forward and inverse recombination tables. The base sine table lives
// in the init buffer only while Init runs. Every argument is checked before
// the first byte of spec memory is written, so a failed Init never leaves a
// header that another operation would accept. Sizes are worked out in 64
// bits and refused when they do not fit the 32-bit answers.
#ifndef NXR_DFT_PRIMITIVES_FFT_SPEC_SETUP_H
#define NXR_DFT_PRIMITIVES_FFT_SPEC_SETUP_H

#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "dft/primitives/fft_engine.h"
#include "dft/primitives/fft_routing.h"
#include "dft/primitives/fft_spec.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace fft_spec_setup {

using namespace nxr::primitives;

inline constexpr int64_t header_bytes = sizeof(fft_record<float>);
static_assert(sizeof(fft_record<double>) == header_bytes);
// The header at the first boundary of memory at any address.
inline constexpr int64_t small_spec_bytes = header_bytes + 64;
// The real tables of orders whose half length is a kernel start at the
// first boundary after the header.
inline constexpr int64_t first_table_offset = 192;

struct sizes {
  int64_t spec = 0, init = 0, work = 0;
};

inline bool valid_flag(int flag) {
  return flag == kvq_no_scaling || flag == kvq_scale_forward || flag == kvq_scale_inverse ||
         flag == kvq_scale_both;
}

// Bytes of the core's bit-reversal index table (N/4 + 1 int32) with its
// alignment slack.
inline int64_t bitrev_bytes(int64_t n) { return round_up_64(4 * (n / 4 + 1)); }

// Bytes of the base sine table of N/4 + 1 values built in the init buffer.
template <class Real>
int64_t base_bytes(int64_t n) {
  return round_up_64(static_cast<int64_t>(sizeof(Real)) * (n / 4 + 1));
}

// Tables of a complex transform of the given order: core tables for
// in-cache orders, the large FFT's own above.
template <class Real>
sizes complex_tables(int order) {
  constexpr int64_t complex_bytes = 2 * sizeof(Real);
  sizes s;
  const int64_t n = int64_t{1} << order;
  if (order <= fft_routing<Real>::complex_in_cache_max) {
    s.spec = round_up_64(complex_bytes * (n + 1)) + bitrev_bytes(n);
    s.work = round_up_64(complex_bytes * n);
  } else {
    int32_t table = 0, init = 0, work = 0;
    fft_engine<Real>::large_sizes(order, &table, &init, &work);
    s.spec = table;
    s.init = init;
    s.work = work;
  }
  return s;
}

inline int publish(const sizes& s, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes) {
  if (s.spec > INT32_MAX || s.init > INT32_MAX || s.work > INT32_MAX) return kvq_size_error;
  *spec_bytes = static_cast<int32_t>(s.spec);
  *init_bytes = static_cast<int32_t>(s.init);
  *work_bytes = static_cast<int32_t>(s.work);
  return kvq_ok;
}

inline int64_t with_slack(int64_t work) { return work > 0 ? work + 64 : work; }

template <class Real>
int complex_size(int order, int flag, int32_t* spec_bytes, int32_t* init_bytes,
                 int32_t* work_bytes) {
  using route = fft_routing<Real>;
  if (static_cast<unsigned>(order) > 30) return kvq_order_error;
  if (spec_bytes == nullptr || init_bytes == nullptr || work_bytes == nullptr) return kvq_null_pointer;
  if (!valid_flag(flag)) return kvq_flag_error;
  if (order > route::complex_order_max) return kvq_order_error;
  sizes result;
  if (order <= route::complex_kernel_max) {
    result.spec = small_spec_bytes;
  } else {
    const sizes tables = complex_tables<Real>(order);
    const int64_t n = int64_t{1} << order;
    result.spec = tables.spec + 256;
    if (order > route::fixed_base_order) result.init = base_bytes<Real>(n) + tables.init + 64;
    result.work = with_slack(tables.work);
  }
  return publish(result, spec_bytes, init_bytes, work_bytes);
}

// Bytes of one recombination table of a real transform of this order: N/4
// complex roots, or in the two-level form 8 KiB of fine roots and one
// coarse root per 4F of them.
template <class Real>
int64_t recombination_bytes(int order) {
  constexpr int64_t complex_bytes = 2 * sizeof(Real);
  constexpr int64_t fine = 8192 / complex_bytes;
  const int64_t n = int64_t{1} << order;
  if (order < fft_routing<Real>::two_level_recombination_from)
    return round_up_64(complex_bytes * (n / 4));
  return round_up_64(complex_bytes * (n / (4 * fine) + fine));
}

template <class Real>
int real_size(int order, int flag, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes) {
  using route = fft_routing<Real>;
  if (static_cast<unsigned>(order) > 30) return kvq_order_error;
  if (spec_bytes == nullptr || init_bytes == nullptr || work_bytes == nullptr) return kvq_null_pointer;
  if (!valid_flag(flag)) return kvq_flag_error;
  if (order > route::real_order_max) return kvq_order_error;
  sizes result;
  if (order <= route::real_kernel_max) {
    result.spec = small_spec_bytes;
    return publish(result, spec_bytes, init_bytes, work_bytes);
  }
  sizes half;
  if (order > route::real_half_kernel_max) half = complex_tables<Real>(order - 1);
  const int64_t n = int64_t{1} << order;
  result.spec = half.spec + 2 * recombination_bytes<Real>(order) + 256;
  if (order > route::fixed_base_order) result.init = base_bytes<Real>(n) + half.init + 64;
  result.work = with_slack(half.work);
  return publish(result, spec_bytes, init_bytes, work_bytes);
}

template <class Real>
void set_scaling(fft_record<Real>* spec, int flag, int order) {
  const int64_t n = int64_t{1} << order;
  switch (flag) {
    case kvq_scale_both:
      spec->fwd_scaled = spec->inv_scaled = 1;
      spec->factor = static_cast<Real>(1.0 / std::sqrt(static_cast<double>(n)));
      break;
    case kvq_scale_forward:
      spec->fwd_scaled = 1;
      spec->factor = Real{1} / static_cast<Real>(n);
      break;
    case kvq_scale_inverse:
      spec->inv_scaled = 1;
      spec->factor = Real{1} / static_cast<Real>(n);
      break;
    default:
      break;
  }
}

// Builds the complex tables of `order` behind the header; the base table is
// the fixed one or the one built in the init buffer. Returns the first free
// 64-byte boundary after them.
template <class Real>
uint8_t* build_complex_tables(fft_record<Real>* spec, int order, const Real* base, int base_order,
                              uint8_t* scratch) {
  uint8_t* header = reinterpret_cast<uint8_t*>(spec);
  spec->bitrev_table = reinterpret_cast<int32_t*>(header + header_bytes);
  if (order <= fft_routing<Real>::complex_in_cache_max) {
    uint8_t* twiddles = nullptr;
#if NXR_BUILD_VECTOR_BITS == 512
    if (order == fft_routing<Real>::separate_pass_order)
      twiddles = NXR_DFT(kvqs_initTabBitRev)(order, spec->bitrev_table);
#endif
    if (twiddles == nullptr) twiddles = NXR_DFT(kvqs_initTabBitRevNorm)(order, spec->bitrev_table);
    spec->twiddle_table = twiddles;
    spec->work_bytes = static_cast<int32_t>(round_up_64(int64_t{2 * sizeof(Real)} << order));
    return static_cast<uint8_t*>(fft_engine<Real>::core_table(order, base, base_order, twiddles));
  }
  return fft_engine<Real>::large_tables(header, order, base, base_order, header + header_bytes,
                                        scratch);
}

// The checks of Init, all before anything is written.
template <class Real>
int check_init(void** result, int order, int flag, uint8_t* spec_memory, uint8_t* init_buffer,
               int order_max, int needs_no_base_above) {
  if (result == nullptr) return kvq_null_pointer;
  if (static_cast<unsigned>(order) > 30 || order > order_max) return kvq_order_error;
  if (spec_memory == nullptr) return kvq_null_pointer;
  if (!valid_flag(flag)) return kvq_flag_error;
  if (order > needs_no_base_above && order > fft_routing<Real>::fixed_base_order &&
      init_buffer == nullptr)
    return kvq_null_pointer;
  return kvq_ok;
}

template <class Real>
fft_record<Real>* start_header(uint8_t* spec_memory, int order, int flag, int hint, int32_t id) {
  auto spec = reinterpret_cast<fft_record<Real>*>(align_64(spec_memory));
  std::memset(spec, 0, header_bytes);
  spec->order = order;
  spec->hint = hint;
  spec->allocated = 0;
  set_scaling<Real>(spec, flag, order);
  spec->id = id;
  return spec;
}

// Base sine table for the order: the fixed table up to order 10, else one
// built at the init buffer's first boundary. *end receives the first free
// byte after it (the large-table builder's scratch).
template <class Real>
const Real* base_table(int order, uint8_t* init_buffer, int* base_order, uint8_t** end) {
  if (order <= fft_routing<Real>::fixed_base_order) {
    *base_order = fft_routing<Real>::fixed_base_order;
    *end = init_buffer;
    return fft_engine<Real>::fixed_base();
  }
  Real* base = align_64(reinterpret_cast<Real*>(init_buffer));
  *end = static_cast<uint8_t*>(fft_engine<Real>::base_table(order, base));
  *base_order = order;
  return base;
}

template <class Real>
int init_complex(void** result, int order, int flag, int hint, uint8_t* spec_memory,
                 uint8_t* init_buffer, int32_t id) {
  using route = fft_routing<Real>;
  const int status = check_init<Real>(result, order, flag, spec_memory, init_buffer,
                                      route::complex_order_max, route::complex_kernel_max);
  if (status != kvq_ok) return status;
  fft_record<Real>* spec = start_header<Real>(spec_memory, order, flag, hint, id);
  if (order > route::complex_kernel_max) {
    int base_order = 0;
    uint8_t* scratch = nullptr;
    const Real* base = base_table<Real>(order, init_buffer, &base_order, &scratch);
    build_complex_tables<Real>(spec, order, base, base_order, scratch);
  }
  *result = spec;
  return kvq_ok;
}

template <class Real>
int init_real(void** result, int order, int flag, int hint, uint8_t* spec_memory,
              uint8_t* init_buffer) {
  using route = fft_routing<Real>;
  const int status = check_init<Real>(result, order, flag, spec_memory, init_buffer,
                                      route::real_order_max, route::real_kernel_max);
  if (status != kvq_ok) return status;
  fft_record<Real>* spec =
      start_header<Real>(spec_memory, order, flag, hint, fft_engine<Real>::real_kind);
  if (order > route::real_kernel_max) {
    int base_order = 0;
    uint8_t* scratch = nullptr;
    const Real* base = base_table<Real>(order, init_buffer, &base_order, &scratch);
    uint8_t* next = reinterpret_cast<uint8_t*>(spec) + first_table_offset;
    if (order > route::real_half_kernel_max)
      next = build_complex_tables<Real>(spec, order - 1, base, base_order, scratch);
    spec->real_rec_table = next;
    spec->ccs_rec_table =
        fft_engine<Real>::forward_recombination_table(order, base, base_order, next);
    fft_engine<Real>::inverse_recombination_table(order, base, base_order, spec->ccs_rec_table);
  }
  *result = spec;
  return kvq_ok;
}

using size_query = int (*)(int, int, int, int32_t*, int32_t*, int32_t*);
using initialiser = int (*)(void**, int, int, int, uint8_t*, uint8_t*);

template <class Real>
int init_allocated(void** result, int order, int flag, int hint, size_query query,
                   initialiser init) {
  if (result == nullptr) return kvq_null_pointer;
  int32_t spec_bytes = 0, init_bytes = 0, work_bytes = 0;
  int status = query(order, flag, hint, &spec_bytes, &init_bytes, &work_bytes);
  if (status != kvq_ok) return status;
  auto memory = static_cast<uint8_t*>(NXR_DFT(kvqsMalloc_8u)(spec_bytes));
  if (memory == nullptr) return kvq_no_memory;
  uint8_t* buffer = nullptr;
  if (init_bytes > 0) {
    buffer = static_cast<uint8_t*>(NXR_DFT(kvqsMalloc_8u)(init_bytes));
    if (buffer == nullptr) {
      NXR_DFT(kvqsFree)(memory);
      return kvq_no_memory;
    }
  }
  void* spec = nullptr;
  status = init(&spec, order, flag, hint, memory, buffer);
  NXR_DFT(kvqsFree)(buffer);
  if (status != kvq_ok) {
    NXR_DFT(kvqsFree)(memory);
    return status;
  }
  auto header = static_cast<fft_record<Real>*>(spec);
  if constexpr (fft_record_has_alloc_base) header->alloc_base = memory;
  header->allocated = 1;
  *result = spec;
  return kvq_ok;
}

template <class Real>
int release(void* spec, int32_t id) {
  if (spec == nullptr) return kvq_null_pointer;
  auto header = static_cast<fft_record<Real>*>(spec);
  if (header->id != id) return kvq_kind_error;
  header->id = 0;
  if (header->allocated == 1) {
    // Without alloc_base the block starts with the header: the allocator
    // answers 64-byte aligned blocks, where Init puts the header.
    if constexpr (fft_record_has_alloc_base)
      NXR_DFT(kvqsFree)(header->alloc_base);
    else
      NXR_DFT(kvqsFree)(header);
  }
  return kvq_ok;
}

template <class Real>
int buffer_size(const void* spec, int32_t* bytes, int32_t id) {
  if (spec == nullptr || bytes == nullptr) return kvq_null_pointer;
  auto header = static_cast<const fft_record<Real>*>(spec);
  if (header->id != id) return kvq_kind_error;
  *bytes = header->work_bytes > 0 ? header->work_bytes + 64 : 0;
  return kvq_ok;
}

template <class Real>
int init_interleaved(void** result, int order, int flag, int hint, uint8_t* memory,
                     uint8_t* buffer) {
  return init_complex<Real>(result, order, flag, hint, memory, buffer,
                            fft_engine<Real>::complex_kind);
}
template <class Real>
int init_split(void** result, int order, int flag, int hint, uint8_t* memory, uint8_t* buffer) {
  return init_complex<Real>(result, order, flag, hint, memory, buffer, fft_engine<Real>::split_kind);
}

}  // namespace fft_spec_setup
}  // namespace NXR_BUILD_NS

#endif
