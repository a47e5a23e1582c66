// Conjugation, conjugation in reverse order, and expansion of a real
// signal's packed half spectrum (CCS, Pack, Perm) into the whole
// conjugate-symmetric vector, for complex double, single and 16-bit data.
// Floating-point conjugation flips the sign bit of the imaginary part (NaN
// payloads and zeros keep their bits); 16-bit conjugation negates with
// saturation, so -32768 becomes 32767. The checking entries compute the
// packed layouts' index arithmetic and leave the element work to the
// conjugation, flip and one-pass extension kernels.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/build_tag.h"
#include "dft/primitives/conjugate_kernels.h"
#include "dft/primitives/conjugate_lanes.h"
#include "dft/primitives/element_access.h"
#include "dft/primitives/primitives.h"
#include "dft/primitives/vector_primitives.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;

// dst[i] = src[i] with every odd component (imaginary part) conjugated.
// Single components carry dst to a vector boundary when whole components
// can reach one; four vectors are loaded before any is stored, so dst may
// be src.
template <class S>
void conjugate_components(const S* src, S* dst, int64_t components) {
  using L = conjugation::lanes_of<S>;
  using V = typename L::vector;
  constexpr int64_t w = L::width;
  int64_t i = 0;
  const int64_t lead = conjugation::units_to_boundary(dst, sizeof(S), sizeof(V), components);
  for (; i < lead; ++i)
    write_element(dst + i,
                  (i & 1) ? L::conjugate_part(read_element(src + i)) : read_element(src + i));
  const typename L::operation op = L::phase(i & 1);
  for (; i + 4 * w <= components; i += 4 * w) {
    const V a = L::load(src + i), b = L::load(src + i + w), c = L::load(src + i + 2 * w), d = L::load(src + i + 3 * w);
    L::store(dst + i, L::apply(a, op));
    L::store(dst + i + w, L::apply(b, op));
    L::store(dst + i + 2 * w, L::apply(c, op));
    L::store(dst + i + 3 * w, L::apply(d, op));
  }
  for (; i + w <= components; i += w) L::store(dst + i, L::apply(L::load(src + i), op));
  for (; i < components; ++i)
    write_element(dst + i,
                  (i & 1) ? L::conjugate_part(read_element(src + i)) : read_element(src + i));
}

template <class C>
void conjugate_kernel(const C* src, C* dst, int64_t count);
template <>
void conjugate_kernel<double>(const double* src, double* dst, int64_t count) {
  NXR_DFT(ownsConj_64fc_Y8)(src, dst, static_cast<uint32_t>(count));
}
template <>
void conjugate_kernel<float>(const float* src, float* dst, int64_t count) {
  NXR_DFT(ownsConj_32fc_M7)(src, dst, static_cast<uint32_t>(count));
}
template <>
void conjugate_kernel<int16_t>(const int16_t* src, int16_t* dst, int64_t count) {
  NXR_DFT(ownsConj_16sc_M7)(src, dst, static_cast<uint32_t>(count));
}

template <class C>
void conjugate_in_place_kernel(C* data, int64_t count);
template <>
void conjugate_in_place_kernel<double>(double* data, int64_t count) {
  NXR_DFT(ownsConj_64fc_I_Y8)(data, static_cast<uint32_t>(count));
}
template <>
void conjugate_in_place_kernel<float>(float* data, int64_t count) {
  NXR_DFT(ownsConj_32fc_I_M7)(data, static_cast<uint32_t>(count));
}
template <>
void conjugate_in_place_kernel<int16_t>(int16_t* data, int64_t count) {
  NXR_DFT(ownsConj_16sc_I_M7)(data, static_cast<uint32_t>(count));
}

// dst[k] = conj src[count - 1 - k]; disjoint arrays.
template <class C>
void flip_kernel(const C* src, C* dst, int64_t count);
template <>
void flip_kernel<double>(const double* src, double* dst, int64_t count) {
  NXR_DFT(ownsConjFlip_64fc_M7)(src, dst, static_cast<uint32_t>(count));
}
template <>
void flip_kernel<float>(const float* src, float* dst, int64_t count) {
  NXR_DFT(ownsConjFlip_32fc_M7)(src, dst, static_cast<uint32_t>(count));
}
template <>
void flip_kernel<int16_t>(const int16_t* src, int16_t* dst, int64_t count) {
  NXR_DFT(ownsConjFlip_16sc_M7)(src, dst, static_cast<uint32_t>(count));
}

// The byte copy takes 32-bit lengths; a complex double vector of 2^31
// elements spans 32 GiB, so large copies go in pieces.
template <class C>
void copy_components(const C* src, C* dst, int64_t components) {
  constexpr int64_t piece = int64_t{1} << 30;
  const auto* from = reinterpret_cast<const uint8_t*>(src);
  auto* to = reinterpret_cast<uint8_t*>(dst);
  for (int64_t bytes = components * static_cast<int64_t>(sizeof(C)); bytes > 0; bytes -= piece) {
    const int64_t now = std::min(bytes, piece);
    NXR_DFT(ownsCopy_8u)(from, to, static_cast<int32_t>(now));
    from += now;
    to += now;
  }
}

// copy[j] = src[j], mirror[count - 1 - j] = conj src[j], from the top down.
void extend_kernel(const int16_t* src, int16_t* copy, int16_t* mirror, int64_t count) {
  NXR_DFT(ownsConjExtend_16sc_M7)(src, copy, mirror, static_cast<uint32_t>(count));
}

template <class C>
int conj_entry(const C* src, C* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  conjugate_kernel(src, dst, len);
  return kvq_ok;
}

template <class C>
int conj_in_place_entry(C* data, int32_t len) {
  if (data == nullptr) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  conjugate_in_place_kernel(data, len);
  return kvq_ok;
}

