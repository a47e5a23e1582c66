// Addition of a constant with a scale factor: checking wrappers (avx2
// build) that take the shortcuts a constant allows (a zero constant without
// scaling copies; the bound mode with a non-zero unsigned constant fills
// with the maximum), and one kernel per mode. Complex constants repeat
// their (re, im) pair over the 2 len values of the vector.
#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primitives/integer_add_kernels.h"
#include "dft/primitives/integer_scale.h"
#include "dft/primitives/integer_sweep.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;

// Scaling by 2^64 takes even a sum of 1 past the 32-bit maximum, so each non-zero sum saturates by
// its sign and a sum of 0 stays 0. Lower scale factors can therefore be raised to this value
// without changing a result.
constexpr int bound = -64;

// dst[k] = rule(src[k] + value, sf) over count values, in vector blocks.
template <class T>
void add_scalar(const T* src, T value, T* dst, int64_t count, int sf) {
  // The operand takes one value for even positions and one for odd; passing the same value twice
  // makes it uniform.
  integer::add_elements(src, integer::constant_operand<T>(value, value), dst, count, sf);
}

// A complex constant: its (re, im) pair repeats over the 2 count values.
template <class T, class Word>
void add_pair(const T* src, Word word, T* dst, int64_t count, int sf) {
  // Word must be exactly twice as wide as T (uint32_t for int16_t, uint64_t for int32_t), because
  // the copy takes sizeof pair bytes from it.
  T pair[2];
  std::memcpy(pair, &word, sizeof pair);
  // The doubling happens in int64_t, so a len near the int maximum does not overflow here.
  integer::add_elements(src, integer::constant_operand<T>(pair[0], pair[1]), dst, 2 * count, sf);
}

// Limits only the low end; the checking wrappers below deal with large positive factors before
// they call it.
inline int clamp(int sf) { return sf < bound ? bound : sf; }

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

// ---- Kernels -----------------------------------------------------------------

