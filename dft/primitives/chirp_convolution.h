// DFT of any length N as a circular convolution (Bluestein's chirp-z
// method), for either precision: with the chirp c[k] = exp(-i pi k^2 / N),
// X = c * ((c x) conv conj(c)). The convolution runs through an inner
// complex transform of length L >= 2N - 1; the filter's spectrum, with the
// 1/L of the inverse folded in, is computed once at initialisation. Both
// directions run the forward algorithm; the inverse reverses outputs
// 1..N-1. Each precision's exported entry points (chirp_convolution.cpp)
// bind these templates to their inner transform and vector primitives
// through chirp_engine<Real>. Internal to the folder.
//
// Work buffer: L complex values of convolution buffer, then the inner
// transform's own work buffer. Byte counts are formed in 64 bits; what does
// not fit the 32-bit answers and fields is refused with -6.
#ifndef NXR_DFT_PRIMITIVES_CHIRP_CONVOLUTION_H
#define NXR_DFT_PRIMITIVES_CHIRP_CONVOLUTION_H

#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primitives/element_access.h"
#include "dft/primitives/float_multiply.h"
#include "dft/primitives/primitives.h"

namespace NXR_BUILD_NS {

// Inner transform, vector primitives and root tables of one precision.
template <class Real>
struct chirp_engine;

namespace chirp {

using namespace nxr::primitives;

// Convolution lengths up to 8192 with factors 2, 3 and 5 only.
inline constexpr int32_t tbl_len_conv[31] = {
    128,  144,  160,  192,  200,  256,  288,  320,  384,  400,  512,  576,  640,  768,  800, 1024,
    1152, 1280, 1536, 1600, 2048, 2304, 2560, 3072, 3200, 4096, 4608, 5120, 6144, 6400, 8192};

template <class Real>
int32_t convolution_length(int32_t n) {
  const int64_t m = 2 * int64_t{n} - 1;
  int64_t length = 128;
  if (chirp_engine<Real>::factored_lengths && m <= 8192) {
    for (int i = 1; i < 31 && tbl_len_conv[i - 1] < m; ++i) length = tbl_len_conv[i];
    if (m <= 128) length = 128;
    return static_cast<int32_t>(length);
  }
  while (length < m) length *= 2;
  return static_cast<int32_t>(length);
}

template <class Real>
inline constexpr int64_t complex_bytes = 2 * sizeof(Real);

// c[k] = base[k^2 mod 2N], the index advanced without multiplication.
template <class Real>
void fill_chirp(int32_t n, const Real* base, Real* chirp) {
  int64_t q = 0;
  for (int64_t k = 0; k < n; ++k) {
    chirp[2 * k] = base[2 * q];
    chirp[2 * k + 1] = base[2 * q + 1];
    q += 2 * k + 1;
    if (q >= 2 * int64_t{n}) q -= 2 * int64_t{n};
  }
}

// Filter conj(c) laid out circularly over L values, ready for its transform.
template <class Real>
void fill_filter(int32_t n, int32_t length, const Real* chirp, Real* filter) {
  chirp_engine<Real>::conjugate(chirp, filter, n);
  if (length > n) chirp_engine<Real>::zero(filter + 2 * int64_t{n}, length - n);
  for (int64_t k = 1; k < n; ++k) {
    filter[2 * (length - k)] = filter[2 * k];
    filter[2 * (length - k) + 1] = filter[2 * k + 1];
  }
}

template <class Real>
int transform_filter(dft_spec<Real>* spec, uint8_t* work) {
  auto filter = static_cast<Real*>(spec->chirp_filter);
  const int32_t length = spec->convolution_length;
  const int status = chirp_engine<Real>::forward(filter, spec->child, work);
  if (status != kvq_ok) return status;
  chirp_engine<Real>::scale(filter, 2 * length, Real{1} / static_cast<Real>(length));
  return kvq_ok;
}

// c * (a + i b) in the fused form the split and real paths use.
template <class Real>
inline void chirp_product(const Real* c, Real a, Real b, Real& re, Real& im) {
  re = simd::mul_add(c[0], a, -(c[1] * b));
  im = simd::mul_add(c[1], a, b * c[0]);
}

// The chirp and filter products run as passes of this file rather than as
// calls of the vector primitives: the 256-bit builds' general multiply
// tests its operand steps in every iteration, the SSE builds' multiplies
// combine their two products by a sign flip and an add and spend a quarter
// of their instructions on a loop plan made for long arrays, and the
// inverse's reversal and the split path's change of storage ride along
// with the products here instead of costing passes of their own (the SSE
// builds swapped the inverse's outputs in a scalar pass). In the 512-bit
// builds the split and real products were scalar loops (split 10007 a
// tenth slower); each pass forms the primitives' products in their order.

// Vector types as template arguments lose their alignment attributes; the
// passes only need their lane counts.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wignored-attributes"

// (a0 - b0, a1 + b1, ...) and its fused form (a0 b0 - c0, a1 b1 + c1, ...),
// for the types the builds that have them use.
template <class V>
inline V add_sub(V a, V b) {
  if constexpr (std::is_same_v<V, simd::f32x4>) return _mm_addsub_ps(a, b);
  else if constexpr (std::is_same_v<V, simd::f64x2>) return _mm_addsub_pd(a, b);
#if NXR_BUILD_VECTOR_BITS >= 256
  else if constexpr (std::is_same_v<V, simd::f32x8>) return _mm256_addsub_ps(a, b);
  else if constexpr (std::is_same_v<V, simd::f64x4>) return _mm256_addsub_pd(a, b);
#endif
}

template <class V>
inline V mul_add_sub(V a, V b, V c) {
#if NXR_BUILD_VECTOR_BITS >= 256
  if constexpr (std::is_same_v<V, simd::f32x8>) return _mm256_fmaddsub_ps(a, b, c);
  else if constexpr (std::is_same_v<V, simd::f64x4>) return _mm256_fmaddsub_pd(a, b, c);
#endif
#if NXR_BUILD_VECTOR_BITS == 512
  if constexpr (std::is_same_v<V, simd::f32x16>) return _mm512_fmaddsub_ps(a, b, c);
  else if constexpr (std::is_same_v<V, simd::f64x8>) return _mm512_fmaddsub_pd(a, b, c);
#endif
}

// The 128-bit builds' lane moves as integer shuffles, which take their own
// destination: the two-operand float shuffles first copy their operand
// (in the products about one instruction in ten).
template <int Pattern, class V>
inline V lane_shuffle(V v) {
  if constexpr (std::is_same_v<V, simd::f64x2>)
    return _mm_castsi128_pd(_mm_shuffle_epi32(_mm_castpd_si128(v), Pattern));
  else return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), Pattern));
}

