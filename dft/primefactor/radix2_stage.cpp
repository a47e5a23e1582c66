// Radix-2 twiddled stage: y_c = x_c + x_(m+c) w_c and y_(m+c) = x_c -
// x_(m+c) w_c over blocks of 2m elements. Block-split data (W dividing m)
// are done W columns per vector; interleaved data (any other m) a complex
// value per vector, two per single-precision vector where they pair up.
// No driver of the engines reaches these (their factor order never puts a 2
// at a twiddled level); they serve callers that stage by hand.
#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primefactor/generic_kernels.h"
#include "dft/primefactor/generic_pair_dft.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace generic_radix {
namespace {

template <class Real>
struct radix2_lanes;
template <>
struct radix2_lanes<float> {
  using type = simd::f32x4;
};
template <>
struct radix2_lanes<double> {
  using type = simd::f64x2;
};

// How a finished block is stored: block-split at the input's positions,
// interleaved at the same element positions, or into two split arrays.
enum class radix2_store { block_split, interleaved, split };

// One block of block-split input (W | m); Store picks the output form.
template <class Real, bool Inverse, radix2_store Store>
void radix2_block_split(const Real* src, Real* dst, Real* dst_re, Real* dst_im, int64_t m,
                        const Real* twiddles) {
  using V = typename radix2_lanes<Real>::type;
  constexpr int W = simd::lanes_of<V>;
  for (int64_t c = 0; c < m; c += W) {
    const Real* low = src + 2 * c;
    const Real* high = src + 2 * (m + c);
    const V x_re = simd::load<V>(low), x_im = simd::load<V>(low + W);
    const V h_re = simd::load<V>(high), h_im = simd::load<V>(high + W);
    const V w_re = simd::load<V>(twiddles + 2 * c), w_im = simd::load<V>(twiddles + 2 * c + W);
    V t_re, t_im;
    if (Inverse) {
      t_re = simd::add(simd::mul(h_re, w_re), simd::mul(h_im, w_im));
      t_im = simd::sub(simd::mul(h_im, w_re), simd::mul(h_re, w_im));
    } else {
      t_re = simd::sub(simd::mul(h_re, w_re), simd::mul(h_im, w_im));
      t_im = simd::add(simd::mul(h_im, w_re), simd::mul(h_re, w_im));
    }
    const V lo_re = simd::add(x_re, t_re), lo_im = simd::add(x_im, t_im);
    const V hi_re = simd::sub(x_re, t_re), hi_im = simd::sub(x_im, t_im);
    if constexpr (Store == radix2_store::block_split) {
      simd::store(dst + 2 * c, lo_re);
      simd::store(dst + 2 * c + W, lo_im);
      simd::store(dst + 2 * (m + c), hi_re);
      simd::store(dst + 2 * (m + c) + W, hi_im);
    } else if constexpr (Store == radix2_store::interleaved) {
      V first, second;
      simd::interleave(lo_re, lo_im, first, second);
      simd::store(dst + 2 * c, first);
      simd::store(dst + 2 * c + W, second);
      simd::interleave(hi_re, hi_im, first, second);
      simd::store(dst + 2 * (m + c), first);
      simd::store(dst + 2 * (m + c) + W, second);
    } else {
      simd::store(dst_re + c, lo_re);
      simd::store(dst_im + c, lo_im);
      simd::store(dst_re + m + c, hi_re);
      simd::store(dst_im + m + c, hi_im);
    }
  }
}

// One butterfly of interleaved values (one complex value per lane pair).
template <bool Inverse, class C>
inline void radix2_butterfly(const C x, const C h, const C w, C& low, C& high) {
  const C t = twiddle<Inverse>(h, w);
  low = simd::add(x, t);
  high = simd::sub(x, t);
}

// One block of interleaved input (W does not divide m), twiddle w_c at
// complex index c. Column 0 is not multiplied: its twiddle is 1, and the
// tables that store it apart from the column pairs leave it unset. Split
// selects the two-array output.
template <class Real, bool Inverse, bool Split>
void radix2_interleaved(const Real* src, Real* dst, Real* dst_re, Real* dst_im, int64_t m,
                        const Real* twiddles) {
  using C = cvec<Real>;
  {
    const C x = load_complex(src), h = load_complex(src + 2 * m);
    const C low = simd::add(x, h), high = simd::sub(x, h);
    if constexpr (Split) {
      store_split(dst_re, dst_im, low);
      store_split(dst_re + m, dst_im + m, high);
    } else {
      store_complex(dst, low);
      store_complex(dst + 2 * m, high);
    }
  }
  int64_t c = 1;
  if constexpr (std::is_same_v<Real, float> && !Split) {
    // Two columns per vector, the pairs (1, 2), (3, 4), ... of the table.
    using V = simd::f32x4;
    for (; c + 2 <= m; c += 2) {
      V low, high;
      radix2_butterfly<Inverse>(simd::load<V>(src + 2 * c), simd::load<V>(src + 2 * (m + c)),
                                simd::load<V>(twiddles + 2 * c), low, high);
      simd::store(dst + 2 * c, low);
      simd::store(dst + 2 * (m + c), high);
    }
  }
  for (; c < m; ++c) {
    C low, high;
    radix2_butterfly<Inverse>(load_complex(src + 2 * c), load_complex(src + 2 * (m + c)),
                              load_complex(twiddles + 2 * c), low, high);
    if constexpr (Split) {
      store_split(dst_re + c, dst_im + c, low);
      store_split(dst_re + m + c, dst_im + m + c, high);
    } else {
      store_complex(dst + 2 * c, low);
      store_complex(dst + 2 * (m + c), high);
    }
  }
}

template <class Real, bool Inverse>
void radix2_stage(const Real* src, Real* dst, int32_t m, int32_t count, const void* table) {
  if (m < 1) return;
  const Real* twiddles = static_cast<const Real*>(table);
  constexpr int W = simd::lanes_of<typename radix2_lanes<Real>::type>;
  const int64_t rows = m;
  if (m % W == 0 && count <= 0) {
    radix2_block_split<Real, Inverse, radix2_store::interleaved>(src, dst, nullptr, nullptr, rows,
                                                                 twiddles);
    return;
  }
  const int64_t blocks = count < 1 ? 1 : count;
  for (int64_t b = 0; b < blocks; ++b) {
    const int64_t offset = 4 * rows * b;
    if (m % W == 0)
      radix2_block_split<Real, Inverse, radix2_store::block_split>(
          src + offset, dst + offset, nullptr, nullptr, rows, twiddles);
    else
      radix2_interleaved<Real, Inverse, false>(src + offset, dst + offset, nullptr, nullptr, rows,
                                               twiddles);
  }
}

template <class Real, bool Inverse>
void radix2_split_stage(const Real* src, Real* dst_re, Real* dst_im, int32_t m, const void* table) {
  if (m < 1) return;
  const Real* twiddles = static_cast<const Real*>(table);
  constexpr int W = simd::lanes_of<typename radix2_lanes<Real>::type>;
  if (m % W == 0)
    radix2_block_split<Real, Inverse, radix2_store::split>(src, nullptr, dst_re, dst_im, m,
                                                           twiddles);
  else radix2_interleaved<Real, Inverse, true>(src, nullptr, dst_re, dst_im, m, twiddles);
}

}  // namespace
}  // namespace generic_radix
}  // namespace NXR_BUILD_NS

