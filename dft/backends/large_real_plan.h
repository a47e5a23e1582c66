// The plan of the large one-dimensional real backends (par_1d_r2c_s,
// par_1d_r2c_d): a real transform of even length N = m1 x m2 as m1 real
// transforms of length m2 over the decimated sequences x[j + m1 r], then
// m1-point complex transforms across them, with the twiddles exp(-2 pi i j
// k / N) formed as products of two entries of a chirp table c(l) = exp(-i
// pi l^2 / (2N)): (k + i)^2 - (i - k)^2 = 4 i k. The tables thus grow with
// m1 + m2, not with N, and each entry is computed after an exact integer
// reduction of its angle, so its accuracy does not degrade with N.
#ifndef NXR_DFT_BACKENDS_LARGE_REAL_PLAN_H
#define NXR_DFT_BACKENDS_LARGE_REAL_PLAN_H

#include <complex>
#include <cstdint>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/backends/teams.h"
#include "dft/primitives/dft_spec.h"
#include "service/machine.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::large_real {

template <class Real>
struct plan {
  int32_t packed_format;  // at commit: CCS, PERM or CCE
  int32_t placement;
  uint64_t m1;  // decimated sequences; length of the complex transforms
  uint64_t m2;  // length of each sequence and of the real transforms; even
  // t[j] = exp(-i pi j / m1), j < m1: the Nyquist values' twiddles.
  std::complex<Real>* twiddles;
  // m1 + 2 m2 + 1 values, c(l) at index m2 + l for -(m2 - 1) <= l < m1 + m2.
  std::complex<Real>* chirp;
  void* forward_real;
  void* inverse_real;
  void* complex_spec;
  int32_t complex_work;
  int32_t forward_real_work;
  int32_t inverse_real_work;

  const std::complex<Real>* chirp_at(int64_t l) const { return chirp + int64_t(m2) + l; }
};

// N = m1 x m2 with m2 even: the factors of N/2 in increasing order go to
// the shorter side, m1 kept at most 512 (but for a first factor above it),
// so the complex transforms stay short and the long work is real.
struct factors {
  uint64_t m1;
  uint64_t m2;
};
inline factors factorise(uint64_t n) {
  uint64_t rest = n / 2, m1 = 1, m2 = 2;
  if (rest % 9 == 0) {
    rest /= 9;
    m1 = 3;
    m2 = 6;
  }
  if (rest % 25 == 0) {
    rest /= 25;
    m1 *= 5;
    m2 *= 5;
  }
  for (uint64_t d = 2; rest > 1;) {
    // Past the square root what is left is prime: the walk would reach it.
    if (d * d > rest) d = rest;
    if (rest % d != 0) {
      ++d;
      continue;
    }
    rest /= d;
    if (m1 < m2 && (m1 == 1 || d * m1 <= 512))
      m1 *= d;
    else
      m2 *= d;
  }
  return {m1, m2};
}

// exp(-2 pi i a / m) for 0 <= a < m, the angle reduced exactly to the first
// octant in integers before any rounding.
template <class Real>
std::complex<Real> unit_root(uint64_t a, uint64_t m) {
  Real sine_sign = 1, cosine_sign = 1;
  if (2 * a >= m) {
    a = m - a;
    sine_sign = -1;
  }
  const auto drop_twos = [&] {
    while (m > 1 && ((a | m) & 1) == 0) {
      a >>= 1;
      m >>= 1;
    }
  };
  drop_twos();
  if (4 * a >= m) {
    a = m - 2 * a;
    m = 2 * m;
    cosine_sign = -1;
  }
  drop_twos();
  const bool direct = 8 * a < m;
  const uint64_t numerator = direct ? a : m - 4 * a;
  const uint64_t denominator = direct ? m : 4 * m;
  Real sine, cosine;
  if constexpr (sizeof(Real) == 8) {
    const double x = (double(numerator) * 6.283185307179586) / double(denominator);
    nxr_serv_libm_sincos(x, &sine, &cosine);
  } else {
    const float x = (float(numerator) * 6.2831855f) / float(denominator);
    nxr_serv_libm_sincosf(x, &sine, &cosine);
  }
  if (!direct) {
    const Real swap = sine;
    sine = cosine;
    cosine = swap;
  }
  return {cosine_sign * cosine, -sine_sign * sine};
}

