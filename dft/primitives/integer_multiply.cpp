// Checking wrappers of the integer multiplies with a scale factor: each
// tests its pointers, then its length, answers the cases whose results are
// known in advance (a zero constant, the constant 1 without scaling, a
// scale factor from which every result is 0) by a fill or a copy, and
// otherwise hands the work to the kernel of the scale factor's mode:
// plain (0), halving (1), right shift (from 2 up to the zero fill), left
// shift (down to the last shift that can leave a result unsaturated) and
// bound (below it). The wide-vector builds carry no kernels; there the
// wrappers run the kernels' bodies themselves, all modes in one. The
// 32-bit complex members have no kernels in any build.
#include "common/simd.h"  // the intrinsics, their headers' warnings quieted

#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primitives/integer_multiply_kernels.h"
#include "dft/primitives/integer_multiply_wide.h"
#include "dft/primitives/integer_sweep.h"
#include "dft/primitives/multiply_kernels.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;
// Far enough below every saturating left shift that any non-zero product
// saturates to the extreme of its sign.
constexpr int bound = -64;
inline int clamp(int sf) { return sf < bound ? bound : sf; }

template <class... P>
bool any_null(const P*... pointers) {
  return ((pointers == nullptr) || ...);
}

// Zero fills and copies of each destination width, with the status of the
// zero or copy entry. Complex zero fills count 4-byte units for 16sc and
// 8-byte elements for 32sc, so no doubled length can leave 31 bits.
int zero(uint8_t* d, int32_t len) { return NXR_DFT(kvqsZero_8u)(d, len); }
int zero(int16_t* d, int32_t len) { return NXR_DFT(kvqsZero_16s)(d, len); }
int zero(int32_t* d, int32_t len) { return NXR_DFT(kvqsZero_16sc)(reinterpret_cast<int16_t*>(d), len); }
int copy(const uint8_t* s, uint8_t* d, int32_t len) { return NXR_DFT(kvqsCopy_8u)(s, d, len); }
int copy(const int16_t* s, int16_t* d, int32_t len) { return NXR_DFT(kvqsCopy_16s)(s, d, len); }
int complex_zero(int16_t* d, int32_t len) { return NXR_DFT(kvqsZero_16sc)(d, len); }
int complex_zero(int32_t* d, int32_t len) { return NXR_DFT(kvqsZero_32sc)(d, len); }

#if defined(NXR_MULTIPLY_KERNELS)
}  // namespace
}  // namespace NXR_BUILD_NS

// The byte bound kernels of the constant addition: 255 for every non-zero
// source byte, 0 for the zero ones.
extern "C" void NXR_DFT(ownsAddC_8u_Bound)(const uint8_t* s, uint8_t* d, int len);
extern "C" void NXR_DFT(ownsAddC_8u_I_Bound)(uint8_t* d, int len);