// p q on every complex lane, rounded as floating::complex_product rounds it
// (p's real part times q fused into the sum in the builds that fuse). The
// two products meet in one add-subtract where floating::complex_product
// flips the sign of one first: x - y and x + (-y) are the same number, so
// the bits stay.
template <class V>
inline V lane_products(V p, V q) {
  if constexpr (build::vector_bits == 128) {
    constexpr bool twin = std::is_same_v<V, simd::f64x2>;
    constexpr int swap = twin ? 0x4e : 0xb1, real = twin ? 0x44 : 0xa0, imag = twin ? 0xee : 0xf5;
    const V swapped = lane_shuffle<swap>(q);
    if constexpr (build::has("ssse3"))
      return add_sub(simd::mul(simd::dup_real(p), q), simd::mul(simd::dup_imag(p), swapped));
    const V re = lane_shuffle<real>(p), im = lane_shuffle<imag>(p);
    const V cross = simd::mul(im, swapped);
    return simd::add(simd::mul(re, q), simd::flip_signs(cross, simd::real_sign_mask(cross)));
  } else {
    const V cross = simd::mul(simd::dup_imag(p), simd::swap_pairs(q));
    if constexpr (simd::kFusedMultiplyAdd) return mul_add_sub(simd::dup_real(p), q, cross);
    else return add_sub(simd::mul(simd::dup_real(p), q), cross);
  }
}