template <class Real>
struct table_context {
  std::complex<Real>* twiddles;
  std::complex<Real>* chirp_zero;  // c(0)
  uint64_t m1, m2, n;
};

// Thread 0 fills the twiddle row; the chirp indices are dealt in groups of
// 8 by the balanced split, each thread also writing the mirrored c(-l) of
// its own l < m2, so no two threads write one entry.
template <class Real>
int fill_tables(int ithr, int nthr, void* context, void*, void*, void*) {
  const auto& ctx = *static_cast<const table_context<Real>*>(context);
  if (ithr == 0)
    for (uint64_t j = 0; j < ctx.m1; ++j) ctx.twiddles[j] = unit_root<Real>(j, 2 * ctx.m1);
  const uint64_t modulus = 4 * ctx.n;
  const range mine = column_groups(int64_t(ctx.m1 + ctx.m2), 8, ithr, nthr, balanced_share);
  for (int64_t l = mine.first; l < mine.end; ++l) {
    const uint64_t square = uint64_t(l) * uint64_t(l);
    const std::complex<Real> value = unit_root<Real>(square % modulus, modulus);
    ctx.chirp_zero[l] = value;
    if (uint64_t(l) < ctx.m2) ctx.chirp_zero[-l] = value;
  }
  return 0;
}

// The primitive-layer transforms of one precision: creation, work size,
// release and the in-place calls.
template <class Real>
struct primitives {
  static constexpr bool wide = sizeof(Real) == 8;
  static int real_spec(void** spec, int32_t n) {
    if constexpr (wide) return NXR_DFT(kvqsDFTInitAlloc_R_64f)(spec, n, 8, 0);
    else return NXR_DFT(kvqsDFTInitAlloc_R_32f)(spec, n, 8, 0);
  }
  static int complex_spec(void** spec, int32_t n) {
    if constexpr (wide) return NXR_DFT(kvqsDFTInitAlloc_C_64fc)(spec, n, 8, 0);
    else return NXR_DFT(kvqsDFTInitAlloc_C_32fc)(spec, n, 8, 0);
  }
  static int real_work(const void* spec, int32_t* size) {
    if constexpr (wide) return NXR_DFT(kvqsDFTGetBufSize_R_64f)(spec, size);
    else return NXR_DFT(kvqsDFTGetBufSize_R_32f)(spec, size);
  }
  static int complex_work(const void* spec, int32_t* size) {
    if constexpr (wide) return NXR_DFT(kvqsDFTGetBufSize_C_64fc)(spec, size);
    else return NXR_DFT(kvqsDFTGetBufSize_C_32fc)(spec, size);
  }
  static void free_real(void* spec) {
    if constexpr (wide) NXR_DFT(kvqsDFTFree_R_64f)(spec);
    else NXR_DFT(kvqsDFTFree_R_32f)(spec);
  }
  static void free_complex(void* spec) {
    if constexpr (wide) NXR_DFT(kvqsDFTFree_C_64fc)(spec);
    else NXR_DFT(kvqsDFTFree_C_32fc)(spec);
  }
  static int real_forward(Real* data, const void* spec, uint8_t* work) {
    if constexpr (wide) return NXR_DFT(kvqsDFTFwd_RToPerm_64f)(data, data, spec, work);
    else return NXR_DFT(kvqsDFTFwd_RToPerm_32f)(data, data, spec, work);
  }
  static int real_inverse(Real* data, const void* spec, uint8_t* work) {
    if constexpr (wide) return NXR_DFT(kvqsDFTInv_PermToR_64f)(data, data, spec, work);
    else return NXR_DFT(kvqsDFTInv_PermToR_32f)(data, data, spec, work);
  }
  static int complex_forward(std::complex<Real>* data, const void* spec, uint8_t* work) {
    Real* values = reinterpret_cast<Real*>(data);
    if constexpr (wide) return NXR_DFT(kvqsDFTFwd_CToC_64fc)(values, values, spec, work);
    else return NXR_DFT(kvqsDFTFwd_CToC_32fc)(values, values, spec, work);
  }
  static int complex_inverse(std::complex<Real>* data, const void* spec, uint8_t* work) {
    Real* values = reinterpret_cast<Real*>(data);
    if constexpr (wide) return NXR_DFT(kvqsDFTInv_CToC_64fc)(values, values, spec, work);
    else return NXR_DFT(kvqsDFTInv_CToC_32fc)(values, values, spec, work);
  }
};

