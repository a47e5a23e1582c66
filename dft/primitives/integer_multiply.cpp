// Integer multiplies of the primitive layer with a scale factor: the exact
// product (for complex values each part of the exact complex product, with
// no intermediate wrap) times 2^-sf, ties to even, saturated to the
// destination, in the vector kernels of integer_multiply_kernels.h and
// integer_multiply_wide.h. Where every result is known in advance (a zero constant,
// the constant 1 without scaling, a scale factor past the zero limit) the
// entries fill or copy instead of multiplying. The two 32-bit vector
// members form the scaled product in double precision instead.
#include <immintrin.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primitives/integer_multiply_kernels.h"
#include "dft/primitives/integer_multiply_wide.h"
#include "dft/primitives/integer_scale.h"
#include "dft/primitives/integer_sweep.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;
// Far enough below every saturated-sign limit that any non-zero product
// saturates to the extreme of its sign.
constexpr int bound = -64;
inline int clamp(int sf) { return sf < bound ? bound : sf; }

// Real element products dst[i] = rule(a[i] x b(i)) in the vector kernel of
// the type combination; b is a second vector or a broadcast constant.
template <class A, class B, class D, class Operand>
void real_products(const A* a, const Operand& b, D* dst, int64_t len, int sf) {
  if constexpr (std::is_same_v<A, uint8_t>) integer::multiply_8u(a, b, dst, len, sf);
  else if constexpr (std::is_same_v<A, int16_t> && std::is_same_v<D, int16_t>) integer::multiply_16s(a, b, dst, len, sf);
  else if constexpr (std::is_same_v<D, int32_t> && std::is_same_v<A, int16_t>) integer::multiply_16s32s(a, b.data, dst, len, sf);
  else if constexpr (std::is_same_v<A, uint16_t>) integer::multiply_16u16s(a, b.data, dst, len, sf);
  else integer::multiply_32s(a, b, dst, len, sf);
}

template <class T>
void complex_products(const T* a, const T* b, int b_step, T* dst, int64_t len, int sf) {
  const auto run = [&](const auto& operand) {
    if constexpr (sizeof(T) == 2) integer::multiply_16sc(a, operand, dst, len, sf);
    else integer::multiply_32sc(a, operand, dst, len, sf);
  };
  if (b_step) run(integer::vector_operand<T>{b});
  else run(integer::constant_operand<T>(b[0], b[1]));
}

template <class... P>
bool any_null(const P*... pointers) {
  return ((pointers == nullptr) || ...);
}

// Zero fills of each destination width, with the status of the zero entry.
int zero(uint8_t* d, int32_t len) { return NXR_DFT(kvqsZero_8u)(d, len); }
int zero(int16_t* d, int32_t len) { return NXR_DFT(kvqsZero_16s)(d, len); }
int zero(int32_t* d, int32_t len) { return NXR_DFT(kvqsZero_16sc)(reinterpret_cast<int16_t*>(d), len); }
int copy(const uint8_t* s, uint8_t* d, int32_t len) { return NXR_DFT(kvqsCopy_8u)(s, d, len); }
int copy(const int16_t* s, int16_t* d, int32_t len) { return NXR_DFT(kvqsCopy_16s)(s, d, len); }
int copy(const int32_t* s, int32_t* d, int32_t len) {
  return NXR_DFT(kvqsCopy_16sc)(reinterpret_cast<const int16_t*>(s), reinterpret_cast<int16_t*>(d), len);
}