// out[k] = p[k] q[k] for k < count, each value what the primitives'
// complex multiply gives with p as its first factor (floating::complex_product),
// so the passes give the primitives' bits. out may be q. With AlignedQ, q
// starts on a vector boundary (the chirp, the filter and the buffer do), so
// that the 128-bit builds' arithmetic reads it straight from memory.
template <bool AlignedQ = false, class Real>
void complex_products(const Real* p, const Real* q, Real* out, int64_t count) {
  using V = floating::native<Real>;
  constexpr int64_t step = simd::lanes_of<V> / 2;
  const auto q_at = [q](int64_t k) {
    if constexpr (AlignedQ) return simd::load_aligned<V>(q + 2 * k);
    else return simd::load<V>(q + 2 * k);
  };
  int64_t k = 0;
  for (; k + 2 * step <= count; k += 2 * step) {
    const V first = lane_products(simd::load<V>(p + 2 * k), q_at(k));
    const V second = lane_products(simd::load<V>(p + 2 * k + 2 * step), q_at(k + step));
    simd::store(out + 2 * k, first);
    simd::store(out + 2 * k + 2 * step, second);
  }
  for (; k + step <= count; k += step)
    simd::store(out + 2 * k, lane_products(simd::load<V>(p + 2 * k), q_at(k)));
  for (; k < count; ++k) floating::complex_product(p + 2 * k, q + 2 * k, out + 2 * k);
}

// dst[k] = w[k] c[k] for the forward transform; the inverse writes output
// k at n - k (k >= 1), the reversal that turns the forward algorithm's
// result into the inverse transform.
template <class Real>
void chirp_out(const Real* chirp, const Real* w, Real* dst, int32_t n, int dir) {
  if (dir >= 0) return complex_products<true>(w, chirp, dst, n);
  using V = floating::native<Real>;
  constexpr int64_t step = simd::lanes_of<V> / 2;
  floating::complex_product(w, chirp, dst);
  int64_t k = 1;
  Real block[2 * step];
  for (; k + step <= n; k += step) {
    simd::store(block, lane_products(simd::load<V>(w + 2 * k), simd::load<V>(chirp + 2 * k)));
    for (int64_t j = 0; j < step; ++j) {
      simd::store(dst + 2 * (n - k - j), block[2 * j]);
      simd::store(dst + 2 * (n - k - j) + 1, block[2 * j + 1]);
    }
  }
  for (; k < n; ++k) floating::complex_product(w + 2 * k, chirp + 2 * k, dst + 2 * (n - k));
}

// The split path's products c (a + i b), fused as chirp_product fuses them,
// a vector of real parts and one of imaginary parts at a time (a fused
// subtraction is the fused sum with the negated product).
template <class V>
inline void split_products(V c_re, V c_im, V a, V b, V& re, V& im) {
  re = simd::mul_sub(c_re, a, simd::mul(c_im, b));
  im = simd::mul_add(c_im, a, simd::mul(b, c_re));
}

// w[k] = c[k] (re[k] + i im[k]) for k < n, interleaved. Here and in the
// real passes below the chirp and the buffer start on vector boundaries.
template <class Real>
void split_chirp_in(const Real* chirp, const Real* src_re, const Real* src_im, Real* w, int32_t n) {
  using V = floating::native<Real>;
  constexpr int64_t lanes = simd::lanes_of<V>;
  int64_t k = 0;
  for (; k + lanes <= n; k += lanes) {
    V c_re, c_im, re, im, low, high;
    simd::deinterleave(simd::load_aligned<V>(chirp + 2 * k),
                       simd::load_aligned<V>(chirp + 2 * k + lanes), c_re, c_im);
    split_products(c_re, c_im, simd::load<V>(src_re + k), simd::load<V>(src_im + k), re, im);
    simd::interleave(re, im, low, high);
    simd::store(w + 2 * k, low);
    simd::store(w + 2 * k + lanes, high);
  }
  for (; k < n; ++k)
    chirp_product(chirp + 2 * k, read_element(src_re + k), read_element(src_im + k), w[2 * k],
                  w[2 * k + 1]);
}

