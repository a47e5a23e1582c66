// Small lengths of the any-length DFT spec. Powers of two and every real
// length run the generated straight-line kernels. The other complex lengths
// up to 16 evaluate the DFT sum directly from a per-length root table built
// on first use; they read the whole input before writing, so src may equal
// dst.
#include "dft/primitives/small_dft.h"

#include <array>
#include <cmath>

#include "dft/primitives/small_fft.h"
#include "primitives/small_real_dft_32f.h"

namespace NXR_BUILD_NS {
namespace small_dft {
namespace {

namespace kernels = small_fft_32f;

bool power_of_two(int32_t n) { return (n & (n - 1)) == 0; }
int order_of(int32_t n) {
  int order = 0;
  while ((int32_t{1} << order) < n) ++order;
  return order;
}

// roots[n][m] = (cos, -sin)(2 pi m / n), rounded from double.
struct root_tables {
  std::array<std::array<float, 2 * largest>, largest + 1> roots{};
  root_tables() {
    for (int n = 1; n <= largest; ++n)
      for (int m = 0; m < n; ++m) {
        const double angle = 6.283185307179586 * m / n;
        roots[n][2 * m] = static_cast<float>(std::cos(angle));
        roots[n][2 * m + 1] = static_cast<float>(-std::sin(angle));
      }
  }
};
const root_tables& tables() {
  static const root_tables instance;
  return instance;
}

// out[k] = sum_j in[j] w^(+-jk), in single precision.
void dft_sum(int32_t n, bool forward, const float* in_re, const float* in_im, float* out_re,
             float* out_im) {
  const float* roots = tables().roots[n].data();
  const float sign = forward ? 1.0f : -1.0f;
  for (int32_t k = 0; k < n; ++k) {
    float re = 0.0f, im = 0.0f;
    for (int32_t j = 0; j < n; ++j) {
      const int32_t r = (j * k) % n;
      const float c = roots[2 * r], s = sign * roots[2 * r + 1];
      re = re + (in_re[j] * c - in_im[j] * s);
      im = im + (in_re[j] * s + in_im[j] * c);
    }
    out_re[k] = re;
    out_im[k] = im;
  }
}

}  // namespace

void complex(int32_t n, bool forward, const float* src, float* dst, const float* scale) {
  if (power_of_two(n)) {
    const int order = order_of(n);
    if (scale != nullptr)
      (forward ? kernels::tbl_cFFTfwd_small_scale : kernels::tbl_cFFTinv_small_scale)[order](src, dst, *scale);
    else
      (forward ? kernels::tbl_cFFTfwd_small : kernels::tbl_cFFTinv_small)[order](src, dst);
    return;
  }
  float re[largest] = {}, im[largest] = {}, out_re[largest], out_im[largest];
  for (int32_t j = 0; j < n; ++j) {
    re[j] = src[2 * j];
    im[j] = src[2 * j + 1];
  }
  dft_sum(n, forward, re, im, out_re, out_im);
  const float factor = scale != nullptr ? *scale : 1.0f;
  for (int32_t k = 0; k < n; ++k) {
    dst[2 * k] = scale != nullptr ? out_re[k] * factor : out_re[k];
    dst[2 * k + 1] = scale != nullptr ? out_im[k] * factor : out_im[k];
  }
}

void split(int32_t n, bool forward, const float* src_re, const float* src_im, float* dst_re,
           float* dst_im, const float* scale) {
  if (power_of_two(n)) {
    const int order = order_of(n);
    if (scale != nullptr)
      (forward ? kernels::tbl_crFFTfwd_small_scale : kernels::tbl_crFFTinv_small_scale)[order](
          src_re, src_im, dst_re, dst_im, *scale);
    else
      (forward ? kernels::tbl_crFFTfwd_small : kernels::tbl_crFFTinv_small)[order](src_re, src_im,
                                                                                dst_re, dst_im);
    return;
  }
  float re[largest] = {}, im[largest] = {}, out_re[largest], out_im[largest];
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
void real_forward(int32_t n, const float* src, float* dst, const float* scale) {
  namespace real = small_real_dft_32f;
  if (scale != nullptr)
    real::tbl_rDFTfwd_small_scale[n - 1](src, dst, *scale);
  else
    real::tbl_rDFTfwd_small[n - 1](src, dst);
}

void real_inverse(int32_t n, const float* src, float* dst, const float* scale) {
  namespace real = small_real_dft_32f;
  if (scale != nullptr)
    real::tbl_rDFTinv_small_scale[n - 1](src, dst, *scale);
  else
    real::tbl_rDFTinv_small[n - 1](src, dst);
}

}  // namespace small_dft
}  // namespace NXR_BUILD_NS