// Real constant members: 0 clears whatever sf is, 1 without scaling copies
// (or leaves the array alone in place).
template <class T>
int real_constant(const T* src, T value, T* dst, int32_t len, int sf, int zero_after) {
  if (any_null(src, dst)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if (value == 0 || sf > zero_after) return zero(dst, len);
  if (value == 1 && sf == 0) return src == dst ? kvq_ok : copy(src, dst, len);
  real_products<T, T, T>(src, integer::constant_operand<T>(value, value), dst, len, clamp(sf));
  return kvq_ok;
}

template <class A, class B, class D>
int real_vector(const A* a, const B* b, D* dst, int32_t len, int sf, int zero_after) {
  if (any_null(a, b, dst)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if (sf > zero_after) return zero(dst, len);
  real_products<A, B, D>(a, integer::vector_operand<B>{b}, dst, len, clamp(sf));
  return kvq_ok;
}

// Complex zero fills count 4-byte units for 16sc and 8-byte elements for
// 32sc, so no doubled length can leave 31 bits.
int complex_zero(int16_t* d, int32_t len) { return NXR_DFT(kvqsZero_16sc)(d, len); }
int complex_zero(int32_t* d, int32_t len) { return NXR_DFT(kvqsZero_32sc)(d, len); }

template <class T>
int complex_entry(const T* a, const T* b, int b_step, T* dst, int32_t len, int sf, int zero_after) {
  if (any_null(a, b, dst)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if (sf > zero_after) return complex_zero(dst, len);
  complex_products(a, b, b_step, dst, len, clamp(sf));
  return kvq_ok;
}

// 32-bit vector product in double precision: one rounding of the product
// to 53 bits, an exact power of two, a clamp and a conversion to nearest.
// Below -31 every non-zero product saturates; 2^32 already does that.
int vector_32s(const int32_t* a, const int32_t* b, int32_t* dst, int32_t len, int sf) {
  if (any_null(a, b, dst)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if (sf > 62) return zero(dst, len);
  if (sf < -31) sf = -32;
  const uint32_t saved = _mm_getcsr();
  const bool switch_mode = sf != 0 && (saved & 0x6000) != 0;
  if (switch_mode) _mm_setcsr(saved & ~0x6000u);
  integer::multiply_32s_double(a, b, dst, len, sf);
  if (switch_mode) _mm_setcsr((_mm_getcsr() & ~0x6000u) | (saved & 0x6000u));
  return kvq_ok;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

// ---- 8u ----
NXR_EXPORT int NXR_DFT(kvqsMulC_8u_ISfs)(uint8_t value, uint8_t* sd, int len, int sf) {
  return real_constant<uint8_t>(sd, value, sd, len, sf, 16);
}
NXR_EXPORT int NXR_DFT(kvqsMulC_8u_Sfs)(const uint8_t* s, uint8_t value, uint8_t* d, int len, int sf) {
  return real_constant(s, value, d, len, sf, 16);
}
NXR_EXPORT int NXR_DFT(kvqsMul_8u_ISfs)(const uint8_t* s, uint8_t* sd, int len, int sf) {
  return real_vector<uint8_t, uint8_t, uint8_t>(s, sd, sd, len, sf, 16);
}
NXR_EXPORT int NXR_DFT(kvqsMul_8u_Sfs)(const uint8_t* a, const uint8_t* b, uint8_t* d, int len, int sf) {
  return real_vector(a, b, d, len, sf, 16);
}
NXR_EXPORT int NXR_DFT(kvqsMul_8u16u)(const uint8_t* a, const uint8_t* b, uint16_t* d, int len) {
  if (any_null(a, b, d)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  integer::multiply_8u16u(a, b, d, len);
  return kvq_ok;
}

// ---- 16s ----
NXR_EXPORT int NXR_DFT(kvqsMulC_16s_I)(int16_t value, int16_t* sd, int len) {
  return real_constant<int16_t>(sd, value, sd, len, 0, 30);
}
NXR_EXPORT int NXR_DFT(kvqsMulC_16s_ISfs)(int16_t value, int16_t* sd, int len, int sf) {
  return real_constant<int16_t>(sd, value, sd, len, sf, 30);
}
NXR_EXPORT int NXR_DFT(kvqsMulC_16s_Sfs)(const int16_t* s, int16_t value, int16_t* d, int len, int sf) {
  return real_constant(s, value, d, len, sf, 30);
}
NXR_EXPORT int NXR_DFT(kvqsMul_16s_I)(const int16_t* s, int16_t* sd, int len) {
  return real_vector<int16_t, int16_t, int16_t>(s, sd, sd, len, 0, 30);
}
NXR_EXPORT int NXR_DFT(kvqsMul_16s_ISfs)(const int16_t* s, int16_t* sd, int len, int sf) {
  return real_vector<int16_t, int16_t, int16_t>(s, sd, sd, len, sf, 30);
}
NXR_EXPORT int NXR_DFT(kvqsMul_16s)(const int16_t* a, const int16_t* b, int16_t* d, int len) {
  return real_vector(a, b, d, len, 0, 30);
}
NXR_EXPORT int NXR_DFT(kvqsMul_16s_Sfs)(const int16_t* a, const int16_t* b, int16_t* d, int len, int sf) {
  return real_vector(a, b, d, len, sf, 30);
}
// The exact product rounded once to single precision, under the caller's
// rounding mode.
NXR_EXPORT int NXR_DFT(kvqsMul_16s32f)(const int16_t* a, const int16_t* b, float* d, int len) {
  if (any_null(a, b, d)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  integer::multiply_16s32f(a, b, d, len);
  return kvq_ok;
}
NXR_EXPORT int NXR_DFT(kvqsMul_16s32s_Sfs)(const int16_t* a, const int16_t* b, int32_t* d, int len, int sf) {
  return real_vector(a, b, d, len, sf, 30);
}
NXR_EXPORT int NXR_DFT(kvqsMul_16u16s_Sfs)(const uint16_t* a, const int16_t* b, int16_t* d, int len, int sf) {
  return real_vector(a, b, d, len, sf, 31);
}

// ---- 16sc ----
NXR_EXPORT int NXR_DFT(kvqsMulC_16sc_ISfs)(nxr_kvq_16sc value, int16_t* sd, int len, int sf) {
  const int16_t constant[2] = {value.re, value.im};
  return complex_entry<int16_t>(sd, constant, 0, sd, len, sf, 31);
}
NXR_EXPORT int NXR_DFT(kvqsMulC_16sc_Sfs)(const int16_t* s, nxr_kvq_16sc value, int16_t* d, int len, int sf) {
  const int16_t constant[2] = {value.re, value.im};
  return complex_entry(s, constant, 0, d, len, sf, 31);
}
NXR_EXPORT int NXR_DFT(kvqsMul_16sc_ISfs)(const int16_t* s, int16_t* sd, int len, int sf) {
  return complex_entry<int16_t>(s, sd, 1, sd, len, sf, 31);
}
NXR_EXPORT int NXR_DFT(kvqsMul_16sc_Sfs)(const int16_t* a, const int16_t* b, int16_t* d, int len, int sf) {
  return complex_entry(a, b, 1, d, len, sf, 31);
}

// ---- 32s ----
NXR_EXPORT int NXR_DFT(kvqsMulC_32s_ISfs)(int32_t value, int32_t* sd, int len, int sf) {
  return real_constant<int32_t>(sd, value, sd, len, sf, 62);
}
NXR_EXPORT int NXR_DFT(kvqsMulC_32s_Sfs)(const int32_t* s, int32_t value, int32_t* d, int len, int sf) {
  return real_constant(s, value, d, len, sf, 62);
}
NXR_EXPORT int NXR_DFT(kvqsMul_32s_ISfs)(const int32_t* s, int32_t* sd, int len, int sf) {
  return vector_32s(s, sd, sd, len, sf);
}
NXR_EXPORT int NXR_DFT(kvqsMul_32s_Sfs)(const int32_t* a, const int32_t* b, int32_t* d, int len, int sf) {
  return vector_32s(a, b, d, len, sf);
}

// ---- 32sc ----
NXR_EXPORT int NXR_DFT(kvqsMulC_32sc_ISfs)(nxr_kvq_32sc value, int32_t* sd, int len, int sf) {
  const int32_t constant[2] = {value.re, value.im};
  return complex_entry<int32_t>(sd, constant, 0, sd, len, sf, 63);
}
NXR_EXPORT int NXR_DFT(kvqsMulC_32sc_Sfs)(const int32_t* s, nxr_kvq_32sc value, int32_t* d, int len, int sf) {
  const int32_t constant[2] = {value.re, value.im};
  return complex_entry(s, constant, 0, d, len, sf, 63);
}
NXR_EXPORT int NXR_DFT(kvqsMul_32sc_ISfs)(const int32_t* s, int32_t* sd, int len, int sf) {
  return complex_entry<int32_t>(s, sd, 1, sd, len, sf, 63);
}
NXR_EXPORT int NXR_DFT(kvqsMul_32sc_Sfs)(const int32_t* a, const int32_t* b, int32_t* d, int len, int sf) {
  return complex_entry(a, b, 1, d, len, sf, 63);
}
NXR_EXPORT int NXR_DFT(kvqsMul_32s32sc_ISfs)(const int32_t* s, int32_t* sd, int len, int sf) {
  if (any_null(s, sd)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if (sf > 62) return complex_zero(sd, len);
  integer::multiply_32s32sc(s, sd, sd, len, clamp(sf));
  return kvq_ok;
}
NXR_EXPORT int NXR_DFT(kvqsMul_32s32sc_Sfs)(const int32_t* a, const int32_t* b, int32_t* d, int len, int sf) {
  if (any_null(a, b, d)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if (sf > 62) return complex_zero(d, len);
  integer::multiply_32s32sc(a, b, d, len, clamp(sf));
  return kvq_ok;
}

}  // extern "C"