// The split outputs c[k] w[k], output k at n - k (k >= 1) for the inverse.
template <class Real>
void split_chirp_out(const Real* chirp, const Real* w, Real* dst_re, Real* dst_im, int32_t n, int dir) {
  using V = floating::native<Real>;
  constexpr int64_t lanes = simd::lanes_of<V>;
  const auto one = [&](int64_t k) {
    Real re, im;
    chirp_product(chirp + 2 * k, w[2 * k], w[2 * k + 1], re, im);
    const int64_t at = dir < 0 && k > 0 ? n - k : k;
    write_element(dst_re + at, re);
    write_element(dst_im + at, im);
  };
  int64_t k = 0;
  if (dir < 0) one(k++);
  Real block_re[lanes], block_im[lanes];
  for (; k + lanes <= n; k += lanes) {
    V c_re, c_im, w_re, w_im, re, im;
    simd::deinterleave(simd::load<V>(chirp + 2 * k), simd::load<V>(chirp + 2 * k + lanes), c_re, c_im);
    simd::deinterleave(simd::load<V>(w + 2 * k), simd::load<V>(w + 2 * k + lanes), w_re, w_im);
    split_products(c_re, c_im, w_re, w_im, re, im);
    if (dir >= 0) {
      simd::store(dst_re + k, re);
      simd::store(dst_im + k, im);
      continue;
    }
    simd::store(block_re, re);
    simd::store(block_im, im);
    for (int64_t j = 0; j < lanes; ++j) {
      write_element(dst_re + n - k - j, block_re[j]);
      write_element(dst_im + n - k - j, block_im[j]);
    }
  }
  for (; k < n; ++k) one(k);
}

// w[k] = x[k] c[k] for k < n: the real input as complex values times the
// chirp, each part one product as the scalar loop forms it.
template <class Real>
void real_chirp_in(const Real* chirp, const Real* src, Real* w, int32_t n) {
  using V = floating::native<Real>;
  constexpr int64_t lanes = simd::lanes_of<V>;
  int64_t k = 0;
  for (; k + lanes <= n; k += lanes) {
    const V x = simd::load<V>(src + k);
    V low, high;
    simd::interleave(x, x, low, high);
    simd::store(w + 2 * k, simd::mul(low, simd::load_aligned<V>(chirp + 2 * k)));
    simd::store(w + 2 * k + lanes, simd::mul(high, simd::load_aligned<V>(chirp + 2 * k + lanes)));
  }
  for (; k < n; ++k) {
    w[2 * k] = read_element(src + k) * chirp[2 * k];
    w[2 * k + 1] = read_element(src + k) * chirp[2 * k + 1];
  }
}

// dst[k] = Re(c[k] w[k]) for k < n, in the fused form of chirp_product.
template <class Real>
void real_chirp_out(const Real* chirp, const Real* w, Real* dst, int32_t n) {
  using V = floating::native<Real>;
  constexpr int64_t lanes = simd::lanes_of<V>;
  int64_t k = 0;
  for (; k + lanes <= n; k += lanes) {
    V c_re, c_im, w_re, w_im;
    simd::deinterleave(simd::load_aligned<V>(chirp + 2 * k),
                       simd::load_aligned<V>(chirp + 2 * k + lanes), c_re, c_im);
    simd::deinterleave(simd::load_aligned<V>(w + 2 * k), simd::load_aligned<V>(w + 2 * k + lanes),
                       w_re, w_im);
    simd::store(dst + k, simd::mul_sub(c_re, w_re, simd::mul(w_im, c_im)));
  }
  for (; k < n; ++k)
    write_element(dst + k,
                  simd::mul_add(chirp[2 * k], w[2 * k], -(w[2 * k + 1] * chirp[2 * k + 1])));
}