extern "C" {

void NXR_DFT(ownscDftFwd_Fact2_32fc)(const float* src, float* dst, int32_t m, int32_t count,
                                     const void* twiddles) {
  NXR_BUILD_NS::generic_radix::radix2_stage<float, false>(src, dst, m, count, twiddles);
}
void NXR_DFT(ownscDftInv_Fact2_32fc)(const float* src, float* dst, int32_t m, int32_t count,
                                     const void* twiddles) {
  NXR_BUILD_NS::generic_radix::radix2_stage<float, true>(src, dst, m, count, twiddles);
}
void NXR_DFT(ownscDftFwd_Fact2_64fc)(const double* src, double* dst, int32_t m, int32_t count,
                                     const void* twiddles) {
  NXR_BUILD_NS::generic_radix::radix2_stage<double, false>(src, dst, m, count, twiddles);
}
void NXR_DFT(ownscDftInv_Fact2_64fc)(const double* src, double* dst, int32_t m, int32_t count,
                                     const void* twiddles) {
  NXR_BUILD_NS::generic_radix::radix2_stage<double, true>(src, dst, m, count, twiddles);
}

void NXR_DFT(ownscrDftFwd_Fact2_32f)(const float* src, float* dst_re, float* dst_im, int32_t m,
                                     const void* twiddles) {
  NXR_BUILD_NS::generic_radix::radix2_split_stage<float, false>(src, dst_re, dst_im, m, twiddles);
}
void NXR_DFT(ownscrDftInv_Fact2_32f)(const float* src, float* dst_re, float* dst_im, int32_t m,
                                     const void* twiddles) {
  NXR_BUILD_NS::generic_radix::radix2_split_stage<float, true>(src, dst_re, dst_im, m, twiddles);
}
void NXR_DFT(ownscrDftFwd_Fact2_64f)(const double* src, double* dst_re, double* dst_im, int32_t m,
                                     const void* twiddles) {
  NXR_BUILD_NS::generic_radix::radix2_split_stage<double, false>(src, dst_re, dst_im, m, twiddles);
}
void NXR_DFT(ownscrDftInv_Fact2_64f)(const double* src, double* dst_re, double* dst_im, int32_t m,
                                     const void* twiddles) {
  NXR_BUILD_NS::generic_radix::radix2_split_stage<double, true>(src, dst_re, dst_im, m, twiddles);
}

}  // extern "C"
