// Generic twiddled stage: one level of the decimation for an odd radix p
// without a straight-line kernel. Column c of a block of p m elements takes
// its p inputs a_j = x[j m + c] times w(j, c), and its DFT goes to
// y[k m + c]. When the group width W divides m the data are block-split and
// W adjacent columns fill the lanes of one vector with no shuffling;
// otherwise the columns are interleaved and done one at a time. The split
// form writes the last stage straight into the caller's two arrays.
#include <cstdint>

#include "common/build_tag.h"
#include "common/export.h"
#include "dft/primefactor/generic_kernels.h"
#include "dft/primefactor/generic_pair_dft.h"

#pragma GCC diagnostic ignored "-Wignored-attributes"

namespace NXR_BUILD_NS {
namespace generic_radix {
namespace {

// Block-split vector of the precision: W columns per vector.
template <class Real>
struct lane_vector;
template <>
struct lane_vector<float> {
  using type = simd::f32x4;
};
template <>
struct lane_vector<double> {
  using type = simd::f64x2;
};

// Stores y_k of the columns under way; Interleaved: element k m + c of dst
// (Split: dstRe/dstIm) in the layout of the stage.
template <class Real>
struct interleaved_sink {
  Real* dst;
  void column(int64_t e, cvec<Real> y) const { store_complex(dst + 2 * e, y); }
  template <class V>
  void lanes(int64_t e, V re, V im) const {
    simd::store(dst + 2 * e, re);
    simd::store(dst + 2 * e + simd::lanes_of<V>, im);
  }
};
template <class Real>
struct split_sink {
  Real* re;
  Real* im;
  void column(int64_t e, cvec<Real> y) const { store_split(re + e, im + e, y); }
  template <class V>
  void lanes(int64_t e, V y_re, V y_im) const {
    simd::store(re + e, y_re);
    simd::store(im + e, y_im);
  }
};

template <class Real, bool Inverse, class Sink>
void twiddled_stage(const Real* src, Sink sink, int32_t p, int32_t m, const void* dir_table,
                    const void* twiddle_table, void* scratch_area) {
  if (p < 3 || m < 1) return;
  const direct_table<Real> dir(dir_table, p);
  const Real* twiddles = static_cast<const Real*>(twiddle_table);
  Real* scratch = static_cast<Real*>(scratch_area);
  using V = typename lane_vector<Real>::type;
  constexpr int W = simd::lanes_of<V>;
  const int64_t rows = m;

  if (m % W == 0) {
    for (int64_t column = 0; column < rows; column += W) {
      // Group column / W: block j holds W real parts then W imaginary parts.
      const Real* group_twiddles = twiddles + 2 * p * column;
      pair_dft_lanes<V, Inverse>::run(
          p, dir, scratch,
          [&](int32_t j, V& re, V& im) {
            const Real* at = src + 2 * (j * rows + column);
            const V x_re = simd::load<V>(at), x_im = simd::load<V>(at + W);
            if (j == 0) {
              re = x_re;
              im = x_im;
              return;
            }
            const Real* w = group_twiddles + 2 * W * j;
            const V w_re = simd::load<V>(w), w_im = simd::load<V>(w + W);
            if (Inverse) {
              re = simd::add(simd::mul(x_re, w_re), simd::mul(x_im, w_im));
              im = simd::sub(simd::mul(x_im, w_re), simd::mul(x_re, w_im));
            } else {
              re = simd::sub(simd::mul(x_re, w_re), simd::mul(x_im, w_im));
              im = simd::add(simd::mul(x_im, w_re), simd::mul(x_re, w_im));
            }
          },
          [&](int32_t k, V re, V im) { sink.lanes(k * rows + column, re, im); });
    }
    return;
  }

  for (int64_t column = 0; column < rows; ++column) {
    const Real* column_twiddles = twiddles + 2 * p * column;
    pair_dft_column<Real, Inverse>::run(
        p, dir, scratch,
        [&](int32_t j) {
          const cvec<Real> x = load_complex(src + 2 * (j * rows + column));
          // Column 0 is not multiplied: its twiddles are all 1.
          if (j == 0 || column == 0) return x;
          return twiddle<Inverse>(x, load_complex(column_twiddles + 2 * j));
        },
        [&](int32_t k, cvec<Real> y) { sink.column(k * rows + column, y); });
  }
}

}  // namespace
}  // namespace generic_radix
}  // namespace NXR_BUILD_NS