// The odd inverse's input, the conjugate-even spectrum widened from Perm
// (w[k] = conj Z(k), w[n - k] = Z(k)), already times the chirp: the widening
// and the product are one pass. Each product is the one complex_products
// forms on the widened value, with the chirp as first factor.
template <class Real>
void real_widen_chirp(const Real* chirp, const Real* src, Real* w, int32_t n) {
  using V = floating::native<Real>;
  constexpr int64_t step = simd::lanes_of<V> / 2;
  const int64_t half = (n - 1) / 2;
  const Real first[2] = {read_element(src), Real{0}};
  floating::complex_product(chirp, first, w);
  Real block[2 * step], mirrored[2 * step];
  int64_t k = 1;
  for (; k + step <= half + 1; k += step) {
    const V z = simd::load<V>(src + 2 * k - 1);
    simd::store(w + 2 * k, lane_products(simd::load<V>(chirp + 2 * k),
                                         simd::flip_signs(z, simd::imag_sign_mask(z))));
    // Z(k + j) lands at n - k - j: the block in reverse complex order.
    simd::store(block, z);
    for (int64_t j = 0; j < step; ++j) {
      mirrored[2 * (step - 1 - j)] = block[2 * j];
      mirrored[2 * (step - 1 - j) + 1] = block[2 * j + 1];
    }
    const int64_t low = n - k - (step - 1);
    simd::store(w + 2 * low,
                lane_products(simd::load<V>(chirp + 2 * low), simd::load<V>(mirrored)));
  }
  for (; k <= half; ++k) {
    const Real re = read_element(src + 2 * k - 1), im = read_element(src + 2 * k);
    const Real conjugate[2] = {re, -im}, value[2] = {re, im};
    floating::complex_product(chirp + 2 * k, conjugate, w + 2 * k);
    floating::complex_product(chirp + 2 * (n - k), value, w + 2 * (n - k));
  }
}

// Values n to L - 1 of the buffer, as vector stores: the primitive's fill
// walks a general plan for the few hundred bytes of a short transform.
template <class Real>
void zero_tail(Real* w, int32_t n, int32_t length) {
  using V = floating::native<Real>;
  constexpr int64_t lanes = simd::lanes_of<V>;
  const V zero = simd::splat<V>(Real{0});
  int64_t k = 2 * int64_t{n};
  const int64_t end = 2 * int64_t{length};
  for (; k + 4 * lanes <= end; k += 4 * lanes) {
    simd::store(w + k, zero);
    simd::store(w + k + lanes, zero);
    simd::store(w + k + 2 * lanes, zero);
    simd::store(w + k + 3 * lanes, zero);
  }
  for (; k + lanes <= end; k += lanes) simd::store(w + k, zero);
  for (; k < end; ++k) w[k] = Real{0};
}

#pragma GCC diagnostic pop

// The convolution of the L values at w (the first n already multiplied by
// the chirp; the rest is zero padding, written here) with the filter, in
// place. Where the inner route allows, the spectrum lies in the inner
// transform's work bytes (which hold L values) and the transforms run
// between the two buffers; the values are the same. Only the first
// `needed` values of the result are defined afterwards.
template <class Real>
int convolve(const dft_spec<Real>* spec, Real* w, int32_t n, int64_t needed, uint8_t* inner_work) {
  using engine = chirp_engine<Real>;
  const int32_t length = spec->convolution_length;
  const auto filter = static_cast<const Real*>(spec->chirp_filter);
  Real* spectrum = reinterpret_cast<Real*>(align_64(inner_work));
  bool filtered = false;
  if (engine::upper_half_unread(spec->child)) {
    zero_tail(w, n, length / 2);
    filtered = engine::forward_upper_half_zero(w, spectrum, spec->child, filter);
    if (!filtered) zero_tail(w, length / 2, length);
  } else {
    zero_tail(w, n, length);
  }
  if (!filtered) filtered = engine::forward_filtered(w, spectrum, spec->child, filter);
  if (filtered || engine::forward_apart(w, spectrum, spec->child)) {
    if (!filtered) complex_products<true>(filter, spectrum, spectrum, spec->convolution_length);
    if (!engine::inverse_lower_part(spectrum, w, spec->child, needed))
      engine::inverse_apart(spectrum, w, spec->child);
    return kvq_ok;
  }
  // Beyond the in-cache orders (the large FFT's route) the padding, the
  // filter product and the chirp products stay passes of their own. Formed
  // as the large FFT's tile reversal gathers its rows instead (the filter
  // product in the inverse's, the chirp product and the padding in the
  // forward's), 2^18- to 2^19-point convolutions ran 5-14 % slower, and
  // still 1-9 % slower with the filter read in the reversal's own visiting
  // order: the reversal waits on its rows, which lie 2^13 values and more
  // apart, and arithmetic between those loads costs more than a sequential
  // pass. Leaving the padding unwritten and unread alone gained nothing
  // measurable: the reversal's stores still fetch those lines.
  int status = chirp_engine<Real>::forward(w, spec->child, inner_work);
  if (status != kvq_ok) return status;
  complex_products<true>(filter, w, w, spec->convolution_length);
  return chirp_engine<Real>::inverse(w, spec->child, inner_work);
}

