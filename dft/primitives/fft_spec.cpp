// Power-of-two FFT spec, single precision: sizes, initialisation, release.
//
// Spec memory: the 144-byte header at the first 64-byte boundary, the
// core's bit-reversal index table right behind it, then the core twiddle
// table (or, for large orders, the large FFT's tables), then for real specs
// the forward and inverse recombination tables. The base sine table lives
// in the init buffer only while Init runs. Every argument is checked before
// the first byte of spec memory is written, so a failed Init never leaves a
// header that another operation would accept.
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "dft/fft/fft.h"
#include "dft/fft/large_fft.h"
#include "dft/primitives/fft_routing.h"
#include "dft/primitives/fft_spec.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;
using spec_header = fft_spec<float>;
namespace route = fft_routing;

constexpr int64_t header_bytes = 144;
constexpr int64_t small_spec_bytes = 208;

inline int64_t round_down_64(int64_t value) { return value & ~int64_t{63}; }
// Bytes of the core's bit-reversal index table with its alignment slack.
inline int64_t bitrev_bytes(int64_t n) { return round_down_64(4 * (n / 4) + 67); }

struct sizes {
  int64_t spec = 0, init = 0, work = 0;
};

bool valid_flag(int flag) {
  return flag == kvq_no_scaling || flag == kvq_scale_forward || flag == kvq_scale_inverse ||
         flag == kvq_scale_both;
}

// Tables of a complex transform of the given order: core tables for
// in-cache orders, the large FFT's own above.
sizes complex_tables(int order) {
  sizes s;
  const int64_t n = int64_t{1} << order;
  if (order <= route::complex_in_cache_max) {
    s.spec = round_down_64(8 * n + 71) + bitrev_bytes(n);
    s.work = round_down_64(8 * n + 63);
  } else {
    int32_t table = 0, init = 0, work = 0;
    NXR_DFT(kvqs_getSizesTwd_Large_32f)(order, &table, &init, &work);
    s.spec = table;
    s.init = init;
    s.work = work;
  }
  return s;
}

int publish(const sizes& s, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes) {
  if (s.spec > INT32_MAX || s.init > INT32_MAX || s.work > INT32_MAX) return kvq_size_error;
  *spec_bytes = static_cast<int32_t>(s.spec);
  *init_bytes = static_cast<int32_t>(s.init);
  *work_bytes = static_cast<int32_t>(s.work);
  return kvq_ok;
}

int complex_size(int order, int flag, int32_t* spec_bytes, int32_t* init_bytes,
                 int32_t* work_bytes) {
  if (static_cast<unsigned>(order) > 30) return kvq_order_error;
  if (spec_bytes == nullptr || init_bytes == nullptr || work_bytes == nullptr) return kvq_null_pointer;
  if (!valid_flag(flag)) return kvq_flag_error;
  if (order > route::complex_order_max) return kvq_order_error;
  sizes result;
  if (order <= route::complex_kernel_max) {
    result.spec = small_spec_bytes;
  } else {
    const sizes tables = complex_tables(order);
    const int64_t n = int64_t{1} << order;
    result.spec = tables.spec + 256;
    if (order > route::complex_in_cache_max)
      result.init = bitrev_bytes(n) + tables.init + 64;
    else if (order > route::fixed_base_order)
      result.init = bitrev_bytes(n) + 64;
    result.work = tables.work > 0 ? tables.work + 64 : tables.work;
  }
  return publish(result, spec_bytes, init_bytes, work_bytes);
}

// Bytes of one recombination table of a real transform of this order.
int64_t recombination_bytes(int order) {
  const int64_t n = int64_t{1} << order;
  if (order < route::two_level_recombination_from) return round_down_64(8 * (n / 4) + 63);
  return round_down_64(8 * (int64_t{1} << (order - 12)) + 8255);
}

int real_size(int order, int flag, int32_t* spec_bytes, int32_t* init_bytes, int32_t* work_bytes) {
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
  if (order > route::real_half_kernel_max) half = complex_tables(order - 1);
  const int64_t n = int64_t{1} << order;
  result.spec = half.spec + 2 * recombination_bytes(order) + 256;
  if (order > route::fixed_base_order) result.init = bitrev_bytes(n) + half.init + 64;
  result.work = half.work > 0 ? half.work + 64 : half.work;
  return publish(result, spec_bytes, init_bytes, work_bytes);
}

void set_scaling(spec_header* spec, int flag, int order) {
  const int64_t n = int64_t{1} << order;
  switch (flag) {
    case kvq_scale_both:
      spec->fwd_scaled = spec->inv_scaled = 1;
      spec->factor = static_cast<float>(1.0 / std::sqrt(static_cast<double>(n)));
      break;
    case kvq_scale_forward:
      spec->fwd_scaled = 1;
      spec->factor = 1.0f / static_cast<float>(n);
      break;
    case kvq_scale_inverse:
      spec->inv_scaled = 1;
      spec->factor = 1.0f / static_cast<float>(n);
      break;
    default:
      break;
  }
}

