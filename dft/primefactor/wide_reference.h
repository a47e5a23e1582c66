// Plain kernels of the 512-bit builds' prime-factor engines, one per
// contract and table layout, for any radix: the leaf (first) stage from
// interleaved or split input, the twiddled stage on interleaved stage data,
// and the split outermost stage. They compute each butterfly as the
// definition, a sum over the radix's roots, one complex value at a time,
// and serve as the measure for the vector kernels of the same contracts.
//
// Stage data are interleaved at every length. Twiddles t(k, j) = w^(j k)
// of butterfly k and input j:
// - radices up to 16, grouped by `Lanes` butterflies (8 single, 4 double):
//   the group of butterflies Lanes c .. Lanes c + Lanes - 1 starts at
//   complex slot Lanes (m - 1) c and holds, for j = 1 .. m - 1 in turn, the
//   Lanes values t(Lanes c + l, j);
// - radices above 16, full rows: t(k, j) at slot m k + j, j = 0 .. m - 1,
//   with the direct table (m roots, then the m x m matrix of roots) for the
//   butterfly itself.
// The inverse kernels read the same tables and conjugate.
#ifndef NXR_DFT_PRIMEFACTOR_WIDE_REFERENCE_H
#define NXR_DFT_PRIMEFACTOR_WIDE_REFERENCE_H

#include <cmath>
#include <cstdint>

#include "common/build_tag.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace wide_reference {

inline constexpr int32_t largest_fixed = 16;

// (cos, -sin)(2 pi e/m) for every m up to 16 and e < m, rounded from long
// double to the precision.
template <class Real>
struct fixed_roots_table {
  Real re[largest_fixed + 1][largest_fixed];
  Real im[largest_fixed + 1][largest_fixed];
  fixed_roots_table() {
    const long double two_pi = 6.283185307179586476925286766559L;
    for (int32_t m = 1; m <= largest_fixed; ++m)
      for (int32_t e = 0; e < m; ++e) {
        const long double angle = two_pi * e / m;
        re[m][e] = static_cast<Real>(std::cos(angle));
        im[m][e] = static_cast<Real>(-std::sin(angle));
      }
  }
};

template <class Real>
const fixed_roots_table<Real>& fixed_roots() {
  static const fixed_roots_table<Real> table;
  return table;
}

// out_l = sum_j y_j w^(j l), w = e^(-+2 pi i/m), from the fixed table.
template <class Real, bool Forward>
inline void butterfly(const Real* y, Real* out, int32_t m, int64_t out_step) {
  const fixed_roots_table<Real>& w = fixed_roots<Real>();
  for (int32_t l = 0; l < m; ++l) {
    Real re = 0, im = 0;
    int32_t e = 0;
    for (int32_t j = 0; j < m; ++j) {
      const Real c = w.re[m][e], s = Forward ? w.im[m][e] : -w.im[m][e];
      re += y[2 * j] * c - y[2 * j + 1] * s;
      im += y[2 * j] * s + y[2 * j + 1] * c;
      e += l;
      if (e >= m) e -= m;
    }
    out[2 * l * out_step] = re;
    out[2 * l * out_step + 1] = im;
  }
}

// The same from a direct table's matrix (entry (j, l) at complex slot
// m + j m + l).
// store(l, re, im) takes output l.
template <class Real, bool Forward, class Store>
inline void matrix_butterfly(const Real* y, int32_t m, const Real* dir, Store store) {
  const Real* matrix = dir + 2 * int64_t{m};
  for (int32_t l = 0; l < m; ++l) {
    Real re = 0, im = 0;
    for (int32_t j = 0; j < m; ++j) {
      const Real* root = matrix + 2 * (int64_t{j} * m + l);
      const Real c = root[0], s = Forward ? root[1] : -root[1];
      re += y[2 * j] * c - y[2 * j + 1] * s;
      im += y[2 * j] * s + y[2 * j + 1] * c;
    }
    store(l, re, im);
  }
}

