// Even-length real DFT through a complex DFT of half the length, double
// precision. The reals x are read as M = N/2 complex values
// x[2m] + i x[2m+1]; with Z their DFT, one pass over the pairs
// (Z[k], Z[M-k]) yields the Perm spectrum of the reals in place. The
// inverse pass builds 2Z from a Perm spectrum, so that the unnormalised
// inverse complex DFT of length M gives the unnormalised inverse real DFT.
//
// The table stores its entries in blocks of two, (p0, p0', p1, p1'), so that
// vector code can fetch two consecutive p0 and two p1 with one 16-byte load
// each; the builder always writes whole blocks. The forward table carries
// the factors 1/2, so each pair costs one complex product.
#include "dft/primitives/real_recombination_64f.h"

#include <climits>
#include <cstdint>

#include "common/simd.h"
#include "dft/primitives/element_access.h"
#include "dft/primitives/primitives.h"
#include "dft/primitives/real_recombination_lanes.h"

namespace NXR_BUILD_NS {
namespace {

using namespace nxr::primitives;

inline int32_t entry_count(int32_t n) { return (n + 3) / 4; }
inline int32_t block_count(int32_t n) { return (entry_count(n) + 1) / 2; }
inline int64_t table_bytes(int32_t n) { return int64_t{32} * block_count(n); }

// Entry j belongs to k = j + 1; p0 sits at double 4*(j/2) + (j%2), p1 two
// doubles after it.
inline int64_t p0_index(int32_t j) { return int64_t{4} * (j / 2) + (j % 2); }

uint8_t* fill_forward(int32_t n, const double* base, double* table) {
  const int32_t entries = 2 * block_count(n);
  for (int32_t j = 0; j < entries; ++j) {
    const double re = base[2 * (j + 1)], im = base[2 * (j + 1) + 1];
    table[p0_index(j)] = 0.5 * re;
    // 0.5 - 0.5 sin with a single rounding.
    table[p0_index(j) + 2] = __builtin_fma(0.5, im, 0.5);
  }
  return reinterpret_cast<uint8_t*>(table) + table_bytes(n);
}

uint8_t* fill_inverse(int32_t n, const double* base, double* table) {
  const int32_t entries = 2 * block_count(n);
  for (int32_t j = 0; j < entries; ++j) {
    table[p0_index(j)] = base[2 * (j + 1)];
    table[p0_index(j) + 2] = base[2 * (j + 1) + 1];
  }
  return reinterpret_cast<uint8_t*>(table) + table_bytes(n);
}

void* create(int32_t n, const double* base, uint8_t* (*fill)(int32_t, const double*, double*)) {
  const int64_t bytes = table_bytes(n);
  // The allocator takes a 32-bit count; a table that does not fit is
  // refused instead of being allocated short.
  if (n < 2 || bytes > INT32_MAX) return nullptr;
  auto table = static_cast<double*>(NXR_DFT(kvqsMalloc_8u)(static_cast<int32_t>(bytes)));
  if (table != nullptr) fill(n, base, table);
  return table;
}

}  // namespace
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS;

extern "C" {

int32_t NXR_DFT(ownsGetSizeTabDftFwdRec_64f)(int32_t n) {
  return static_cast<int32_t>(round_up_64(table_bytes(n)));
}
int32_t NXR_DFT(ownsGetSizeTabDftInvRec_64f)(int32_t n) {
  return static_cast<int32_t>(round_up_64(table_bytes(n)));
}
uint8_t* NXR_DFT(ownsInitTabDftFwdRec_64f)(int32_t n, const double* base, void* memory) {
  return fill_forward(n, base, align_64(static_cast<double*>(memory)));
}
uint8_t* NXR_DFT(ownsInitTabDftInvRec_64f)(int32_t n, const double* base, void* memory) {
  return fill_inverse(n, base, align_64(static_cast<double*>(memory)));
}
void* NXR_DFT(ownsCreateTabDftFwdRec_64f)(int32_t n, const double* base) {
  return create(n, base, fill_forward);
}
void* NXR_DFT(ownsCreateTabDftInvRec_64f)(int32_t n, const double* base) {
  return create(n, base, fill_inverse);
}

void NXR_DFT(ownsrDftFwdRecombine_64f)(double* data, int32_t half, const void* table) {
  const double* factors = static_cast<const double*>(table);
  const double z0_re = read_element(data), z0_im = read_element(data + 1);
  write_element(data, z0_re + z0_im);
  write_element(data + 1, z0_re - z0_im);
  const int32_t first = recombination_lanes::forward(data, half, factors);
  for (int32_t k = first; 2 * k < half; ++k) {
    double* a = data + 2 * int64_t{k};
    double* b = data + 2 * int64_t{half - k};
    const double p0 = factors[p0_index(k - 1)], p1 = factors[p0_index(k - 1) + 2];
    // Both partners are read before either is written.
    const double zk_re = read_element(a), zk_im = read_element(a + 1), zm_re = read_element(b),
                 zm_im = read_element(b + 1);
    const double d_re = zk_re - zm_re, d_im = zk_im + zm_im;
    const double u_re = simd::mul_add(d_re, p1, d_im * p0);
    const double u_im = simd::mul_add(d_im, p1, -(d_re * p0));
    write_element(a, u_re + zm_re);
    write_element(a + 1, u_im - zm_im);
    write_element(b, zk_re - u_re);
    write_element(b + 1, u_im - zk_im);
  }
  // The middle element of an even half length is its own partner.
  if (half % 2 == 0 && half > 0) write_element(data + half + 1, -read_element(data + half + 1));
}

void NXR_DFT(ownsrDftInvRecombine_64f)(const double* src, double* dst, int32_t half,
                                       const void* table) {
  const double* factors = static_cast<const double*>(table);
  const double r0 = read_element(src), r_half = read_element(src + 1);
  write_element(dst, r0 + r_half);
  write_element(dst + 1, r0 - r_half);
  const int32_t first = recombination_lanes::inverse(src, dst, half, factors);
  for (int32_t k = first; 2 * k < half; ++k) {
    const double* a = src + 2 * int64_t{k};
    const double* b = src + 2 * int64_t{half - k};
    const double p0 = factors[p0_index(k - 1)], p1 = factors[p0_index(k - 1) + 2];
    const double xk_re = read_element(a), xk_im = read_element(a + 1), xm_re = read_element(b),
                 xm_im = read_element(b + 1);
    const double s_re = xk_re + xm_re, s_im = xk_im - xm_im;
    const double d_re = xk_re - xm_re, d_im = xk_im + xm_im;
    const double v_re = simd::mul_add(d_re, p1, -(d_im * p0));
    const double v_im = simd::mul_add(d_im, p1, d_re * p0);
    write_element(dst + 2 * int64_t{k}, s_re + v_re);
    write_element(dst + 2 * int64_t{k} + 1, s_im + v_im);
    write_element(dst + 2 * int64_t{half - k}, s_re - v_re);
    write_element(dst + 2 * int64_t{half - k} + 1, v_im - s_im);
  }
  if (half % 2 == 0 && half > 0) {
    const double re = read_element(src + half), im = read_element(src + half + 1);
    write_element(dst + half, 2.0 * re);
    write_element(dst + half + 1, -2.0 * im);
  }
}

}  // extern "C"
