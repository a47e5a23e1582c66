// Even-length real DFT through a complex DFT of half the length: the N
// reals are read as N/2 complex values x[2m] + i x[2m+1]; after their
// complex DFT Z, one pass over the pairs (Z[k], Z[M-k]) yields the spectrum
// of the reals in Perm order, in place. The inverse pass builds 2Z from a
// Perm spectrum, whose unnormalised inverse complex DFT is the unnormalised
// inverse real DFT read as interleaved pairs.
//
// The factors 1/2 of the forward step live in its table, so each pair costs
// one complex product.
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/element_access.h"
#include "dft/primitives/real_recombination_lanes.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;

inline int32_t entry_count(int32_t n) { return (n + 3) / 4; }

uint8_t* fill_forward(int32_t n, const float* base, float* table) {
  const int32_t entries = entry_count(n);
  for (int32_t j = 0; j < entries; ++j) {
    const float re = base[2 * (j + 1)], im = base[2 * (j + 1) + 1];
    table[2 * j] = 0.5f * re;
    // 0.5 - 0.5 sin, rounded once from double.
    table[2 * j + 1] = static_cast<float>(__builtin_fma(0.5, static_cast<double>(im), 0.5));
  }
  return reinterpret_cast<uint8_t*>(table + 2 * entries);
}

uint8_t* fill_inverse(int32_t n, const float* base, float* table) {
  const int32_t entries = entry_count(n);
  for (int32_t j = 0; j < entries; ++j) {
    table[2 * j] = base[2 * (j + 1)];
    table[2 * j + 1] = base[2 * (j + 1) + 1];
  }
  return reinterpret_cast<uint8_t*>(table + 2 * entries);
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

int32_t NXR_DFT(ownsGetSizeTabDftFwdRec_32f)(int32_t n) {
  return static_cast<int32_t>(round_up_64(int64_t{8} * entry_count(n)));
}
int32_t NXR_DFT(ownsGetSizeTabDftInvRec_32f)(int32_t n) {
  return static_cast<int32_t>(round_up_64(int64_t{8} * entry_count(n)));
}
uint8_t* NXR_DFT(ownsInitTabDftFwdRec_32f)(int32_t n, const float* base, void* memory) {
  return fill_forward(n, base, align_64(static_cast<float*>(memory)));
}
uint8_t* NXR_DFT(ownsInitTabDftInvRec_32f)(int32_t n, const float* base, void* memory) {
  return fill_inverse(n, base, align_64(static_cast<float*>(memory)));
}
void* NXR_DFT(ownsCreateTabDftFwdRec_32f)(int32_t n, const float* base) {
  auto table = static_cast<float*>(NXR_DFT(kvqsMalloc_8u)(8 * entry_count(n)));
  if (table != nullptr) fill_forward(n, base, table);
  return table;
}
void* NXR_DFT(ownsCreateTabDftInvRec_32f)(int32_t n, const float* base) {
  auto table = static_cast<float*>(NXR_DFT(kvqsMalloc_8u)(8 * entry_count(n)));
  if (table != nullptr) fill_inverse(n, base, table);
  return table;
}

void NXR_DFT(ownsrDftFwdRecombine_32f)(float* data, int32_t half, const void* table) {
  const float* factors = static_cast<const float*>(table);
  const float z0_re = read_element(data), z0_im = read_element(data + 1);
  write_element(data, z0_re + z0_im);
  write_element(data + 1, z0_re - z0_im);
  const int32_t first = recombination_lanes::forward(data, half, factors);
  for (int32_t k = first; 2 * k <= half; ++k) {
    float* a = data + 2 * k;
    float* b = data + 2 * (half - k);
    if (a == b) {  // the middle element of an even half length
      write_element(a + 1, -read_element(a + 1));
      break;
    }
    const float p0 = factors[2 * (k - 1)], p1 = factors[2 * (k - 1) + 1];
    const float zk_re = read_element(a), zk_im = read_element(a + 1), zm_re = read_element(b),
                zm_im = read_element(b + 1);
    const float d_re = zk_re - zm_re, d_im = zk_im + zm_im;
    const float u_re = simd::mul_add(d_re, p1, d_im * p0);
    const float u_im = simd::mul_add(d_im, p1, -(d_re * p0));
    write_element(a, u_re + zm_re);
    write_element(a + 1, u_im - zm_im);
    write_element(b, zk_re - u_re);
    write_element(b + 1, u_im - zk_im);
  }
}

void NXR_DFT(ownsrDftInvRecombine_32f)(const float* src, float* dst, int32_t half,
                                       const void* table) {
  const float* factors = static_cast<const float*>(table);
  const float r0 = read_element(src), r_half = read_element(src + 1);
  write_element(dst, r0 + r_half);
  write_element(dst + 1, r0 - r_half);
  const int32_t first = recombination_lanes::inverse(src, dst, half, factors);
  for (int32_t k = first; 2 * k <= half; ++k) {
    const float* a = src + 2 * k;
    const float* b = src + 2 * (half - k);
    if (a == b) {
      const float re = read_element(a), im = read_element(a + 1);
      write_element(dst + 2 * k, 2.0f * re);
      write_element(dst + 2 * k + 1, -2.0f * im);
      break;
    }
    const float p0 = factors[2 * (k - 1)], p1 = factors[2 * (k - 1) + 1];
    const float xk_re = read_element(a), xk_im = read_element(a + 1), xm_re = read_element(b),
                xm_im = read_element(b + 1);
    const float s_re = xk_re + xm_re, s_im = xk_im - xm_im;
    const float d_re = xk_re - xm_re, d_im = xk_im + xm_im;
    const float v_re = simd::mul_add(d_re, p1, -(d_im * p0));
    const float v_im = simd::mul_add(d_im, p1, d_re * p0);
    write_element(dst + 2 * k, s_re + v_re);
    write_element(dst + 2 * k + 1, s_im + v_im);
    write_element(dst + 2 * (half - k), s_re - v_re);
    write_element(dst + 2 * (half - k) + 1, v_im - s_im);
  }
}

}  // extern "C"