template <class Real, bool Forward>
inline void matrix_butterfly(const Real* y, Real* out, int32_t m, int64_t out_step,
                             const Real* dir) {
  matrix_butterfly<Real, Forward>(y, m, dir, [&](int32_t l, Real re, Real im) {
    out[2 * l * out_step] = re;
    out[2 * l * out_step + 1] = im;
  });
}

// y * t, or y * conj(t) for the inverse.
template <class Real, bool Forward>
inline void twiddle(Real* y, const Real* t) {
  const Real c = t[0], s = Forward ? t[1] : -t[1];
  const Real re = y[0] * c - y[1] * s;
  const Real im = y[0] * s + y[1] * c;
  y[0] = re;
  y[1] = im;
}

template <int32_t Lanes>
inline int64_t grouped_slot(int32_t m, int64_t k, int32_t j) {
  return Lanes * int64_t{m - 1} * (k / Lanes) + Lanes * int64_t{j - 1} + k % Lanes;
}

// Leaf: for b < blocks, t < count, the DFT of the P inputs at idx[b] +
// t stride + j count stride into dst[(b count + t) P + j].
template <class Real, int32_t P, bool Forward>
void leaf(const Real* src, int32_t stride, Real* dst, int32_t count, int32_t blocks,
          const int32_t* idx) {
  Real y[2 * P];
  const int64_t step = int64_t{stride} * count;
  for (int64_t b = 0; b < blocks; ++b)
    for (int64_t t = 0; t < count; ++t) {
      const Real* x = src + 2 * (idx[b] + t * stride);
      for (int32_t j = 0; j < P; ++j) {
        y[2 * j] = x[2 * j * step];
        y[2 * j + 1] = x[2 * j * step + 1];
      }
      butterfly<Real, Forward>(y, dst + 2 * (b * count + t) * P, P, 1);
    }
}

template <class Real, int32_t P, bool Forward>
void split_leaf(const Real* src_re, const Real* src_im, int32_t stride, Real* dst, int32_t count,
                int32_t blocks, const int32_t* idx) {
  Real y[2 * P];
  const int64_t step = int64_t{stride} * count;
  for (int64_t b = 0; b < blocks; ++b)
    for (int64_t t = 0; t < count; ++t) {
      const int64_t at = idx[b] + t * stride;
      for (int32_t j = 0; j < P; ++j) {
        y[2 * j] = src_re[at + j * step];
        y[2 * j + 1] = src_im[at + j * step];
      }
      butterfly<Real, Forward>(y, dst + 2 * (b * count + t) * P, P, 1);
    }
}

// Twiddled stage: blocks consecutive sub-problems of M r values; butterfly
// k reads k + j r, multiplies j >= 1 by t(k, j) and writes k + l r; src may
// equal dst.
template <class Real, int32_t M, int32_t Lanes, bool Forward>
void stage(const Real* src, Real* dst, int32_t r, int32_t blocks, const void* twiddles) {
  const auto* tw = static_cast<const Real*>(twiddles);
  Real y[2 * M];
  const int64_t size = int64_t{M} * r;
  for (int64_t b = 0; b < blocks; ++b)
    for (int64_t k = 0; k < r; ++k) {
      const Real* x = src + 2 * (b * size + k);
      for (int32_t j = 0; j < M; ++j) {
        y[2 * j] = x[2 * j * int64_t{r}];
        y[2 * j + 1] = x[2 * j * int64_t{r} + 1];
        if (j > 0) twiddle<Real, Forward>(y + 2 * j, tw + 2 * grouped_slot<Lanes>(M, k, j));
      }
      butterfly<Real, Forward>(y, dst + 2 * (b * size + k), M, r);
    }
}