#define NXR_ADDC_KERNELS(suffix, T, V, body)                                                             \
  NXR_EXPORT void NXR_DFT(ownsAddC_##suffix)(const T* s, V v, T* d, int len) { body(s, v, d, len, 0); }  \
  NXR_EXPORT void NXR_DFT(ownsAddC_##suffix##_PosSfs)(const T* s, V v, T* d, int len, int k) {           \
    body(s, v, d, len, k);                                                                              \
  }                                                                                                     \
  NXR_EXPORT void NXR_DFT(ownsAddC_##suffix##_NegSfs)(const T* s, V v, T* d, int len, int k) {           \
    body(s, v, d, len, -k);                                                                             \
  }
// With sf = 1 ties go to the even neighbour: a sum of 5 gives 2, a sum of 7 gives 4.
#define NXR_ADDC_HALVING(suffix, T, V, body)                                                             \
  NXR_EXPORT void NXR_DFT(ownsAddC_##suffix##_1Sfs)(const T* s, V v, T* d, int len) { body(s, v, d, len, 1); }
// The constant still matters in this mode, since it decides the sign of the sum: for int16_t, 5 +
// -5 stays 0, while 5 + -6 becomes -32768.
#define NXR_ADDC_BOUND(suffix, T, V, body)                                                               \
  NXR_EXPORT void NXR_DFT(ownsAddC_##suffix##_Bound)(const T* s, V v, T* d, int len) {                   \
    body(s, v, d, len, bound);                                                                          \
  }
// The constant comes first and d is both source and destination. As in the other kernels, k is the
// magnitude of the scale factor, and the NegSfs form negates it.
#define NXR_ADDC_IN_PLACE(suffix, T, V, body)                                                            \
  NXR_EXPORT void NXR_DFT(ownsAddC_##suffix##_I)(V v, T* d, int len) { body(d, v, d, len, 0); }          \
  NXR_EXPORT void NXR_DFT(ownsAddC_##suffix##_I_1Sfs)(V v, T* d, int len) { body(d, v, d, len, 1); }     \
  NXR_EXPORT void NXR_DFT(ownsAddC_##suffix##_I_PosSfs)(V v, T* d, int len, int k) { body(d, v, d, len, k); } \
  NXR_EXPORT void NXR_DFT(ownsAddC_##suffix##_I_NegSfs)(V v, T* d, int len, int k) { body(d, v, d, len, -k); }

// T is deduced from the pointers and from v alike, so the V given to a generator macro must be the
// element type itself when this body is used.
#define NXR_SCALAR_BODY(s, v, d, len, sf) add_scalar(s, v, d, len, sf)
// Here len counts complex elements; add_pair doubles it into values.
#define NXR_PAIR_BODY(s, v, d, len, sf) add_pair(s, v, d, len, sf)

// The byte list has no NXR_ADDC_BOUND entry because its bound kernels have a different signature
// and are written out below.
NXR_ADDC_KERNELS(8u, uint8_t, uint8_t, NXR_SCALAR_BODY)
NXR_ADDC_HALVING(8u, uint8_t, uint8_t, NXR_SCALAR_BODY)
NXR_ADDC_IN_PLACE(8u, uint8_t, uint8_t, NXR_SCALAR_BODY)
NXR_ADDC_KERNELS(16s, int16_t, int16_t, NXR_SCALAR_BODY)
NXR_ADDC_HALVING(16s, int16_t, int16_t, NXR_SCALAR_BODY)
NXR_ADDC_BOUND(16s, int16_t, int16_t, NXR_SCALAR_BODY)
NXR_ADDC_KERNELS(16sc, int16_t, uint32_t, NXR_PAIR_BODY)
NXR_ADDC_BOUND(16sc, int16_t, uint32_t, NXR_PAIR_BODY)

// The byte bound kernels take no constant: 255 for every non-zero source
// byte, 0 for the zero ones (the saturated sign of a sum with 0).
NXR_EXPORT void NXR_DFT(ownsAddC_8u_Bound)(const uint8_t* s, uint8_t* d, int len) {
  // The explicit template argument is required: a literal 0 would deduce int and conflict with
  // uint8_t.
  add_scalar<uint8_t>(s, 0, d, len, bound);
}
NXR_EXPORT void NXR_DFT(ownsAddC_8u_I_Bound)(uint8_t* d, int len) { add_scalar<uint8_t>(d, 0, d, len, bound); }

NXR_EXPORT void NXR_DFT(ownps_AddC_16u_Sfs)(const uint16_t* s, uint16_t v, uint16_t* d, int len, int sf) {
  // Takes sf as the caller gave it, so the clamp belongs here and callers need not apply it.
  add_scalar(s, v, d, len, clamp(sf));
}
NXR_EXPORT void NXR_DFT(ownps_AddC_16u_ISfs)(uint16_t v, uint16_t* d, int len, int sf) {
  add_scalar(static_cast<const uint16_t*>(d), v, d, len, clamp(sf));
}

#if defined(NXR_BUILD_IS_avx2)

// ---- Wrappers ----------------------------------------------------------------

NXR_EXPORT int NXR_DFT(kvqsAddC_8u_Sfs)(const uint8_t* s, uint8_t v, uint8_t* d, int len, int sf) {
  // Pointers are tested before the length, so a null pointer with len 0 reports the null pointer.
  if (s == nullptr || d == nullptr) return kvq_null_pointer;
  if (len <= 0) return kvq_size_error;
  if (sf == 0 && v == 0) return NXR_DFT(kvqsCopy_8u)(s, d, len);
  // From sf = 9 on every result is zero, sums of 257 and more included.
  if (sf > 8) return NXR_DFT(kvqsZero_8u)(d, len);
  // At sf = -8 a sum of 1 already becomes 256 and saturates to 255. A non-zero v makes each sum at
  // least 1, so a plain fill suffices; with v = 0 the source must be read, because zero bytes stay
  // 0. At sf = -7 a sum of 1 gives only 128, so the real arithmetic is needed.
  if (sf <= -8) {
    if (v != 0) return NXR_DFT(kvqsSet_8u)(255, d, len);
    NXR_DFT(ownsAddC_8u_Bound)(s, d, len);
    return kvq_ok;
  }
  // Only factors from -7 to 8 get this far, so no clamp is needed.
  add_scalar(s, v, d, len, sf);
  return kvq_ok;
}
NXR_EXPORT int NXR_DFT(kvqsAddC_8u_ISfs)(uint8_t v, uint8_t* d, int len, int sf) {
  return NXR_DFT(kvqsAddC_8u_Sfs)(d, v, d, len, sf);
}
NXR_EXPORT int NXR_DFT(kvqsAddC_16s_Sfs)(const int16_t* s, int16_t v, int16_t* d, int len, int sf) {
  if (s == nullptr || d == nullptr) return kvq_null_pointer;
  if (len <= 0) return kvq_size_error;
  if (sf == 0 && v == 0) return NXR_DFT(kvqsCopy_16s)(s, d, len);
  // Sums lie in [-65536, 65534]. At sf = 17 the extreme -65536 gives -0.5, a tie that rounds to 0;
  // at sf = 16 the sum 65534 still rounds to 1, so 16 must be computed.
  if (sf > 16) return NXR_DFT(kvqsZero_16s)(d, len);
  // No fill shortcut for low factors here: with signed values a non-zero v can still cancel a
  // source value, and that sum must give 0.
  add_scalar(s, v, d, len, clamp(sf));
  return kvq_ok;
}
NXR_EXPORT int NXR_DFT(kvqsAddC_16s_ISfs)(int16_t v, int16_t* d, int len, int sf) {
  return NXR_DFT(kvqsAddC_16s_Sfs)(d, v, d, len, sf);
}
NXR_EXPORT int NXR_DFT(kvqsAddC_16s_I)(int16_t v, int16_t* d, int len) {
  return NXR_DFT(kvqsAddC_16s_Sfs)(d, v, d, len, 0);
}
NXR_EXPORT int NXR_DFT(kvqsAddC_16sc_Sfs)(const int16_t* s, nxr_kvq_16sc v, int16_t* d, int len, int sf) {
  if (s == nullptr || d == nullptr) return kvq_null_pointer;
  if (len <= 0) return kvq_size_error;
  if (sf > 16) return NXR_DFT(kvqsZero_16sc)(d, len);
  uint32_t word;
  // This copy and the one in add_pair both keep byte order, so the first stored component of v
  // lands on the even positions.
  std::memcpy(&word, &v, sizeof word);
  add_pair(s, word, d, len, clamp(sf));
  return kvq_ok;
}
NXR_EXPORT int NXR_DFT(kvqsAddC_16sc_ISfs)(nxr_kvq_16sc v, int16_t* d, int len, int sf) {
  return NXR_DFT(kvqsAddC_16sc_Sfs)(d, v, d, len, sf);
}
NXR_EXPORT int NXR_DFT(kvqsAddC_16u_Sfs)(const uint16_t* s, uint16_t v, uint16_t* d, int len, int sf) {
  if (s == nullptr || d == nullptr) return kvq_null_pointer;
  if (len <= 0) return kvq_size_error;
  // Copying and zeroing act on bit patterns, so the signed 16-bit routines serve unsigned data
  // too.
  if (sf == 0 && v == 0) return NXR_DFT(kvqsCopy_16s)(reinterpret_cast<const int16_t*>(s), reinterpret_cast<int16_t*>(d), len);
  // The largest sum is 131070: at sf = 17 it still rounds to 1, at sf = 18 it falls just under 0.5
  // and gives 0.
  if (sf > 17) return NXR_DFT(kvqsZero_16s)(reinterpret_cast<int16_t*>(d), len);
  // As int16_t, -1 has all bits set, which reads back as 65535. At sf = -16 a sum of 1 becomes
  // 65536, so all sums with a non-zero v saturate.
  if (sf <= -16 && v != 0) return NXR_DFT(kvqsSet_16s)(-1, reinterpret_cast<int16_t*>(d), len);
  NXR_DFT(ownps_AddC_16u_Sfs)(s, v, d, len, sf);
  return kvq_ok;
}
NXR_EXPORT int NXR_DFT(kvqsAddC_16u_ISfs)(uint16_t v, uint16_t* d, int len, int sf) {
  return NXR_DFT(kvqsAddC_16u_Sfs)(d, v, d, len, sf);
}
NXR_EXPORT int NXR_DFT(kvqsAddC_32s_Sfs)(const int32_t* s, int32_t v, int32_t* d, int len, int sf) {
  if (s == nullptr || d == nullptr) return kvq_null_pointer;
  if (len <= 0) return kvq_size_error;
  if (sf == 0 && v == 0) return NXR_DFT(kvqsCopy_32s)(s, d, len);
  // The most negative sum, -2^32, gives -0.5 at sf = 33 and rounds to 0, while at sf = 32 sums
  // near 2^32 still round to 1.
  if (sf > 32) return NXR_DFT(kvqsZero_32s)(d, len);
  add_scalar(s, v, d, len, clamp(sf));
  return kvq_ok;
}
NXR_EXPORT int NXR_DFT(kvqsAddC_32s_ISfs)(int32_t v, int32_t* d, int len, int sf) {
  return NXR_DFT(kvqsAddC_32s_Sfs)(d, v, d, len, sf);
}
NXR_EXPORT int NXR_DFT(kvqsAddC_32sc_Sfs)(const int32_t* s, nxr_kvq_32sc v, int32_t* d, int len, int sf) {
  if (s == nullptr || d == nullptr) return kvq_null_pointer;
  if (len <= 0) return kvq_size_error;
  if (sf > 32) return NXR_DFT(kvqsZero_32sc)(d, len);
  uint64_t word;
  std::memcpy(&word, &v, sizeof word);
  // The zero and scaling limits of the real 32-bit form hold for each component, as the two are
  // added independently.
  add_pair(s, word, d, len, clamp(sf));
  return kvq_ok;
}
NXR_EXPORT int NXR_DFT(kvqsAddC_32sc_ISfs)(nxr_kvq_32sc v, int32_t* d, int len, int sf) {
  return NXR_DFT(kvqsAddC_32sc_Sfs)(d, v, d, len, sf);
}

#else

// ---- Members of the avx and SSE builds only ------------------------------------

NXR_ADDC_IN_PLACE(16s, int16_t, int16_t, NXR_SCALAR_BODY)
NXR_EXPORT void NXR_DFT(ownsAddC_16s_I_Bound)(int16_t v, int16_t* d, int len) { add_scalar(d, v, d, len, bound); }
NXR_ADDC_IN_PLACE(16sc, int16_t, uint32_t, NXR_PAIR_BODY)
NXR_ADDC_HALVING(16sc, int16_t, uint32_t, NXR_PAIR_BODY)
NXR_EXPORT void NXR_DFT(ownsAddC_16sc_I_Bound)(uint32_t v, int16_t* d, int len) { add_pair(d, v, d, len, bound); }
// The avx2 wrappers for 32-bit data call the add templates directly, so these named kernels are
// generated only in this branch.
NXR_ADDC_KERNELS(32s, int32_t, int32_t, NXR_SCALAR_BODY)
NXR_ADDC_HALVING(32s, int32_t, int32_t, NXR_SCALAR_BODY)
NXR_ADDC_IN_PLACE(32s, int32_t, int32_t, NXR_SCALAR_BODY)
NXR_ADDC_KERNELS(32sc, int32_t, uint64_t, NXR_PAIR_BODY)
NXR_ADDC_HALVING(32sc, int32_t, uint64_t, NXR_PAIR_BODY)
NXR_ADDC_IN_PLACE(32sc, int32_t, uint64_t, NXR_PAIR_BODY)

#endif

#undef NXR_ADDC_KERNELS
#undef NXR_ADDC_HALVING
#undef NXR_ADDC_BOUND
#undef NXR_ADDC_IN_PLACE
#undef NXR_SCALAR_BODY
#undef NXR_PAIR_BODY

}  // extern "C"