template <class Real>
int get_size(void* spec_pointer, int32_t n, int32_t base_length, int32_t* spec_bytes,
             int32_t* init_bytes, int32_t* work_bytes) {
  constexpr int64_t e = complex_bytes<Real>;
  *spec_bytes = *init_bytes = *work_bytes = 0;
  const int32_t length = convolution_length<Real>(n);
  int64_t spec = round_up_64(e * n) + round_up_64(e * length);
  // The base table of 2N roots the initialisation builds for itself.
  int64_t init = n == base_length ? round_up_64(2 * e * n) : 0;
  int32_t s = 0, i = 0, w = 0;
  const int status = chirp_engine<Real>::inner_sizes(length, &s, &i, &w);
  if (status != kvq_ok) return status;
  spec += round_up_64(int64_t{s});
  init += round_up_64(int64_t{i});
  int64_t work = round_up_64(int64_t{w});
  const int64_t needed = e * length + work + 64;
  work += round_up_64(needed);
  init += round_up_64(needed);
  if (spec > INT32_MAX || init > INT32_MAX || work > INT32_MAX) return kvq_size_error;
  static_cast<dft_spec<Real>*>(spec_pointer)->work_bytes = static_cast<int32_t>(needed);
  *spec_bytes = static_cast<int32_t>(spec);
  *init_bytes = static_cast<int32_t>(init);
  *work_bytes = static_cast<int32_t>(work);
  return kvq_ok;
}

// Work bytes of the convolution spec object: the inner transform's, the convolution buffer and
// alignment slack; refused when they do not fit the 32-bit field.
template <class Real>
int set_work_bytes(dft_spec<Real>* spec, int64_t inner_work) {
  const int64_t bytes = inner_work + complex_bytes<Real> * spec->convolution_length + 64;
  if (bytes > INT32_MAX) return kvq_size_error;
  spec->work_bytes = static_cast<int32_t>(bytes);
  return kvq_ok;
}

template <class Real>
int init(void* spec_pointer, int32_t n, const Real* base, int32_t base_length,
         uint8_t* spec_memory, uint8_t* init_buffer) {
  using engine = chirp_engine<Real>;
  auto spec = static_cast<dft_spec<Real>*>(spec_pointer);
  const int32_t length = convolution_length<Real>(n);
  spec->convolution_length = length;
  auto chirp = align_64(reinterpret_cast<Real*>(spec_memory));
  auto filter = reinterpret_cast<Real*>(reinterpret_cast<uint8_t*>(chirp) +
                                        round_up_64(complex_bytes<Real> * n));
  spec->chirp_table = chirp;
  spec->chirp_filter = filter;
  uint8_t* scratch = align_64(init_buffer);
  if (n == base_length) {
    auto own_base = reinterpret_cast<Real*>(scratch);
    scratch = align_64(engine::init_base(2 * n, own_base));
    base = own_base;
  }
  fill_chirp(n, base, chirp);
  fill_filter(n, length, chirp, filter);
  uint8_t* inner = align_64(reinterpret_cast<uint8_t*>(filter + 2 * int64_t{length}));
  int status = engine::inner_init(length, inner, scratch);
  if (status != kvq_ok) return status;
  spec->child = reinterpret_cast<dft_spec<Real>*>(inner);
  // The inner spec no longer needs its init buffer: the same bytes serve as
  // the work buffer of the filter's transform.
  status = transform_filter(spec, scratch);
  if (status != kvq_ok) return status;
  return set_work_bytes(spec, engine::inner_work_bytes(spec->child));
}