template <class C>
int flip_entry(const C* src, C* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  flip_kernel(src, dst, len);
  return kvq_ok;
}

// Below these lengths the 16-bit expansions copy and mirror in one pass;
// from them on the byte copy and the flip are faster.
constexpr int64_t ccs_one_pass_below = 64;
constexpr int64_t pack_one_pass_below = 172;
constexpr int64_t perm_one_pass_below = 68;

// CCS: X(0) .. X(h) are stored; the mirror dst[h + 1 + j] = conj X(c - j)
// reads only elements 1 .. c, which lie below h + 1, so in place it never
// reads what it has written.
template <class C>
int ccs_entry(const C* src, C* dst, int32_t len) {
  if (src == nullptr || dst == nullptr) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  const int64_t n = len, h = n / 2, c = (n - 1) / 2;
  if (src == dst) {
    if (c > 0) flip_kernel(dst + 2, dst + 2 * (h + 1), c);
    return kvq_ok;
  }
  if constexpr (std::is_same_v<C, int16_t>) {
    if (n < ccs_one_pass_below) {
      write_element(dst, read_element(src));
      write_element(dst + 1, read_element(src + 1));
      if (n % 2 == 0) {
        write_element(dst + 2 * h, read_element(src + 2 * h));
        write_element(dst + 2 * h + 1, read_element(src + 2 * h + 1));
      }
      if (c > 0) extend_kernel(src + 2, dst + 2, dst + 2 * (h + 1), c);
      return kvq_ok;
    }
  }
  copy_components(src, dst, 2 * (h + 1));
  if (c > 0) flip_kernel(src + 2, dst + 2 * (h + 1), c);
  return kvq_ok;
}

template <class C>
bool one_pass(int64_t n, bool perm) {
  return std::is_same_v<C, int16_t> && n < (perm ? perm_one_pass_below : pack_one_pass_below);
}

// Pack and Perm in place: pair k sits at components first + 2(k - 1) and
// moves up to components 2k, 2k + 1. The mirrors land above the N input
// components, so they are written first, straight from the pairs; the
// 16-bit one-pass kernel moves and mirrors from the top down, which never
// overwrites a pair still to be read. The separately stored real value of
// X(N/2) is read before anything moves.
template <class C>
int packed_in_place(C* data, int32_t len, bool perm) {
  if (data == nullptr) return kvq_null_pointer;
  if (len < 1) return kvq_size_error;
  const int64_t n = len, h = n / 2, c = (n - 1) / 2;
  const bool even = n % 2 == 0;
  const int64_t first = perm && even ? 2 : 1;
  const C middle = even ? read_element(data + (perm ? 1 : n - 1)) : C{};
  if (c > 0) {
    if (first == 2) {
      flip_kernel(data + 2, data + 2 * (h + 1), c);
    } else if constexpr (std::is_same_v<C, int16_t>) {
      extend_kernel(data + 1, data + 2, data + 2 * (h + 1), c);
    } else {
      flip_kernel(data + 1, data + 2 * (h + 1), c);
      std::memmove(data + 2, data + 1, static_cast<size_t>(2 * c) * sizeof(C));
    }
  }
  if (even) {
    write_element(data + 2 * h, middle);
    write_element(data + 2 * h + 1, C{});
  }
  write_element(data + 1, C{});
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
  write_element(dst, read_element(src));
  write_element(dst + 1, C{});
  if (c > 0) {
    if (one_pass<C>(n, perm)) {
      if constexpr (std::is_same_v<C, int16_t>) extend_kernel(src + first, dst + 2, dst + 2 * (h + 1), c);
    } else {
      copy_components(src + first, dst + 2, 2 * c);
      flip_kernel(src + first, dst + 2 * (h + 1), c);
    }
  }
  if (even) {
    write_element(dst + 2 * h, read_element(src + (perm ? 1 : n - 1)));
    write_element(dst + 2 * h + 1, C{});
  }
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
  NXR_EXPORT int NXR_DFT(kvqsConj_##suffix##_I)(C * data, int32_t len) { return conj_in_place_entry(data, len); } \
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

// The complex-double conjugation exists under two names; both are one
// kernel, whose result does not depend on the path it takes.
void NXR_DFT(ownsConj_64fc_Y8)(const double* src, double* dst, uint32_t len) {
  conjugate_components(src, dst, 2 * int64_t{len});
}
void NXR_DFT(ownsConj_64fc_I_Y8)(double* srcDst, uint32_t len) {
  conjugate_components<double>(srcDst, srcDst, 2 * int64_t{len});
}
void NXR_DFT(ownsConj_64fc_M7)(const double* src, double* dst, uint32_t len) {
  conjugate_components(src, dst, 2 * int64_t{len});
}
void NXR_DFT(ownsConj_64fc_I_M7)(double* srcDst, uint32_t len) {
  conjugate_components<double>(srcDst, srcDst, 2 * int64_t{len});
}
void NXR_DFT(ownsConj_32fc_M7)(const float* src, float* dst, uint32_t len) {
  conjugate_components(src, dst, 2 * int64_t{len});
}
void NXR_DFT(ownsConj_32fc_I_M7)(float* srcDst, uint32_t len) {
  conjugate_components<float>(srcDst, srcDst, 2 * int64_t{len});
}
void NXR_DFT(ownsConj_16sc_M7)(const int16_t* src, int16_t* dst, uint32_t len) {
  conjugate_components(src, dst, 2 * int64_t{len});
}
void NXR_DFT(ownsConj_16sc_I_M7)(int16_t* srcDst, uint32_t len) {
  conjugate_components<int16_t>(srcDst, srcDst, 2 * int64_t{len});
}

}  // extern "C"