// Builds the complex tables of `order` behind the header; the base table is
// the fixed one or the one built in the init buffer. Returns the first free
// 64-byte boundary after them.
uint8_t* build_complex_tables(spec_header* spec, int order, const float* base, int base_order,
                              uint8_t* scratch) {
  uint8_t* header = reinterpret_cast<uint8_t*>(spec);
  spec->bitrev_table = reinterpret_cast<int32_t*>(header + header_bytes);
  if (order <= route::complex_in_cache_max) {
    uint8_t* twiddles = NXR_DFT(kvqs_initTabBitRevNorm)(order, spec->bitrev_table);
    spec->twiddle_table = twiddles;
    spec->work_bytes = static_cast<int32_t>(round_down_64(8 * (int64_t{1} << order) + 63));
    return static_cast<uint8_t*>(NXR_DFT(kvqs_initTabTwd_L1_32f)(order, base, base_order, twiddles));
  }
  return NXR_DFT(kvqs_initTabTwd_Large_32f)(header, order, base, base_order, header + header_bytes,
                                            scratch);
}

// The checks of Init, all before anything is written.
int check_init(void** result, int order, int flag, uint8_t* spec_memory, uint8_t* init_buffer,
               int order_max, int needs_no_base_above) {
  if (result == nullptr) return kvq_null_pointer;
  if (static_cast<unsigned>(order) > 30 || order > order_max) return kvq_order_error;
  if (spec_memory == nullptr) return kvq_null_pointer;
  if (!valid_flag(flag)) return kvq_flag_error;
  if (order > needs_no_base_above && order > route::fixed_base_order && init_buffer == nullptr)
    return kvq_null_pointer;
  return kvq_ok;
}

spec_header* start_header(uint8_t* spec_memory, int order, int flag, int hint, int32_t id) {
  auto spec = reinterpret_cast<spec_header*>(align_64(spec_memory));
  std::memset(spec, 0, header_bytes);
  spec->order = order;
  spec->hint = hint;
  spec->allocated = 0;
  set_scaling(spec, flag, order);
  spec->id = id;
  return spec;
}

// Base sine table for the order: the fixed table up to order 10, else one
// built at the init buffer's first boundary. *end receives the first free
// byte after it (the large-table builder's scratch).
const float* base_table(int order, uint8_t* init_buffer, int* base_order, uint8_t** end) {
  if (order <= route::fixed_base_order) {
    *base_order = route::fixed_base_order;
    *end = init_buffer;
    return nxr_dft_fft_fix_twiddle_table_32f;
  }
  float* base = align_64(reinterpret_cast<float*>(init_buffer));
  *end = static_cast<uint8_t*>(NXR_DFT(kvqs_initTabTwdBase_32f)(order, base));
  *base_order = order;
  return base;
}

int init_complex(void** result, int order, int flag, int hint, uint8_t* spec_memory,
                 uint8_t* init_buffer, int32_t id) {
  const int status = check_init(result, order, flag, spec_memory, init_buffer,
                                route::complex_order_max, route::complex_kernel_max);
  if (status != kvq_ok) return status;
  spec_header* spec = start_header(spec_memory, order, flag, hint, id);
  if (order > route::complex_kernel_max) {
    int base_order = 0;
    uint8_t* scratch = nullptr;
    const float* base = base_table(order, init_buffer, &base_order, &scratch);
    build_complex_tables(spec, order, base, base_order, scratch);
  }
  *result = spec;
  return kvq_ok;
}

int init_real(void** result, int order, int flag, int hint, uint8_t* spec_memory,
              uint8_t* init_buffer) {
  const int status = check_init(result, order, flag, spec_memory, init_buffer,
                                route::real_order_max, route::real_kernel_max);
  if (status != kvq_ok) return status;
  spec_header* spec = start_header(spec_memory, order, flag, hint, fft_kind_real_32f);
  if (order > route::real_kernel_max) {
    int base_order = 0;
    uint8_t* scratch = nullptr;
    const float* base = base_table(order, init_buffer, &base_order, &scratch);
    uint8_t* next = reinterpret_cast<uint8_t*>(spec) + 192;
    if (order > route::real_half_kernel_max)
      next = build_complex_tables(spec, order - 1, base, base_order, scratch);
    spec->real_rec_table = next;
    spec->ccs_rec_table = NXR_DFT(kvqs_initTabTwdRealRec_32f)(order, base, base_order, next);
    NXR_DFT(kvqs_initTabTwdCcsRec_32f)(order, base, base_order, spec->ccs_rec_table);
  }
  *result = spec;
  return kvq_ok;
}

using size_query = int (*)(int, int, int, int32_t*, int32_t*, int32_t*);
using initialiser = int (*)(void**, int, int, int, uint8_t*, uint8_t*);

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
  auto header = static_cast<spec_header*>(spec);
  header->alloc_base = memory;
  header->allocated = 1;
  *result = spec;
  return kvq_ok;
}

int release(void* spec, int32_t id) {
  if (spec == nullptr) return kvq_null_pointer;
  auto header = static_cast<spec_header*>(spec);
  if (header->id != id) return kvq_kind_error;
  header->id = 0;
  if (header->allocated == 1) NXR_DFT(kvqsFree)(header->alloc_base);
  return kvq_ok;
}