template <class Real>
int init_allocated(void* spec_pointer, int32_t n, const Real* base, int32_t base_length) {
  using engine = chirp_engine<Real>;
  auto spec = static_cast<dft_spec<Real>*>(spec_pointer);
  const int32_t length = convolution_length<Real>(n);
  spec->convolution_length = length;
  const int64_t chirp_bytes = complex_bytes<Real> * n;
  const int64_t filter_bytes = complex_bytes<Real> * length;
  if (filter_bytes > INT32_MAX) return kvq_size_error;
  auto chirp = static_cast<Real*>(NXR_DFT(kvqsMalloc_8u)(static_cast<int32_t>(chirp_bytes)));
  spec->chirp_table = chirp;
  if (chirp == nullptr) return kvq_no_memory;
  auto filter = static_cast<Real*>(NXR_DFT(kvqsMalloc_8u)(static_cast<int32_t>(filter_bytes)));
  spec->chirp_filter = filter;
  if (filter == nullptr) return kvq_no_memory;
  Real* own_base = nullptr;
  if (n == base_length) {
    own_base = engine::create_base(2 * n);
    if (own_base == nullptr) return kvq_no_memory;
    base = own_base;
  }
  fill_chirp(n, base, chirp);
  NXR_DFT(kvqsFree)(own_base);
  fill_filter(n, length, chirp, filter);
  void* inner = nullptr;
  int status = engine::inner_init_allocated(length, &inner);
  if (status != kvq_ok) return status;
  spec->child = static_cast<dft_spec<Real>*>(inner);
  status = transform_filter(spec, nullptr);
  if (status != kvq_ok) return status;
  int32_t inner_work = 0;
  engine::inner_buffer_size(inner, &inner_work);
  return set_work_bytes(spec, inner_work);
}

template <class Real>
int complex_transform(const void* spec_pointer, const Real* src, Real* dst, int32_t n, int dir,
                      uint8_t* work) {
  auto spec = static_cast<const dft_spec<Real>*>(spec_pointer);
  const int32_t length = spec->convolution_length;
  auto chirp = static_cast<const Real*>(spec->chirp_table);
  // The passes read the buffer on vector boundaries; the work size holds
  // the slack for a caller's buffer that starts anywhere.
  work = align_64(work);
  Real* w = reinterpret_cast<Real*>(work);
  complex_products<true>(src, chirp, w, n);
  const int status = convolve(spec, w, n, n, work + complex_bytes<Real> * length);
  if (status != kvq_ok) return status;
  chirp_out(chirp, w, dst, n, dir);
  return kvq_ok;
}

template <class Real>
int split_transform(const void* spec_pointer, const Real* src_re, const Real* src_im,
                    Real* dst_re, Real* dst_im, int dir, uint8_t* work) {
  auto spec = static_cast<const dft_spec<Real>*>(spec_pointer);
  const int32_t n = spec->length, length = spec->convolution_length;
  auto chirp = static_cast<const Real*>(spec->chirp_table);
  // The passes read the buffer on vector boundaries; the work size holds
  // the slack for a caller's buffer that starts anywhere.
  work = align_64(work);
  Real* w = reinterpret_cast<Real*>(work);
  split_chirp_in(chirp, src_re, src_im, w, n);
  const int status = convolve(spec, w, n, n, work + complex_bytes<Real> * length);
  if (status != kvq_ok) return status;
  split_chirp_out(chirp, w, dst_re, dst_im, n, dir);
  return kvq_ok;
}