// Everything the plan holds, each field released once and cleared.
template <class Real>
void release_plan(plan<Real>* p) {
  if (p == nullptr) return;
  nxr_serv_free(p->twiddles);
  nxr_serv_free(p->chirp);
  p->twiddles = p->chirp = nullptr;
  if (p->forward_real != nullptr) primitives<Real>::free_real(p->forward_real);
  if (p->inverse_real != nullptr) primitives<Real>::free_real(p->inverse_real);
  if (p->complex_spec != nullptr) primitives<Real>::free_complex(p->complex_spec);
  p->forward_real = p->inverse_real = p->complex_spec = nullptr;
  nxr_serv_free(p);
}

inline int primitive_status(int status) {
  return status == 0 ? 0 : NXR_DFT(transfer_kvq_nxr_error)(status);
}

// Builds the plan into the descriptor's private block: 0, 1 out of memory,
// or the translated primitive status, with nothing left behind on failure.
template <class Real>
int build_plan(dfti_descriptor* d) {
  using element = std::complex<Real>;
  auto* p = static_cast<plan<Real>*>(nxr_serv_calloc(1, sizeof(plan<Real>), 256));
  if (p == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
  d->backend_block = p;
  p->packed_format = d->packed_format;
  p->placement = d->placement;
  const uint64_t n = uint64_t(d->committed_lengths.items[0].n);
  const factors f = factorise(n);
  p->m1 = f.m1;
  p->m2 = f.m2;
  const auto fail = [&](int status) {
    release_plan(p);
    d->backend_block = nullptr;
    return status;
  };
  p->twiddles = static_cast<element*>(nxr_serv_malloc(p->m1 * sizeof(element), 256));
  if (p->twiddles == nullptr) return fail(DFTI_STATUS_OUT_OF_MEMORY);
  p->chirp = static_cast<element*>(nxr_serv_malloc((p->m1 + 2 * p->m2 + 1) * sizeof(element), 256));
  if (p->chirp == nullptr) return fail(DFTI_STATUS_OUT_OF_MEMORY);
  table_context<Real> tables{p->twiddles, p->chirp + p->m2, p->m1, p->m2, n};
  const uint64_t entries = p->m1 + p->m2;
  const int team = entries < uint64_t(d->thread_count) ? int(entries) : d->thread_count;
  run_team(d, team > 0 ? team : 1, fill_tables<Real>, &tables);
  using prim = primitives<Real>;
  int status = prim::real_spec(&p->forward_real, int32_t(p->m2));
  if (status == 0) status = prim::real_work(p->forward_real, &p->forward_real_work);
  if (status == 0) status = prim::real_spec(&p->inverse_real, int32_t(p->m2));
  if (status == 0) status = prim::real_work(p->inverse_real, &p->inverse_real_work);
  if (status == 0) status = prim::complex_spec(&p->complex_spec, int32_t(p->m1));
  if (status == 0) status = prim::complex_work(p->complex_spec, &p->complex_work);
  if (status != 0) return fail(primitive_status(status));
  return 0;
}

}  // namespace NXR_BUILD_NS::backend::large_real

#endif