int buffer_size(const void* spec, int32_t* bytes, int32_t id) {
  if (spec == nullptr || bytes == nullptr) return kvq_null_pointer;
  auto header = static_cast<const spec_header*>(spec);
  if (header->id != id) return kvq_kind_error;
  *bytes = header->work_bytes > 0 ? header->work_bytes + 64 : 0;
  return kvq_ok;
}

int init_interleaved(void** result, int order, int flag, int hint, uint8_t* memory, uint8_t* buffer) {
  return init_complex(result, order, flag, hint, memory, buffer, fft_kind_complex_32f);
}
int init_split(void** result, int order, int flag, int hint, uint8_t* memory, uint8_t* buffer) {
  return init_complex(result, order, flag, hint, memory, buffer, fft_kind_split_32f);
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

uint8_t* NXR_DFT(kvqs_initTabBitRevNorm)(int order, int32_t* table) {
  if (order < 2) return reinterpret_cast<uint8_t*>(table);
  const int bits = order - 2;
  const int64_t count = int64_t{1} << bits;
  // Reversed counter: the running reversed value drops its set bits from
  // the top down while they are set, then gains the first clear one.
  int64_t reversed = 0;
  for (int64_t k = 0; k < count; ++k) {
    table[k] = static_cast<int32_t>(2 * reversed);
    int64_t bit = count >> 1;
    while (bit > 0 && (reversed & bit)) {
      reversed ^= bit;
      bit >>= 1;
    }
    reversed |= bit;
  }
  table[count] = 0;
  return reinterpret_cast<uint8_t*>(align_64(table + count + 1));
}

int NXR_DFT(kvqsFFTGetSize_C_32fc)(int order, int flag, int, int32_t* spec_bytes,
                                   int32_t* init_bytes, int32_t* work_bytes) {
  return complex_size(order, flag, spec_bytes, init_bytes, work_bytes);
}
int NXR_DFT(kvqsFFTGetSize_C_32f)(int order, int flag, int hint, int32_t* spec_bytes,
                                  int32_t* init_bytes, int32_t* work_bytes) {
  return NXR_DFT(kvqsFFTGetSize_C_32fc)(order, flag, hint, spec_bytes, init_bytes, work_bytes);
}
int NXR_DFT(kvqsFFTGetSize_R_32f)(int order, int flag, int, int32_t* spec_bytes,
                                  int32_t* init_bytes, int32_t* work_bytes) {
  return real_size(order, flag, spec_bytes, init_bytes, work_bytes);
}

int NXR_DFT(kvqsFFTInit_C_32fc)(void** result, int order, int flag, int hint, uint8_t* spec_memory,
                                uint8_t* init_buffer) {
  return init_interleaved(result, order, flag, hint, spec_memory, init_buffer);
}
int NXR_DFT(kvqsFFTInit_C_32f)(void** result, int order, int flag, int hint, uint8_t* spec_memory,
                               uint8_t* init_buffer) {
  return init_split(result, order, flag, hint, spec_memory, init_buffer);
}
int NXR_DFT(kvqsFFTInit_R_32f)(void** result, int order, int flag, int hint, uint8_t* spec_memory,
                               uint8_t* init_buffer) {
  return init_real(result, order, flag, hint, spec_memory, init_buffer);
}

int NXR_DFT(kvqsFFTInitAlloc_C_32fc)(void** result, int order, int flag, int hint) {
  return init_allocated(result, order, flag, hint, NXR_DFT(kvqsFFTGetSize_C_32fc), init_interleaved);
}
int NXR_DFT(kvqsFFTInitAlloc_C_32f)(void** result, int order, int flag, int hint) {
  return init_allocated(result, order, flag, hint, NXR_DFT(kvqsFFTGetSize_C_32fc), init_split);
}
int NXR_DFT(kvqsFFTInitAlloc_R_32f)(void** result, int order, int flag, int hint) {
  return init_allocated(result, order, flag, hint, NXR_DFT(kvqsFFTGetSize_R_32f), init_real);
}

int NXR_DFT(kvqsFFTFree_C_32fc)(void* spec) { return release(spec, fft_kind_complex_32f); }
int NXR_DFT(kvqsFFTFree_C_32f)(void* spec) { return release(spec, fft_kind_split_32f); }
int NXR_DFT(kvqsFFTFree_R_32f)(void* spec) { return release(spec, fft_kind_real_32f); }

int NXR_DFT(kvqsFFTGetBufSize_C_32fc)(const void* spec, int32_t* bytes) {
  return buffer_size(spec, bytes, fft_kind_complex_32f);
}
int NXR_DFT(kvqsFFTGetBufSize_C_32f)(const void* spec, int32_t* bytes) {
  return buffer_size(spec, bytes, fft_kind_split_32f);
}
int NXR_DFT(kvqsFFTGetBufSize_R_32f)(const void* spec, int32_t* bytes) {
  return buffer_size(spec, bytes, fft_kind_real_32f);
}

}  // extern "C"
