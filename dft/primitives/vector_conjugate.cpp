// Conjugation, conjugation in reverse order, and expansion of a real
// signal's packed half spectrum (CCS, Pack, Perm) into the whole
// conjugate-symmetric vector, for complex double, single and 16-bit data.
// Floating-point conjugation flips the sign bit of the imaginary part (NaN
// payloads and zeros keep their bits); 16-bit conjugation negates with
// saturation, so -32768 becomes 32767.
#include <bit>
#include <cstdint>
#include <type_traits>
#include <cstring>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primitives/primitives.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;

inline float negate(float x) { return std::bit_cast<float>(std::bit_cast<uint32_t>(x) ^ 0x80000000u); }
inline double negate(double x) { return std::bit_cast<double>(std::bit_cast<uint64_t>(x) ^ (uint64_t{1} << 63)); }
inline int16_t negate(int16_t x) { return x == INT16_MIN ? INT16_MAX : static_cast<int16_t>(-x); }

template <class C>
struct vector_of {
  using type = void;
};
template <>
struct vector_of<float> {
  using type = simd::native_f32;
};
template <>
struct vector_of<double> {
  using type = simd::native_f64;
};

// dst[k] = conj src[k]; a block is loaded before it is stored, so dst may
// be src.
template <class C>
void conjugate(const C* src, C* dst, int64_t count) {
  int64_t i = 0;
  const int64_t scalars = 2 * count;
  if constexpr (!std::is_same_v<typename vector_of<C>::type, void>) {
    using V = typename vector_of<C>::type;
    constexpr int lanes = simd::lanes_of<V>;
    const V mask = simd::imag_sign_mask(V{});
    for (; i + lanes <= scalars; i += lanes) simd::store(dst + i, simd::flip_signs(simd::load<V>(src + i), mask));
  }
  for (; i < scalars; i += 2) {
    const C re = src[i], im = src[i + 1];
    dst[i] = re;
    dst[i + 1] = negate(im);
  }
}

// dst[k] = conj src[count - 1 - k]; the arrays must be disjoint.
template <class C>
void conjugate_reversed(const C* src, C* dst, int64_t count) {
  for (int64_t k = 0; k < count; ++k) {
    dst[2 * k] = src[2 * (count - 1 - k)];
    dst[2 * k + 1] = negate(src[2 * (count - 1 - k) + 1]);
  }
}

template <class C>
int conj_entry(const C* src, C* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  conjugate(src, dst, len);
  return kvq_ok;
}

template <class C>
int flip_entry(const C* src, C* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  conjugate_reversed(src, dst, len);
  return kvq_ok;
}

// CCS: X(0) .. X(h) are stored; the mirror dst[h + 1 + j] = conj X(c - j)
// reads only elements 1 .. c, which lie below h + 1, so in place it never
// reads what it has written.
template <class C>
int ccs_entry(const C* src, C* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  const int64_t n = len, h = n / 2, c = (n - 1) / 2;
  if (src != dst) std::memmove(dst, src, static_cast<size_t>(2 * (h + 1)) * sizeof(C));
  conjugate_reversed(dst + 2, dst + 2 * (h + 1), c);
  return kvq_ok;
}

// Pack and Perm in place: pair k sits at components first + 2(k - 1) and
// moves up to components 2k, 2k + 1; descending k reads every pair before
// anything overwrites it, and the mirrors land above the N input
// components. The separately stored real value of X(N/2) is read first.
template <class C>
int packed_in_place(C* data, int32_t len, bool perm) {
  if (data == nullptr) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  const int64_t n = len, h = n / 2, c = (n - 1) / 2;
  const bool even = n % 2 == 0;
  const int64_t first = perm && even ? 2 : 1;
  const C middle = even ? (perm ? data[1] : data[n - 1]) : C{};
  for (int64_t k = c; k >= 1; --k) {
    const C re = data[first + 2 * (k - 1)], im = data[first + 2 * (k - 1) + 1];
    data[2 * k] = re;
    data[2 * k + 1] = im;
    data[2 * (n - k)] = re;
    data[2 * (n - k) + 1] = negate(im);
  }
  if (even) {
    data[2 * h] = middle;
    data[2 * h + 1] = C{};
  }
  data[1] = C{};
  return kvq_ok;
}

template <class C>
int packed_copy(const C* src, C* dst, int32_t len, bool perm) {
  if (src == dst) return packed_in_place(dst, len, perm);
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  const int64_t n = len, h = n / 2, c = (n - 1) / 2;
  const bool even = n % 2 == 0;
  const int64_t first = perm && even ? 2 : 1;
  dst[0] = src[0];
  dst[1] = C{};
  std::memcpy(dst + 2, src + first, static_cast<size_t>(2 * c) * sizeof(C));
  if (even) {
    dst[2 * h] = perm ? src[1] : src[n - 1];
    dst[2 * h + 1] = C{};
  }
  conjugate_reversed(src + first, dst + 2 * (n - c), c);
  return kvq_ok;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

#define NXR_CONJUGATION_FAMILY(suffix, C)                                                              \
  NXR_EXPORT int NXR_DFT(kvqsConj_##suffix)(const C* src, C* dst, int32_t len) {                      \
    return conj_entry(src, dst, len);                                                                 \
  }                                                                                                   \
  NXR_EXPORT int NXR_DFT(kvqsConj_##suffix##_I)(C * data, int32_t len) { return conj_entry<C>(data, data, len); } \
  NXR_EXPORT int NXR_DFT(kvqsConjFlip_##suffix)(const C* src, C* dst, int32_t len) {                  \
    return flip_entry(src, dst, len);                                                                 \
  }                                                                                                   \
  NXR_EXPORT int NXR_DFT(kvqsConjCcs_##suffix)(const C* src, C* dst, int32_t len) {                   \
    return ccs_entry(src, dst, len);                                                                  \
  }                                                                                                   \
  NXR_EXPORT int NXR_DFT(kvqsConjCcs_##suffix##_I)(C * data, int32_t len) { return ccs_entry<C>(data, data, len); } \
  NXR_EXPORT int NXR_DFT(kvqsConjPack_##suffix)(const C* src, C* dst, int32_t len) {                  \
    return packed_copy(src, dst, len, false);                                                         \
  }                                                                                                   \
  NXR_EXPORT int NXR_DFT(kvqsConjPack_##suffix##_I)(C * data, int32_t len) {                          \
    return packed_in_place(data, len, false);                                                         \
  }                                                                                                   \
  NXR_EXPORT int NXR_DFT(kvqsConjPerm_##suffix)(const C* src, C* dst, int32_t len) {                  \
    return packed_copy(src, dst, len, true);                                                          \
  }                                                                                                   \
  NXR_EXPORT int NXR_DFT(kvqsConjPerm_##suffix##_I)(C * data, int32_t len) {                          \
    return packed_in_place(data, len, true);                                                          \
  }

NXR_CONJUGATION_FAMILY(64fc, double)
NXR_CONJUGATION_FAMILY(32fc, float)
NXR_CONJUGATION_FAMILY(16sc, int16_t)
#undef NXR_CONJUGATION_FAMILY

}  // extern "C"