template <class Real>
int real_forward(const void* spec_pointer, const Real* src, Real* dst, uint8_t* work) {
  auto spec = static_cast<const dft_spec<Real>*>(spec_pointer);
  const int32_t n = spec->length, length = spec->convolution_length;
  auto chirp = static_cast<const Real*>(spec->chirp_table);
  // The passes read the buffer on vector boundaries; the work size holds
  // the slack for a caller's buffer that starts anywhere.
  work = align_64(work);
  Real* w = reinterpret_cast<Real*>(work);
  real_chirp_in(chirp, src, w, n);
  // An odd length's Perm reads only the first (n + 1) / 2 values back.
  const int status = convolve(spec, w, n, n % 2 != 0 ? (n + 1) / 2 : n, work + complex_bytes<Real> * length);
  if (status != kvq_ok) return status;
  // Perm of an odd length keeps X(0)'s real part and X(1)..X((n-1)/2)
  // packed behind it: only those products are formed, straight into dst.
  if (n % 2 != 0) {
    Real first[2];
    floating::complex_product(chirp, w, first);
    write_element(dst, first[0]);
    complex_products(chirp + 2, w + 2, dst + 1, (n - 1) / 2);
    return kvq_ok;
  }
  chirp_engine<Real>::multiply_in_place(chirp, w, n);
  write_element(dst, w[0]);
  if (n % 2 == 0) {
    write_element(dst + 1, w[n]);
    for (int64_t k = 1; k < n / 2; ++k) {
      write_element(dst + 2 * k, w[2 * k]);
      write_element(dst + 2 * k + 1, w[2 * k + 1]);
    }
  } else {
    for (int64_t k = 1; k <= (n - 1) / 2; ++k) {
      write_element(dst + 2 * k - 1, w[2 * k]);
      write_element(dst + 2 * k, w[2 * k + 1]);
    }
  }
  return kvq_ok;
}

template <class Real>
int real_inverse(const void* spec_pointer, const Real* src, Real* dst, uint8_t* work) {
  auto spec = static_cast<const dft_spec<Real>*>(spec_pointer);
  const int32_t n = spec->length, length = spec->convolution_length;
  auto chirp = static_cast<const Real*>(spec->chirp_table);
  // The passes read the buffer on vector boundaries; the work size holds
  // the slack for a caller's buffer that starts anywhere.
  work = align_64(work);
  Real* w = reinterpret_cast<Real*>(work);
  if (n % 2 != 0) {
    real_widen_chirp(chirp, src, w, n);
  } else {
    // The conjugated conjugate-even spectrum: the forward algorithm on it
    // gives the inverse transform in the real parts.
    w[0] = read_element(src);
    w[1] = Real{0};
    if (n % 2 == 0) {
      for (int64_t k = 1; k < n / 2; ++k) {
        w[2 * k] = w[2 * (n - k)] = read_element(src + 2 * k);
        w[2 * k + 1] = -read_element(src + 2 * k + 1);
        w[2 * (n - k) + 1] = read_element(src + 2 * k + 1);
      }
      w[n] = read_element(src + 1);
      w[n + 1] = Real{0};
    } else {
      for (int64_t k = 1; k <= (n - 1) / 2; ++k) {
        w[2 * k] = w[2 * (n - k)] = read_element(src + 2 * k - 1);
        w[2 * k + 1] = -read_element(src + 2 * k);
        w[2 * (n - k) + 1] = read_element(src + 2 * k);
      }
    }
    complex_products<true>(chirp, w, w, n);
  }
  const int status = convolve(spec, w, n, n, work + complex_bytes<Real> * length);
  if (status != kvq_ok) return status;
  real_chirp_out(chirp, w, dst, n);
  return kvq_ok;
}

}  // namespace chirp
}  // namespace NXR_BUILD_NS

#endif
