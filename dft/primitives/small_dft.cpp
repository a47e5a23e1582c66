// Small lengths of the any-length DFT spec, both precisions. Powers of two
// and every real length run the generated straight-line kernels. The other
// complex lengths up to 16 evaluate the DFT sum directly from a per-length
// root table built on first use; they read the whole input before writing,
// so src may equal dst.
#include "dft/primitives/small_dft.h"

#include <array>
#include <cmath>

#include "dft/primitives/small_fft.h"
#include "primitives/small_real_dft_32f.h"
#include "primitives/small_real_dft_64f.h"

namespace NXR_BUILD_NS {
namespace small_dft {
namespace {

// The generated kernel tables of one precision.
template <class Real>
struct kernel_tables;
template <>
struct kernel_tables<float> {
  static constexpr auto& c_fwd = small_fft_32f::tbl_cFFTfwd_small;
  static constexpr auto& c_inv = small_fft_32f::tbl_cFFTinv_small;
  static constexpr auto& c_fwd_scaled = small_fft_32f::tbl_cFFTfwd_small_scale;
  static constexpr auto& c_inv_scaled = small_fft_32f::tbl_cFFTinv_small_scale;
  static constexpr auto& cr_fwd = small_fft_32f::tbl_crFFTfwd_small;
  static constexpr auto& cr_inv = small_fft_32f::tbl_crFFTinv_small;
  static constexpr auto& cr_fwd_scaled = small_fft_32f::tbl_crFFTfwd_small_scale;
  static constexpr auto& cr_inv_scaled = small_fft_32f::tbl_crFFTinv_small_scale;
  static constexpr auto& r_fwd = small_real_dft_32f::tbl_rDFTfwd_small;
  static constexpr auto& r_inv = small_real_dft_32f::tbl_rDFTinv_small;
  static constexpr auto& r_fwd_scaled = small_real_dft_32f::tbl_rDFTfwd_small_scale;
  static constexpr auto& r_inv_scaled = small_real_dft_32f::tbl_rDFTinv_small_scale;
};
template <>
struct kernel_tables<double> {
  static constexpr auto& c_fwd = small_fft_64f::tbl_cFFTfwd_small;
  static constexpr auto& c_inv = small_fft_64f::tbl_cFFTinv_small;
  static constexpr auto& c_fwd_scaled = small_fft_64f::tbl_cFFTfwd_small_scale;
  static constexpr auto& c_inv_scaled = small_fft_64f::tbl_cFFTinv_small_scale;
  static constexpr auto& cr_fwd = small_fft_64f::tbl_crFFTfwd_small;
  static constexpr auto& cr_inv = small_fft_64f::tbl_crFFTinv_small;
  static constexpr auto& cr_fwd_scaled = small_fft_64f::tbl_crFFTfwd_small_scale;
  static constexpr auto& cr_inv_scaled = small_fft_64f::tbl_crFFTinv_small_scale;
  static constexpr auto& r_fwd = small_real_dft_64f::tbl_rDFTfwd_small;
  static constexpr auto& r_inv = small_real_dft_64f::tbl_rDFTinv_small;
  static constexpr auto& r_fwd_scaled = small_real_dft_64f::tbl_rDFTfwd_small_scale;
  static constexpr auto& r_inv_scaled = small_real_dft_64f::tbl_rDFTinv_small_scale;
};

bool power_of_two(int32_t n) { return (n & (n - 1)) == 0; }
int order_of(int32_t n) {
  int order = 0;
  while ((int32_t{1} << order) < n) ++order;
  return order;
}

// roots[n][m] = (cos, -sin)(2 pi m / n), rounded from double.
template <class Real>
struct root_tables {
  std::array<std::array<Real, 2 * largest>, largest + 1> roots{};
  root_tables() {
    for (int n = 1; n <= largest; ++n)
      for (int m = 0; m < n; ++m) {
        const double angle = 6.283185307179586 * m / n;
        roots[n][2 * m] = static_cast<Real>(std::cos(angle));
        roots[n][2 * m + 1] = static_cast<Real>(-std::sin(angle));
      }
  }
};
template <class Real>
const root_tables<Real>& tables() {
  static const root_tables<Real> instance;
  return instance;
}

// out[k] = sum_j in[j] w^(+-jk), in the working precision.
template <class Real>
void dft_sum(int32_t n, bool forward, const Real* in_re, const Real* in_im, Real* out_re,
             Real* out_im) {
  const Real* roots = tables<Real>().roots[n].data();
  const Real sign = forward ? Real{1} : Real{-1};
  for (int32_t k = 0; k < n; ++k) {
    Real re = 0, im = 0;
    for (int32_t j = 0; j < n; ++j) {
      const int32_t r = (j * k) % n;
      const Real c = roots[2 * r], s = sign * roots[2 * r + 1];
      re = re + (in_re[j] * c - in_im[j] * s);
      im = im + (in_re[j] * s + in_im[j] * c);
    }
    out_re[k] = re;
    out_im[k] = im;
  }
}

}  // namespace

template <class Real>
void complex(int32_t n, bool forward, const Real* src, Real* dst, const Real* scale) {
  using kernels = kernel_tables<Real>;
  if (power_of_two(n)) {
    const int order = order_of(n);
    if (scale != nullptr)
      (forward ? kernels::c_fwd_scaled : kernels::c_inv_scaled)[order](src, dst, *scale);
    else
      (forward ? kernels::c_fwd : kernels::c_inv)[order](src, dst);
    return;
  }
  Real re[largest] = {}, im[largest] = {}, out_re[largest], out_im[largest];
  for (int32_t j = 0; j < n; ++j) {
    re[j] = src[2 * j];
    im[j] = src[2 * j + 1];
  }
  dft_sum(n, forward, re, im, out_re, out_im);
  for (int32_t k = 0; k < n; ++k) {
    dst[2 * k] = scale != nullptr ? out_re[k] * *scale : out_re[k];
    dst[2 * k + 1] = scale != nullptr ? out_im[k] * *scale : out_im[k];
  }
}

template <class Real>
void split(int32_t n, bool forward, const Real* src_re, const Real* src_im, Real* dst_re,
           Real* dst_im, const Real* scale) {
  using kernels = kernel_tables<Real>;
  if (power_of_two(n)) {
    const int order = order_of(n);
    if (scale != nullptr)
      (forward ? kernels::cr_fwd_scaled : kernels::cr_inv_scaled)[order](src_re, src_im, dst_re,
                                                                         dst_im, *scale);
    else
      (forward ? kernels::cr_fwd : kernels::cr_inv)[order](src_re, src_im, dst_re, dst_im);
    return;
  }
  Real re[largest] = {}, im[largest] = {}, out_re[largest], out_im[largest];
  for (int32_t j = 0; j < n; ++j) {
    re[j] = src_re[j];
    im[j] = src_im[j];
  }
  dft_sum(n, forward, re, im, out_re, out_im);
  for (int32_t k = 0; k < n; ++k) {
    dst_re[k] = scale != nullptr ? out_re[k] * *scale : out_re[k];
    dst_im[k] = scale != nullptr ? out_im[k] * *scale : out_im[k];
  }
}

// Real lengths run the straight-line real kernels of their table row, the
// powers of two included.
template <class Real>
void real_forward(int32_t n, const Real* src, Real* dst, const Real* scale) {
  using kernels = kernel_tables<Real>;
  if (scale != nullptr)
    kernels::r_fwd_scaled[n - 1](src, dst, *scale);
  else
    kernels::r_fwd[n - 1](src, dst);
}

template <class Real>
void real_inverse(int32_t n, const Real* src, Real* dst, const Real* scale) {
  using kernels = kernel_tables<Real>;
  if (scale != nullptr)
    kernels::r_inv_scaled[n - 1](src, dst, *scale);
  else
    kernels::r_inv[n - 1](src, dst);
}

template void complex<float>(int32_t, bool, const float*, float*, const float*);
template void complex<double>(int32_t, bool, const double*, double*, const double*);
template void split<float>(int32_t, bool, const float*, const float*, float*, float*, const float*);
template void split<double>(int32_t, bool, const double*, const double*, double*, double*,
                            const double*);
template void real_forward<float>(int32_t, const float*, float*, const float*);
template void real_forward<double>(int32_t, const double*, double*, const double*);
template void real_inverse<float>(int32_t, const float*, float*, const float*);
template void real_inverse<double>(int32_t, const double*, double*, const double*);

}  // namespace small_dft
}  // namespace NXR_BUILD_NS
