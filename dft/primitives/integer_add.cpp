// Element-wise integer addition with a scale factor: checking wrappers that
// route by the scale factor, and one kernel per mode. Every kernel applies
// the one rule (exact sum times 2^-sf, ties to even, saturated), so the
// modes differ only in which scale factors their callers send them. Only
// the avx2 build carries the wrappers; the avx and SSE builds carry the
// kernels and a few members of their own; the wide-vector builds have none.
#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primitives/element_access.h"
#include "dft/primitives/integer_add_kernels.h"
#include "dft/primitives/integer_lanes.h"
#include "dft/primitives/integer_scale.h"
#include "dft/primitives/integer_sweep.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;

// A scale factor far enough below every bound threshold that any non-zero
// sum saturates to the extreme of its sign.
constexpr int bound = -64;

// dst[i] = rule(src1[i] + src2[i], sf) in vector blocks; a destination
// equal to a source reads each block before writing it.
template <class S, class D>
void add(const S* src1, const S* src2, D* dst, int64_t len, int sf) {
  static_assert(std::is_same_v<S, D>);
  integer::add_elements(src1, integer::vector_operand<S>{src2}, dst, len, sf);
}

// The widening byte sum: both bytes zero-extended to 16 bits, exact.
void add_widening(const uint8_t* a, const uint8_t* b, uint16_t* dst, int64_t len) {
  using namespace lanes;
  integer::sweep(
      dst, len, vector_bytes,
      [&](int64_t i) {
        const ivec x = spread(load(a + i)), y = spread(load(b + i));
        store(dst + i, add16(widen_low_u8(x), widen_low_u8(y)));
        store(dst + i + vector_bytes / 2, add16(widen_high_u8(x), widen_high_u8(y)));
      },
      [&](int64_t i) {
        write_element(dst + i, static_cast<uint16_t>(read_element(a + i) + read_element(b + i)));
      });
}

template <class T>
int wrapper(const T* src1, const T* src2, T* dst, int32_t len, int sf, int zero_from,
            int (*zero)(T*, int32_t)) {
  if (src1 == nullptr || src2 == nullptr || dst == nullptr) return kvq_null_pointer;
  if (len <= 0) return kvq_size_error;
  if (sf > zero_from) return zero(dst, len);
  add(src1, src2, dst, len, sf < bound ? bound : sf);
  return kvq_ok;
}

// Complex vectors are base-type vectors of 2 len values, sent in chunks
// whose value count stays within 31 bits.
template <class T>
int complex_wrapper(const T* src1, const T* src2, T* dst, int32_t len, int sf,
                    int (*base)(const T*, const T*, T*, int32_t, int)) {
  if (len <= 0) return kvq_size_error;
  constexpr int64_t chunk = 1073741822;
  int64_t remaining = len;
  while (remaining > chunk) {
    const int status = base(src1, src2, dst, static_cast<int32_t>(2 * chunk), sf);
    if (status != kvq_ok) return status;
    src1 += 2 * chunk, src2 += 2 * chunk, dst += 2 * chunk;
    remaining -= chunk;
  }
  return base(src1, src2, dst, static_cast<int32_t>(2 * remaining), sf);
}

#if defined(NXR_BUILD_IS_avx2)
int zero_8u(uint8_t* dst, int32_t len) { return NXR_DFT(kvqsZero_8u)(dst, len); }
int zero_16s(int16_t* dst, int32_t len) { return NXR_DFT(kvqsZero_16s)(dst, len); }
int zero_16u(uint16_t* dst, int32_t len) { return NXR_DFT(kvqsZero_16s)(reinterpret_cast<int16_t*>(dst), len); }
int zero_32s(int32_t* dst, int32_t len) { return NXR_DFT(kvqsZero_32s)(dst, len); }
#endif

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

// ---- Kernels: (src1, src2, dst, len[, k]) and in place (src, srcDst, len[, k])