// Split outermost stage: one sub-problem of M r interleaved values into
// natural-order split output.
template <class Real, int32_t M, int32_t Lanes, bool Forward>
void split_outer(const Real* src, Real* dst_re, Real* dst_im, int32_t r, const void* twiddles) {
  const auto* tw = static_cast<const Real*>(twiddles);
  Real y[2 * M], out[2 * M];
  for (int64_t k = 0; k < r; ++k) {
    for (int32_t j = 0; j < M; ++j) {
      y[2 * j] = src[2 * (k + j * int64_t{r})];
      y[2 * j + 1] = src[2 * (k + j * int64_t{r}) + 1];
      if (j > 0) twiddle<Real, Forward>(y + 2 * j, tw + 2 * grouped_slot<Lanes>(M, k, j));
    }
    butterfly<Real, Forward>(y, out, M, 1);
    for (int32_t l = 0; l < M; ++l) {
      dst_re[k + l * int64_t{r}] = out[2 * l];
      dst_im[k + l * int64_t{r}] = out[2 * l + 1];
    }
  }
}

// Generic kernels, radices above 16, one block per call. scratch holds p
// (m) complex values.
template <class Real, bool Forward>
void generic_leaf(const Real* src, int32_t stride, Real* dst, int32_t p, int32_t count,
                  const void* dir, void* scratch) {
  auto* y = static_cast<Real*>(scratch);
  const int64_t step = int64_t{stride} * count;
  for (int64_t t = 0; t < count; ++t) {
    for (int32_t j = 0; j < p; ++j) {
      y[2 * j] = src[2 * (t * stride + j * step)];
      y[2 * j + 1] = src[2 * (t * stride + j * step) + 1];
    }
    matrix_butterfly<Real, Forward>(y, dst + 2 * t * p, p, 1, static_cast<const Real*>(dir));
  }
}

template <class Real, bool Forward>
void generic_split_leaf(const Real* src_re, const Real* src_im, int32_t stride, Real* dst,
                        int32_t p, int32_t count, const void* dir, void* scratch) {
  auto* y = static_cast<Real*>(scratch);
  const int64_t step = int64_t{stride} * count;
  for (int64_t t = 0; t < count; ++t) {
    for (int32_t j = 0; j < p; ++j) {
      y[2 * j] = src_re[t * stride + j * step];
      y[2 * j + 1] = src_im[t * stride + j * step];
    }
    matrix_butterfly<Real, Forward>(y, dst + 2 * t * p, p, 1, static_cast<const Real*>(dir));
  }
}

template <class Real, bool Forward>
void generic_stage(const Real* src, Real* dst, int32_t m, int32_t r, const void* dir,
                   const void* twiddles, void* scratch) {
  const auto* tw = static_cast<const Real*>(twiddles);
  auto* y = static_cast<Real*>(scratch);
  for (int64_t k = 0; k < r; ++k) {
    for (int32_t j = 0; j < m; ++j) {
      y[2 * j] = src[2 * (k + j * int64_t{r})];
      y[2 * j + 1] = src[2 * (k + j * int64_t{r}) + 1];
      twiddle<Real, Forward>(y + 2 * j, tw + 2 * (m * k + j));
    }
    matrix_butterfly<Real, Forward>(y, dst + 2 * k, m, r, static_cast<const Real*>(dir));
  }
}

template <class Real, bool Forward>
void generic_split_outer(const Real* src, Real* dst_re, Real* dst_im, int32_t m, int32_t r,
                         const void* dir, const void* twiddles, void* scratch) {
  const auto* tw = static_cast<const Real*>(twiddles);
  auto* y = static_cast<Real*>(scratch);
  for (int64_t k = 0; k < r; ++k) {
    for (int32_t j = 0; j < m; ++j) {
      y[2 * j] = src[2 * (k + j * int64_t{r})];
      y[2 * j + 1] = src[2 * (k + j * int64_t{r}) + 1];
      twiddle<Real, Forward>(y + 2 * j, tw + 2 * (m * k + j));
    }
    matrix_butterfly<Real, Forward>(y, m, static_cast<const Real*>(dir),
                                    [&](int32_t l, Real re, Real im) {
                                      dst_re[k + l * int64_t{r}] = re;
                                      dst_im[k + l * int64_t{r}] = im;
                                    });
  }
}

}  // namespace wide_reference
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
