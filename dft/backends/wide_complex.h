// Complex arithmetic on whole 512-bit registers of interleaved values (4
// double or 8 single complex numbers) for the backends of the AVX-512
// builds: products formed with the explicit fused forms (the multiply-add
// of the real parts and the multiply-subtract of the imaginary parts in one
// instruction), broadcasts of one complex value and masked partial rows.
// Foundation instructions only, so the coprocessor-class build takes them
// as they stand.
#ifndef NXR_DFT_BACKENDS_WIDE_COMPLEX_H
#define NXR_DFT_BACKENDS_WIDE_COMPLEX_H

#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
// The contract header brings the intrinsics in quietly (see there).
#include "common/simd.h"

#if !defined(__AVX512F__)
#error "the wide complex helpers belong to the builds of 512 bits"
#endif

namespace NXR_BUILD_NS::backend::wide {

template <class Real>
struct lanes;

template <>
struct lanes<double> {
  using vec = __m512d;
  static constexpr int64_t complex = 4;
  static vec load(const double* p) { return _mm512_loadu_pd(p); }
  static void store(double* p, vec v) { _mm512_storeu_pd(p, v); }
  // The first `count` complex values; the rest read as zero, written not at all.
  static __mmask8 mask(int64_t count) { return __mmask8((1u << (2 * count)) - 1u); }
  static vec load(const double* p, __mmask8 m) { return _mm512_maskz_loadu_pd(m, p); }
  static void store(double* p, vec v, __mmask8 m) { _mm512_mask_storeu_pd(p, m, v); }
  // One 128-bit load repeated in every lane pair (a foundation instruction;
  // the per-element form made the compiler insert halves one at a time).
  static vec broadcast(const double* p) {
    return _mm512_castps_pd(_mm512_broadcast_f32x4(_mm_castpd_ps(_mm_loadu_pd(p))));
  }
  static vec dup_real(vec v) { return _mm512_shuffle_pd(v, v, 0x00); }
  static vec dup_imag(vec v) { return _mm512_shuffle_pd(v, v, 0xFF); }
  static vec swap(vec v) { return _mm512_shuffle_pd(v, v, 0x55); }
  // a * b
  static vec mul(vec a, vec b) {
    return _mm512_fmaddsub_pd(a, dup_real(b), _mm512_mul_pd(swap(a), dup_imag(b)));
  }
  // a * conj(b)
  static vec mul_conj(vec a, vec b) {
    return _mm512_fmsubadd_pd(a, dup_real(b), _mm512_mul_pd(swap(a), dup_imag(b)));
  }
};

template <>
struct lanes<float> {
  using vec = __m512;
  static constexpr int64_t complex = 8;
  static vec load(const float* p) { return _mm512_loadu_ps(p); }
  static void store(float* p, vec v) { _mm512_storeu_ps(p, v); }
  static __mmask16 mask(int64_t count) { return __mmask16((1u << (2 * count)) - 1u); }
  static vec load(const float* p, __mmask16 m) { return _mm512_maskz_loadu_ps(m, p); }
  static void store(float* p, vec v, __mmask16 m) { _mm512_mask_storeu_ps(p, m, v); }
  static vec broadcast(const float* p) {
    double pair;
    std::memcpy(&pair, p, sizeof(pair));
    return _mm512_castpd_ps(_mm512_set1_pd(pair));
  }
  static vec dup_real(vec v) { return _mm512_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 0, 0)); }
  static vec dup_imag(vec v) { return _mm512_shuffle_ps(v, v, _MM_SHUFFLE(3, 3, 1, 1)); }
  static vec swap(vec v) { return _mm512_shuffle_ps(v, v, _MM_SHUFFLE(2, 3, 0, 1)); }
  static vec mul(vec a, vec b) {
    return _mm512_fmaddsub_ps(a, dup_real(b), _mm512_mul_ps(swap(a), dup_imag(b)));
  }
  static vec mul_conj(vec a, vec b) {
    return _mm512_fmsubadd_ps(a, dup_real(b), _mm512_mul_ps(swap(a), dup_imag(b)));
  }
};

// dst[i] = (a[i] * b[i]) * conj(c[i]) for i < count, a whole register at a
// time and the last partial one masked; dst may be a.
template <class Real>
inline void triple_product(Real* dst, const Real* a, const Real* b, const Real* c, int64_t count) {
  using L = lanes<Real>;
  const int64_t step = L::complex;
  int64_t i = 0;
  for (; i + step <= count; i += step) {
    const auto p = L::mul(L::load(a + 2 * i), L::load(b + 2 * i));
    L::store(dst + 2 * i, L::mul_conj(p, L::load(c + 2 * i)));
  }
  if (i < count) {
    const auto m = L::mask(count - i);
    const auto p = L::mul(L::load(a + 2 * i, m), L::load(b + 2 * i, m));
    L::store(dst + 2 * i, L::mul_conj(p, L::load(c + 2 * i, m)), m);
  }
}

}  // namespace NXR_BUILD_NS::backend::wide

#endif