extern "C" {

void NXR_DFT(ownscDftFwd_Fact_32fc)(const float* src, float* dst, int32_t p, int32_t m,
                                    const void* dir, const void* twiddles, void* scratch) {
  NXR_BUILD_NS::generic_radix::twiddled_stage<float, false>(
      src, NXR_BUILD_NS::generic_radix::interleaved_sink<float>{dst}, p, m, dir, twiddles, scratch);
}
void NXR_DFT(ownscDftInv_Fact_32fc)(const float* src, float* dst, int32_t p, int32_t m,
                                    const void* dir, const void* twiddles, void* scratch) {
  NXR_BUILD_NS::generic_radix::twiddled_stage<float, true>(
      src, NXR_BUILD_NS::generic_radix::interleaved_sink<float>{dst}, p, m, dir, twiddles, scratch);
}
void NXR_DFT(ownscDftFwd_Fact_64fc)(const double* src, double* dst, int32_t p, int32_t m,
                                    const void* dir, const void* twiddles, void* scratch) {
  NXR_BUILD_NS::generic_radix::twiddled_stage<double, false>(
      src, NXR_BUILD_NS::generic_radix::interleaved_sink<double>{dst}, p, m, dir, twiddles,
      scratch);
}
void NXR_DFT(ownscDftInv_Fact_64fc)(const double* src, double* dst, int32_t p, int32_t m,
                                    const void* dir, const void* twiddles, void* scratch) {
  NXR_BUILD_NS::generic_radix::twiddled_stage<double, true>(
      src, NXR_BUILD_NS::generic_radix::interleaved_sink<double>{dst}, p, m, dir, twiddles,
      scratch);
}

void NXR_DFT(ownscrDftFwd_Fact_32f)(const float* src, float* dst_re, float* dst_im, int32_t p,
                                    int32_t m, const void* dir, const void* twiddles,
                                    void* scratch) {
  NXR_BUILD_NS::generic_radix::twiddled_stage<float, false>(
      src, NXR_BUILD_NS::generic_radix::split_sink<float>{dst_re, dst_im}, p, m, dir, twiddles,
      scratch);
}
void NXR_DFT(ownscrDftInv_Fact_32f)(const float* src, float* dst_re, float* dst_im, int32_t p,
                                    int32_t m, const void* dir, const void* twiddles,
                                    void* scratch) {
  NXR_BUILD_NS::generic_radix::twiddled_stage<float, true>(
      src, NXR_BUILD_NS::generic_radix::split_sink<float>{dst_re, dst_im}, p, m, dir, twiddles,
      scratch);
}
void NXR_DFT(ownscrDftFwd_Fact_64f)(const double* src, double* dst_re, double* dst_im, int32_t p,
                                    int32_t m, const void* dir, const void* twiddles,
                                    void* scratch) {
  NXR_BUILD_NS::generic_radix::twiddled_stage<double, false>(
      src, NXR_BUILD_NS::generic_radix::split_sink<double>{dst_re, dst_im}, p, m, dir, twiddles,
      scratch);
}
void NXR_DFT(ownscrDftInv_Fact_64f)(const double* src, double* dst_re, double* dst_im, int32_t p,
                                    int32_t m, const void* dir, const void* twiddles,
                                    void* scratch) {
  NXR_BUILD_NS::generic_radix::twiddled_stage<double, true>(
      src, NXR_BUILD_NS::generic_radix::split_sink<double>{dst_re, dst_im}, p, m, dir, twiddles,
      scratch);
}

}  // extern "C"