namespace NXR_BUILD_NS {
namespace {

enum class mode { plain, halving, right, left, bound };
// The mode of a scale factor below the zero fill, and its shift count.
struct scale_mode {
  mode kind;
  int k;
};
scale_mode mode_of(int sf, int longest_left_shift) {
  if (sf == 0) return {mode::plain, 0};
  if (sf == 1) return {mode::halving, 1};
  if (sf > 1) return {mode::right, sf};
  if (-sf <= longest_left_shift) return {mode::left, -sf};
  return {mode::bound, 0};
}
#endif

// ---- Routes: a, b are the sources, d the result (equal to b in place).

void route_8u(const uint8_t* a, const uint8_t* b, uint8_t* d, int len, int sf, bool in_place) {
#if defined(NXR_MULTIPLY_KERNELS)
  const scale_mode m = mode_of(sf, 7);
  switch (m.kind) {
    case mode::plain: return in_place ? NXR_DFT(ownsMul_8u_I)(a, d, len) : NXR_DFT(ownsMul_8u)(a, b, d, len);
    case mode::halving:
      return in_place ? NXR_DFT(ownsMul_8u_I_1Sfs)(a, d, len) : NXR_DFT(ownsMul_8u_1Sfs)(a, b, d, len);
    case mode::right:
      return in_place ? NXR_DFT(ownsMul_8u_I_PosSfs)(a, d, len, m.k) : NXR_DFT(ownsMul_8u_PosSfs)(a, b, d, len, m.k);
    case mode::left:
      return in_place ? NXR_DFT(ownsMul_8u_I_NegSfs)(a, d, len, m.k) : NXR_DFT(ownsMul_8u_NegSfs)(a, b, d, len, m.k);
    case mode::bound:
      return in_place ? NXR_DFT(ownsMul_8u_I_Bound)(a, d, len) : NXR_DFT(ownsMul_8u_Bound)(a, b, d, len);
  }
#else
  (void)in_place;
  integer::multiply_8u(a, integer::vector_operand<uint8_t>{b}, d, len, clamp(sf));
#endif
}

void route_16s(const int16_t* a, const int16_t* b, int16_t* d, int len, int sf, bool in_place) {
#if defined(NXR_MULTIPLY_KERNELS)
  const scale_mode m = mode_of(sf, 15);
  switch (m.kind) {
    case mode::plain: return in_place ? NXR_DFT(ownsMul_16s_I)(a, d, len) : NXR_DFT(ownsMul_16s)(a, b, d, len);
    case mode::halving:
      return in_place ? NXR_DFT(ownsMul_16s_I_1Sfs)(a, d, len) : NXR_DFT(ownsMul_16s_1Sfs)(a, b, d, len);
    case mode::right:
      return in_place ? NXR_DFT(ownsMul_16s_I_PosSfs)(a, d, len, m.k) : NXR_DFT(ownsMul_16s_PosSfs)(a, b, d, len, m.k);
    case mode::left:
      return in_place ? NXR_DFT(ownsMul_16s_I_NegSfs)(a, d, len, m.k) : NXR_DFT(ownsMul_16s_NegSfs)(a, b, d, len, m.k);
    case mode::bound:
      return in_place ? NXR_DFT(ownsMul_16s_I_Bound)(a, d, len) : NXR_DFT(ownsMul_16s_Bound)(a, b, d, len);
  }
#else
  (void)in_place;
  integer::multiply_16s(a, integer::vector_operand<int16_t>{b}, d, len, clamp(sf));
#endif
}

// Constants: the in-place kernels are their out-of-place twins on d.
void route_constant_8u(const uint8_t* s, uint8_t v, uint8_t* d, int len, int sf) {
#if defined(NXR_MULTIPLY_KERNELS)
  const scale_mode m = mode_of(sf, 7);
  switch (m.kind) {
    case mode::plain: return NXR_DFT(ownsMulC_8u)(s, v, d, len);
    case mode::halving: return NXR_DFT(ownsMulC_8u_1Sfs)(s, v, d, len);
    case mode::right: return NXR_DFT(ownsMulC_8u_PosSfs)(s, v, d, len, m.k);
    case mode::left: return NXR_DFT(ownsMulC_8u_NegSfs)(s, v, d, len, m.k);
    // A non-zero constant saturates exactly the non-zero bytes: the
    // bound addition of 0 does that.
    case mode::bound: return s == d ? NXR_DFT(ownsAddC_8u_I_Bound)(d, len) : NXR_DFT(ownsAddC_8u_Bound)(s, d, len);
  }
#else
  integer::multiply_8u(s, integer::constant_operand<uint8_t>(v, v), d, len, clamp(sf));
#endif
}

void route_constant_16s(const int16_t* s, int16_t v, int16_t* d, int len, int sf) {
#if defined(NXR_MULTIPLY_KERNELS)
  const scale_mode m = mode_of(sf, 15);
  switch (m.kind) {
    case mode::plain: return NXR_DFT(ownsMulC_16s)(s, v, d, len);
    case mode::halving: return NXR_DFT(ownsMulC_16s_1Sfs)(s, v, d, len);
    case mode::right: return NXR_DFT(ownsMulC_16s_PosSfs)(s, v, d, len, m.k);
    case mode::left: return NXR_DFT(ownsMulC_16s_NegSfs)(s, v, d, len, m.k);
    case mode::bound: return NXR_DFT(ownsMulC_16s_Bound)(s, v, d, len);
  }
#else
  integer::multiply_16s(s, integer::constant_operand<int16_t>(v, v), d, len, clamp(sf));
#endif
}

// Unsigned by signed: kernels for the plain and right-shift modes, the
// body itself for the others.
void route_16u16s(const uint16_t* a, const int16_t* b, int16_t* d, int len, int sf) {
#if defined(NXR_MULTIPLY_KERNELS)
  if (sf == 0) return NXR_DFT(ownsMul_16u16s)(a, b, d, len);
  if (sf >= 2) return NXR_DFT(ownsMul_16u16s_PosSfs)(a, b, d, len, sf);
#endif
  integer::multiply_16u16s(a, b, d, len, clamp(sf));
}

// Products kept at 32 bits: kernels for sf 0, 1 and the right shifts, the
// body itself for the left shifts.
void route_16s32s(const int16_t* a, const int16_t* b, int32_t* d, int len, int sf) {
#if defined(NXR_MULTIPLY_KERNELS)
  if (sf == 0) return NXR_DFT(ownsMul_16s32s)(a, b, d, len);
  if (sf == 1) return NXR_DFT(ownsMul_16s32s_1Sfs)(a, b, d, len);
  if (sf >= 2) return NXR_DFT(ownsMul_16s32s_PosSfs)(a, b, d, len, sf);
#endif
  integer::multiply_16s32s(a, b, d, len, clamp(sf));
}

// 32-bit vectors through the double-precision rule. Below -31 every
// non-zero product saturates, which 2^32 already does.
void route_32s(const int32_t* a, const int32_t* b, int32_t* d, int len, int sf, bool in_place) {
#if defined(NXR_MULTIPLY_KERNELS)
  if (sf == 0) return in_place ? NXR_DFT(ownsMul_32s_I)(a, d, len) : NXR_DFT(ownsMul_32s)(a, b, d, len);
  if (sf >= -31) return in_place ? NXR_DFT(ownsMul_32s_I_Sfs)(a, d, len, sf) : NXR_DFT(ownsMul_32s_Sfs)(a, b, d, len, sf);
#endif
  (void)in_place;
  integer::multiply_32s_rounded(a, b, d, len, sf < -31 ? -32 : sf);
}

// Complex 16-bit constants: the `Ovf` kernels serve an imaginary part of
// -32768, whose negation int16 lacks.
void route_constant_16sc(nxr_kvq_16sc value, int16_t* sd, int len, int sf) {
#if defined(NXR_MULTIPLY_KERNELS)
  const int word = static_cast<int>(static_cast<uint32_t>(static_cast<uint16_t>(value.re)) |
                                    (static_cast<uint32_t>(static_cast<uint16_t>(value.im)) << 16));
  const scale_mode m = mode_of(sf, 15);
  if (value.im == INT16_MIN) {
    switch (m.kind) {
      case mode::plain: return NXR_DFT(ownsMulC_16sc_I_Ovf)(word, sd, len);
      case mode::halving: return NXR_DFT(ownsMulC_16sc_I_1OvfSfs)(word, sd, len);
      case mode::right: return NXR_DFT(ownsMulC_16sc_I_PosOvfSfs)(word, sd, len, m.k);
      case mode::left: return NXR_DFT(ownsMulC_16sc_I_NegOvfSfs)(word, sd, len, m.k);
      case mode::bound: return NXR_DFT(ownsMulC_16sc_I_BoundOvf)(word, sd, len);
    }
  }
  switch (m.kind) {
    case mode::plain: return NXR_DFT(ownsMulC_16sc_I)(word, sd, len);
    case mode::halving: return NXR_DFT(ownsMulC_16sc_I_1Sfs)(word, sd, len);
    case mode::right: return NXR_DFT(ownsMulC_16sc_I_PosSfs)(word, sd, len, m.k);
    case mode::left: return NXR_DFT(ownsMulC_16sc_I_NegSfs)(word, sd, len, m.k);
    case mode::bound: return NXR_DFT(ownsMulC_16sc_I_Bound)(word, sd, len);
  }
#else
  integer::multiply_16sc(sd, integer::constant_operand<int16_t>(value.re, value.im), sd, len, clamp(sf));
#endif
}

void route_16sc(const int16_t* a, const int16_t* b, int16_t* d, int len, int sf, bool in_place) {
#if defined(NXR_MULTIPLY_KERNELS)
  const scale_mode m = mode_of(sf, 15);
  switch (m.kind) {
    case mode::plain: return in_place ? NXR_DFT(ownsMul_16sc_I)(a, d, len) : NXR_DFT(ownsMul_16sc)(a, b, d, len);
    case mode::halving:
      return in_place ? NXR_DFT(ownsMul_16sc_I_1Sfs)(a, d, len) : NXR_DFT(ownsMul_16sc_1Sfs)(a, b, d, len);
    case mode::right:
      return in_place ? NXR_DFT(ownsMul_16sc_I_PosSfs)(a, d, len, m.k)
                      : NXR_DFT(ownsMul_16sc_PosSfs)(a, b, d, len, m.k);
    case mode::left:
      return in_place ? NXR_DFT(ownsMul_16sc_I_NegSfs)(a, d, len, m.k)
                      : NXR_DFT(ownsMul_16sc_NegSfs)(a, b, d, len, m.k);
    case mode::bound:
      return in_place ? NXR_DFT(ownsMul_16sc_I_Bound)(a, d, len) : NXR_DFT(ownsMul_16sc_Bound)(a, b, d, len);
  }
#else
  (void)in_place;
  integer::multiply_16sc(a, integer::vector_operand<int16_t>{b}, d, len, clamp(sf));
#endif
}

// ---- Checks

template <class T>
int real_constant(const T* src, T value, T* dst, int32_t len, int sf, int zero_after) {
  if (any_null(src, dst)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if (value == 0 || sf > zero_after) return zero(dst, len);
  if (value == 1 && sf == 0) return src == dst ? kvq_ok : copy(src, dst, len);
  if constexpr (std::is_same_v<T, uint8_t>) route_constant_8u(src, value, dst, len, sf);
  else route_constant_16s(src, value, dst, len, sf);
  return kvq_ok;
}

// Vector pairs: `route` runs once the checks have passed.
template <class D, class Route>
int vector_entry(bool null, D* dst, int32_t len, int sf, int zero_after, const Route& route) {
  if (null) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if (sf > zero_after) return zero(dst, len);
  route();
  return kvq_ok;
}

// 32-bit constants and complex 32-bit members: the exact rule in 64-bit
// lanes, no kernels.
template <class T>
int exact_32(const int32_t* a, const int32_t* b, int b_step, int32_t* dst, int32_t len, int sf, int zero_after) {
  if (any_null(a, b, dst)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if constexpr (std::is_same_v<T, nxr_kvq_32sc>) {
    if (sf > zero_after) return complex_zero(dst, len);
    if (b_step) integer::multiply_32sc(a, integer::vector_operand<int32_t>{b}, dst, len, clamp(sf));
    else integer::multiply_32sc(a, integer::constant_operand<int32_t>(b[0], b[1]), dst, len, clamp(sf));
  } else {
    if (sf > zero_after) return zero(dst, len);
    if (b[0] == 0) return zero(dst, len);
    if (b[0] == 1 && sf == 0) return a == dst ? kvq_ok : NXR_DFT(kvqsCopy_16sc)(reinterpret_cast<const int16_t*>(a),
                                                                              reinterpret_cast<int16_t*>(dst), len);
    integer::multiply_32s(a, integer::constant_operand<int32_t>(b[0], b[0]), dst, len, clamp(sf));
  }
  return kvq_ok;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

// ---- 8u
NXR_EXPORT int NXR_DFT(kvqsMulC_8u_ISfs)(uint8_t value, uint8_t* sd, int len, int sf) {
  return real_constant<uint8_t>(sd, value, sd, len, sf, 16);
}
NXR_EXPORT int NXR_DFT(kvqsMulC_8u_Sfs)(const uint8_t* s, uint8_t value, uint8_t* d, int len, int sf) {
  return real_constant(s, value, d, len, sf, 16);
}
NXR_EXPORT int NXR_DFT(kvqsMul_8u_ISfs)(const uint8_t* s, uint8_t* sd, int len, int sf) {
  return vector_entry(any_null(s, sd), sd, len, sf, 16, [&] { route_8u(s, sd, sd, len, sf, true); });
}
NXR_EXPORT int NXR_DFT(kvqsMul_8u_Sfs)(const uint8_t* a, const uint8_t* b, uint8_t* d, int len, int sf) {
  return vector_entry(any_null(a, b, d), d, len, sf, 16, [&] { route_8u(a, b, d, len, sf, false); });
}
NXR_EXPORT int NXR_DFT(kvqsMul_8u16u)(const uint8_t* a, const uint8_t* b, uint16_t* d, int len) {
  if (any_null(a, b, d)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
#if defined(NXR_MULTIPLY_KERNELS)
  NXR_DFT(ownsMul_8u16u)(a, b, d, len);
#else
  integer::multiply_8u16u(a, b, d, len);
#endif
  return kvq_ok;
}

// ---- 16s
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
  return vector_entry(any_null(s, sd), sd, len, 0, 30, [&] { route_16s(s, sd, sd, len, 0, true); });
}
NXR_EXPORT int NXR_DFT(kvqsMul_16s_ISfs)(const int16_t* s, int16_t* sd, int len, int sf) {
  return vector_entry(any_null(s, sd), sd, len, sf, 30, [&] { route_16s(s, sd, sd, len, sf, true); });
}
NXR_EXPORT int NXR_DFT(kvqsMul_16s)(const int16_t* a, const int16_t* b, int16_t* d, int len) {
  return vector_entry(any_null(a, b, d), d, len, 0, 30, [&] { route_16s(a, b, d, len, 0, false); });
}
NXR_EXPORT int NXR_DFT(kvqsMul_16s_Sfs)(const int16_t* a, const int16_t* b, int16_t* d, int len, int sf) {
  return vector_entry(any_null(a, b, d), d, len, sf, 30, [&] { route_16s(a, b, d, len, sf, false); });
}
// The exact product rounded once to single precision, under the caller's
// rounding mode.
NXR_EXPORT int NXR_DFT(kvqsMul_16s32f)(const int16_t* a, const int16_t* b, float* d, int len) {
  if (any_null(a, b, d)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
#if defined(NXR_MULTIPLY_KERNELS)
  NXR_DFT(ownsMul_16s32f)(a, b, d, len);
#else
  integer::multiply_16s32f(a, b, d, len);
#endif
  return kvq_ok;
}
NXR_EXPORT int NXR_DFT(kvqsMul_16s32s_Sfs)(const int16_t* a, const int16_t* b, int32_t* d, int len, int sf) {
  return vector_entry(any_null(a, b, d), d, len, sf, 30, [&] { route_16s32s(a, b, d, len, sf); });
}
NXR_EXPORT int NXR_DFT(kvqsMul_16u16s_Sfs)(const uint16_t* a, const int16_t* b, int16_t* d, int len, int sf) {
  return vector_entry(any_null(a, b, d), d, len, sf, 31, [&] { route_16u16s(a, b, d, len, sf); });
}

// ---- 16sc
NXR_EXPORT int NXR_DFT(kvqsMulC_16sc_ISfs)(nxr_kvq_16sc value, int16_t* sd, int len, int sf) {
  if (sd == nullptr) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if (sf > 31) return complex_zero(sd, len);
  route_constant_16sc(value, sd, len, sf);
  return kvq_ok;
}
// Out of place, the constant product runs the kernels' body here.
NXR_EXPORT int NXR_DFT(kvqsMulC_16sc_Sfs)(const int16_t* s, nxr_kvq_16sc value, int16_t* d, int len, int sf) {
  if (any_null(s, d)) return kvq_null_pointer;
  if (s == d) return NXR_DFT(kvqsMulC_16sc_ISfs)(value, d, len, sf);
  if (len < 1) return kvq_size_error;
  if (sf > 31) return complex_zero(d, len);
  integer::multiply_16sc(s, integer::constant_operand<int16_t>(value.re, value.im), d, len, clamp(sf));
  return kvq_ok;
}
NXR_EXPORT int NXR_DFT(kvqsMul_16sc_ISfs)(const int16_t* s, int16_t* sd, int len, int sf) {
  if (any_null(s, sd)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if (sf > 31) return complex_zero(sd, len);
  route_16sc(s, sd, sd, len, sf, true);
  return kvq_ok;
}
// A destination equal to a source goes to the in-place form.
NXR_EXPORT int NXR_DFT(kvqsMul_16sc_Sfs)(const int16_t* a, const int16_t* b, int16_t* d, int len, int sf) {
  if (any_null(a, b, d)) return kvq_null_pointer;
  if (b == d) return NXR_DFT(kvqsMul_16sc_ISfs)(a, d, len, sf);
  if (a == d) return NXR_DFT(kvqsMul_16sc_ISfs)(b, d, len, sf);
  if (len < 1) return kvq_size_error;
  if (sf > 31) return complex_zero(d, len);
  route_16sc(a, b, d, len, sf, false);
  return kvq_ok;
}

// ---- 32s
NXR_EXPORT int NXR_DFT(kvqsMulC_32s_ISfs)(int32_t value, int32_t* sd, int len, int sf) {
  return exact_32<int32_t>(sd, &value, 0, sd, len, sf, 62);
}
NXR_EXPORT int NXR_DFT(kvqsMulC_32s_Sfs)(const int32_t* s, int32_t value, int32_t* d, int len, int sf) {
  return exact_32<int32_t>(s, &value, 0, d, len, sf, 62);
}
NXR_EXPORT int NXR_DFT(kvqsMul_32s_ISfs)(const int32_t* s, int32_t* sd, int len, int sf) {
  if (any_null(s, sd)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if (sf > 62) return zero(sd, len);
  route_32s(s, sd, sd, len, sf, true);
  return kvq_ok;
}
NXR_EXPORT int NXR_DFT(kvqsMul_32s_Sfs)(const int32_t* a, const int32_t* b, int32_t* d, int len, int sf) {
  if (any_null(a, b, d)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if (sf > 62) return zero(d, len);
  route_32s(a, b, d, len, sf, false);
  return kvq_ok;
}

// ---- 32sc
NXR_EXPORT int NXR_DFT(kvqsMulC_32sc_ISfs)(nxr_kvq_32sc value, int32_t* sd, int len, int sf) {
  const int32_t constant[2] = {value.re, value.im};
  return exact_32<nxr_kvq_32sc>(sd, constant, 0, sd, len, sf, 63);
}
NXR_EXPORT int NXR_DFT(kvqsMulC_32sc_Sfs)(const int32_t* s, nxr_kvq_32sc value, int32_t* d, int len, int sf) {
  const int32_t constant[2] = {value.re, value.im};
  return exact_32<nxr_kvq_32sc>(s, constant, 0, d, len, sf, 63);
}
NXR_EXPORT int NXR_DFT(kvqsMul_32sc_ISfs)(const int32_t* s, int32_t* sd, int len, int sf) {
  return exact_32<nxr_kvq_32sc>(sd, s, 2, sd, len, sf, 63);
}
NXR_EXPORT int NXR_DFT(kvqsMul_32sc_Sfs)(const int32_t* a, const int32_t* b, int32_t* d, int len, int sf) {
  return exact_32<nxr_kvq_32sc>(a, b, 2, d, len, sf, 63);
}
NXR_EXPORT int NXR_DFT(kvqsMul_32s32sc_Sfs)(const int32_t* a, const int32_t* b, int32_t* d, int len, int sf) {
  if (any_null(a, b, d)) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  if (sf > 62) return complex_zero(d, len);
  integer::multiply_32s32sc(a, b, d, len, clamp(sf));
  return kvq_ok;
}

NXR_EXPORT int NXR_DFT(kvqsMul_32s32sc_ISfs)(const int32_t* s, int32_t* sd, int len, int sf) {
  return NXR_DFT(kvqsMul_32s32sc_Sfs)(s, sd, sd, len, sf);
}
}  // extern "C"