#define NXR_ADD_KERNELS(suffix, S, D)                                                                    \
  NXR_EXPORT void NXR_DFT(ownsAdd_##suffix)(const S* a, const S* b, D* d, int len) { add(a, b, d, len, 0); } \
  NXR_EXPORT void NXR_DFT(ownsAdd_##suffix##_I)(const S* a, D* d, int len) { add<S, D>(a, d, d, len, 0); }   \
  NXR_EXPORT void NXR_DFT(ownsAdd_##suffix##_1Sfs)(const S* a, const S* b, D* d, int len) {              \
    add(a, b, d, len, 1);                                                                               \
  }                                                                                                     \
  NXR_EXPORT void NXR_DFT(ownsAdd_##suffix##_I_1Sfs)(const S* a, D* d, int len) { add<S, D>(a, d, d, len, 1); } \
  NXR_EXPORT void NXR_DFT(ownsAdd_##suffix##_PosSfs)(const S* a, const S* b, D* d, int len, int k) {     \
    add(a, b, d, len, k);                                                                               \
  }                                                                                                     \
  NXR_EXPORT void NXR_DFT(ownsAdd_##suffix##_I_PosSfs)(const S* a, D* d, int len, int k) {                \
    add<S, D>(a, d, d, len, k);                                                                         \
  }                                                                                                     \
  NXR_EXPORT void NXR_DFT(ownsAdd_##suffix##_NegSfs)(const S* a, const S* b, D* d, int len, int k) {     \
    add(a, b, d, len, -k);                                                                              \
  }                                                                                                     \
  NXR_EXPORT void NXR_DFT(ownsAdd_##suffix##_I_NegSfs)(const S* a, D* d, int len, int k) {                \
    add<S, D>(a, d, d, len, -k);                                                                        \
  }

#define NXR_ADD_BOUND_KERNELS(suffix, S, D)                                                              \
  NXR_EXPORT void NXR_DFT(ownsAdd_##suffix##_Bound)(const S* a, const S* b, D* d, int len) {             \
    add(a, b, d, len, bound);                                                                           \
  }                                                                                                     \
  NXR_EXPORT void NXR_DFT(ownsAdd_##suffix##_I_Bound)(const S* a, D* d, int len) { add<S, D>(a, d, d, len, bound); }

NXR_ADD_KERNELS(8u, uint8_t, uint8_t)
NXR_ADD_BOUND_KERNELS(8u, uint8_t, uint8_t)
NXR_ADD_KERNELS(16s, int16_t, int16_t)
NXR_ADD_BOUND_KERNELS(16s, int16_t, int16_t)

// The unsigned 16-bit kernel picks its mode from sf itself.
NXR_EXPORT void NXR_DFT(ownps_Add_16u_Sfs)(const uint16_t* a, const uint16_t* b, uint16_t* d, int len, int sf) {
  add(a, b, d, len, sf < bound ? bound : sf);
}
NXR_EXPORT void NXR_DFT(ownps_Add_16u_ISfs)(const uint16_t* a, uint16_t* d, int len, int sf) {
  add<uint16_t, uint16_t>(a, d, d, len, sf < bound ? bound : sf);
}

#if defined(NXR_BUILD_IS_avx2)

// ---- Wrappers ----------------------------------------------------------------

NXR_EXPORT int NXR_DFT(kvqsAdd_8u_Sfs)(const uint8_t* a, const uint8_t* b, uint8_t* d, int len, int sf) {
  return wrapper(a, b, d, len, sf, 9, zero_8u);
}
NXR_EXPORT int NXR_DFT(kvqsAdd_8u_ISfs)(const uint8_t* a, uint8_t* d, int len, int sf) {
  return NXR_DFT(kvqsAdd_8u_Sfs)(a, d, d, len, sf);
}
NXR_EXPORT int NXR_DFT(kvqsAdd_16s_Sfs)(const int16_t* a, const int16_t* b, int16_t* d, int len, int sf) {
  return wrapper(a, b, d, len, sf, 16, zero_16s);
}
NXR_EXPORT int NXR_DFT(kvqsAdd_16s_ISfs)(const int16_t* a, int16_t* d, int len, int sf) {
  return NXR_DFT(kvqsAdd_16s_Sfs)(a, d, d, len, sf);
}
NXR_EXPORT int NXR_DFT(kvqsAdd_16s)(const int16_t* a, const int16_t* b, int16_t* d, int len) {
  return NXR_DFT(kvqsAdd_16s_Sfs)(a, b, d, len, 0);
}
NXR_EXPORT int NXR_DFT(kvqsAdd_16s_I)(const int16_t* a, int16_t* d, int len) {
  return NXR_DFT(kvqsAdd_16s_Sfs)(a, d, d, len, 0);
}
NXR_EXPORT int NXR_DFT(kvqsAdd_16u)(const uint16_t* a, const uint16_t* b, uint16_t* d, int len) {
  return wrapper(a, b, d, len, 0, 17, zero_16u);
}
NXR_EXPORT int NXR_DFT(kvqsAdd_16u_Sfs)(const uint16_t* a, const uint16_t* b, uint16_t* d, int len, int sf) {
  return wrapper(a, b, d, len, sf, 17, zero_16u);
}
NXR_EXPORT int NXR_DFT(kvqsAdd_16u_ISfs)(const uint16_t* a, uint16_t* d, int len, int sf) {
  return NXR_DFT(kvqsAdd_16u_Sfs)(a, d, d, len, sf);
}
NXR_EXPORT int NXR_DFT(kvqsAdd_32s_Sfs)(const int32_t* a, const int32_t* b, int32_t* d, int len, int sf) {
  return wrapper(a, b, d, len, sf, 32, zero_32s);
}
NXR_EXPORT int NXR_DFT(kvqsAdd_32s_ISfs)(const int32_t* a, int32_t* d, int len, int sf) {
  return NXR_DFT(kvqsAdd_32s_Sfs)(a, d, d, len, sf);
}
NXR_EXPORT int NXR_DFT(kvqsAdd_16sc_Sfs)(const int16_t* a, const int16_t* b, int16_t* d, int len, int sf) {
  return complex_wrapper(a, b, d, len, sf, NXR_DFT(kvqsAdd_16s_Sfs));
}
NXR_EXPORT int NXR_DFT(kvqsAdd_16sc_ISfs)(const int16_t* a, int16_t* d, int len, int sf) {
  return complex_wrapper<int16_t>(a, d, d, len, sf, NXR_DFT(kvqsAdd_16s_Sfs));
}
NXR_EXPORT int NXR_DFT(kvqsAdd_32sc_Sfs)(const int32_t* a, const int32_t* b, int32_t* d, int len, int sf) {
  return complex_wrapper(a, b, d, len, sf, NXR_DFT(kvqsAdd_32s_Sfs));
}
NXR_EXPORT int NXR_DFT(kvqsAdd_32sc_ISfs)(const int32_t* a, int32_t* d, int len, int sf) {
  return complex_wrapper<int32_t>(a, d, d, len, sf, NXR_DFT(kvqsAdd_32s_Sfs));
}
NXR_EXPORT int NXR_DFT(kvqsAdd_8u16u)(const uint8_t* a, const uint8_t* b, uint16_t* d, int len) {
  if (a == nullptr || b == nullptr || d == nullptr) return kvq_null_pointer;
  if (len <= 0) return kvq_size_error;
  add_widening(a, b, d, len);
  return kvq_ok;
}

#else

// ---- Members of the avx and SSE builds only ------------------------------------

NXR_EXPORT void NXR_DFT(ownsAdd_16u)(const uint16_t* a, const uint16_t* b, uint16_t* d, int len) {
  add(a, b, d, len, 0);
}
NXR_EXPORT void NXR_DFT(ownsAdd_8u16u)(const uint8_t* a, const uint8_t* b, uint16_t* d, int len) {
  add_widening(a, b, d, len);
}
NXR_ADD_KERNELS(32s, int32_t, int32_t)
// Four sign-extended 16-bit values per 128-bit block of 32-bit sums.
NXR_EXPORT void NXR_DFT(ownsAdd_16s32s_I)(const int16_t* a, int32_t* d, int len) {
  using namespace lanes;
  integer::sweep(
      d, len, vector_bytes / 4,
      [&](int64_t i) {
        const ivec x = widen_low_s16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + i)));
        store(d + i, integer::sum32(x, load(d + i)).saturated());
      },
      [&](int64_t i) {
        write_element(
            d + i, integer::rule<int32_t>(
                       integer::wide{read_element(a + i)} + integer::wide{read_element(d + i)}, 0));
      });
}

#endif

#undef NXR_ADD_KERNELS
#undef NXR_ADD_BOUND_KERNELS

}  // extern "C"
