// Out-of-order complex transform of the prime-factor engines, written once
// over the precision: stages in place in the destination, twiddles per
// block in digit-reversed block order, the forward result left in the
// stages' digit-reversed order and the inverse taking that order back to
// natural order. Its kernels are scalar: one routine per radix over the
// rows of a block, the butterfly on symmetric pairs from the radix's roots
// (static constants for the fixed radices, rounded to the precision, the
// direct table for the others); radices 2 and 4 need no roots. The sums of
// products fuse in the builds whose multiply-adds fuse.
#ifndef NXR_DFT_PRIMEFACTOR_PF_OUT_OF_ORDER_H
#define NXR_DFT_PRIMEFACTOR_PF_OUT_OF_ORDER_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_plan.h"
#include "dft/primefactor/pf_roots.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace out_of_order {

inline constexpr int32_t largest_radix = 160;

// out_q = sum_t y_t e^(-+2 pi i q t/R) for odd R on symmetric pairs, the
// pair sums and differences kept in pairs (2 (R - 1) scalars).
template <class Real>
void odd_butterfly(const Real* y, Real* out, int32_t radix, const Real* roots, bool forward,
                   Real* pairs) {
  const int32_t h = (radix - 1) / 2;
  Real sum_re = y[0], sum_im = y[1];
  for (int32_t l = 1; l <= h; ++l) {
    Real* a = pairs + 4 * (l - 1);
    a[0] = y[2 * l] + y[2 * (radix - l)];
    a[1] = y[2 * l + 1] + y[2 * (radix - l) + 1];
    a[2] = y[2 * l] - y[2 * (radix - l)];
    a[3] = y[2 * l + 1] - y[2 * (radix - l) + 1];
    sum_re += a[0];
    sum_im += a[1];
  }
  for (int32_t q = 1; q <= h; ++q) {
    Real p_re = y[0], p_im = y[1], q_re = 0, q_im = 0;
    int32_t e = 0;
    for (int32_t l = 1; l <= h; ++l) {
      e += q;
      if (e >= radix) e -= radix;
      const Real alpha = roots[2 * e], beta = roots[2 * e + 1];
      const Real* a = pairs + 4 * (l - 1);
      p_re = simd::mul_add(alpha, a[0], p_re);
      p_im = simd::mul_add(alpha, a[1], p_im);
      q_re = simd::mul_add(beta, a[2], q_re);
      q_im = simd::mul_add(beta, a[3], q_im);
    }
    const Real sign = forward ? Real{1} : Real{-1};
    out[2 * q] = p_re - sign * q_im;
    out[2 * q + 1] = p_im + sign * q_re;
    out[2 * (radix - q)] = p_re + sign * q_im;
    out[2 * (radix - q) + 1] = p_im - sign * q_re;
  }
  out[0] = sum_re;
  out[1] = sum_im;
}

template <class Real>
void even_butterfly(const Real* y, Real* out, int32_t radix, bool forward) {
  if (radix == 2) {
    out[0] = y[0] + y[2];
    out[1] = y[1] + y[3];
    out[2] = y[0] - y[2];
    out[3] = y[1] - y[3];
    return;
  }
  // Radix 4: w = -+i (x1 - x3).
  const Real u_re = y[0] + y[4], u_im = y[1] + y[5];
  const Real v_re = y[0] - y[4], v_im = y[1] - y[5];
  const Real s_re = y[2] + y[6], s_im = y[3] + y[7];
  const Real d_re = y[2] - y[6], d_im = y[3] - y[7];
  const Real w_re = forward ? d_im : -d_im, w_im = forward ? -d_re : d_re;
  out[0] = u_re + s_re;
  out[1] = u_im + s_im;
  out[2] = v_re + w_re;
  out[3] = v_im + w_im;
  out[4] = u_re - s_re;
  out[5] = u_im - s_im;
  out[6] = v_re - w_re;
  out[7] = v_im - w_im;
}

template <class Real>
void butterfly(const Real* y, Real* out, int32_t radix, const Real* roots, bool forward,
               Real* pairs) {
  if (radix % 2 == 0) even_butterfly(y, out, radix, forward);
  else odd_butterfly(y, out, radix, roots, forward, pairs);
}

// One twiddled stage over one block j of R rows of span m; twiddle entries
// of the block from tw + j * per_block, leg t at entry t - first.
template <class Real>
void stage_block(const Real* src, Real* dst, int32_t radix, int64_t span, int64_t block,
                 const Real* roots, const Real* twiddles, int32_t first, bool forward,
                 Real* pairs) {
  const int32_t per_block = radix - first;
  const Real* w = twiddles + 2 * block * per_block;
  const int64_t base = 2 * block * radix * span;
  Real y[2 * largest_radix], out[2 * largest_radix];
  for (int64_t k = 0; k < span; ++k) {
    const Real* x = src + base + 2 * k;
    for (int32_t t = 0; t < radix; ++t) {
      y[2 * t] = x[2 * t * span];
      y[2 * t + 1] = x[2 * t * span + 1];
    }
    if (forward && block != 0) {
      for (int32_t t = 1; t < radix; ++t) {
        const Real wr = w[2 * (t - first)], wi = w[2 * (t - first) + 1];
        const Real re = y[2 * t], im = y[2 * t + 1];
        y[2 * t] = simd::mul_sub(re, wr, im * wi);
        y[2 * t + 1] = simd::mul_add(im, wr, re * wi);
      }
    }
    butterfly(y, out, radix, roots, forward, pairs);
    if (!forward) {
      for (int32_t r = 1; r < radix; ++r) {
        const Real wr = w[2 * (r - first)], wi = w[2 * (r - first) + 1];
        const Real re = out[2 * r], im = out[2 * r + 1];
        out[2 * r] = simd::mul_add(re, wr, im * wi);
        out[2 * r + 1] = simd::mul_sub(im, wr, re * wi);
      }
    }
    Real* z = dst + base + 2 * k;
    for (int32_t r = 0; r < radix; ++r) {
      z[2 * r * span] = out[2 * r];
      z[2 * r * span + 1] = out[2 * r + 1];
    }
  }
}

// The leaf: for k < m, the R values src[k + t m] into dst[k + r m].
template <class Real>
void leaf_stage(const Real* src, Real* dst, int32_t radix, int64_t span, const Real* roots,
                bool forward, Real* pairs) {
  Real y[2 * largest_radix], out[2 * largest_radix];
  for (int64_t k = 0; k < span; ++k) {
    for (int32_t t = 0; t < radix; ++t) {
      y[2 * t] = src[2 * (k + t * span)];
      y[2 * t + 1] = src[2 * (k + t * span) + 1];
    }
    butterfly(y, out, radix, roots, forward, pairs);
    for (int32_t r = 0; r < radix; ++r) {
      dst[2 * (k + r * span)] = out[2 * r];
      dst[2 * (k + r * span) + 1] = out[2 * r + 1];
    }
  }
}

template <class Real, int32_t Radix, bool Forward>
void fixed_stage(const Real* src, Real* dst, int32_t span, int32_t start, int32_t count,
                 const void* twiddles) {
  Real pairs[2 * Radix];
  for (int64_t b = start; b < int64_t{start} + count; ++b)
    stage_block(src, dst, Radix, span, b, fixed_roots<Radix, Real>(),
                static_cast<const Real*>(twiddles), 1, Forward, pairs);
}

template <class Real, int32_t Radix, bool Forward>
void fixed_leaf(const Real* src, Real* dst, int32_t span) {
  Real pairs[2 * Radix];
  leaf_stage(src, dst, Radix, span, fixed_roots<Radix, Real>(), Forward, pairs);
}

template <class Real>
struct out_of_order_kernels {
  using stage_fn = void(const Real*, Real*, int32_t, int32_t, int32_t, const void*);
  using leaf_fn = void(const Real*, Real*, int32_t);
  using generic_stage_fn = void(const Real*, Real*, int32_t, int32_t, int32_t, const void*,
                                const void*, void*);
  using generic_leaf_fn = void(const Real*, Real*, int32_t, int32_t, const void*, void*);
  stage_fn* stage[14];
  leaf_fn* leaf[14];
  generic_stage_fn* generic_stage;
  generic_leaf_fn* generic_leaf;
};

// The drivers' recursion over one plan, one direction. Units of at most
// `limit` elements run breadth-first: the engine's group limit.
template <class Real>
class out_of_order_run {
 public:
  out_of_order_run(const dft_spec<Real>& spec, const out_of_order_kernels<Real>& set,
                   const Real* src, Real* dst, void* work, int64_t limit)
      : records_(spec.factors),
        last_(spec.last_factor_index),
        limit_(limit),
        set_(set),
        src_(src),
        dst_(dst),
        work_(work) {}

  void forward() const {
    const int64_t n = int64_t{records_[0].factor} * records_[0].rest;
    const int32_t p = records_[last_ + 1].factor;
    const int64_t c = n / p;
    leaf(src_, c);
    if (n <= limit_ || last_ <= 1) {
      int64_t span = c, count = p;
      for (int32_t i = last_; i >= 0; --i) {
        span /= records_[i].factor;
        level(i, dst_, span, 0, count);
        count *= records_[i].factor;
      }
      return;
    }
    for (int64_t f = 0; f < p; ++f) {
      if (c <= limit_) {
        group_forward(c, f, last_);
        continue;
      }
      const int32_t m = records_[last_].factor;
      level(last_, dst_, c / m, f, 1);
      for (int64_t j = 0; j < m; ++j) step_forward(c / m, f * m + j, last_ - 1);
    }
  }

  void inverse() const {
    const int64_t n = int64_t{records_[0].factor} * records_[0].rest;
    const int32_t p = records_[last_ + 1].factor;
    const int64_t c = n / p;
    if (n <= limit_ || last_ <= 1) {
      int64_t span = 1;
      for (int32_t i = 0; i <= last_; ++i) {
        level(i, i == 0 ? src_ : dst_, span, 0, records_[i].rest);
        span *= records_[i].factor;
      }
    } else {
      for (int64_t f = 0; f < p; ++f) {
        if (c <= limit_) {
          group_inverse(f, last_);
          continue;
        }
        const int32_t m = records_[last_].factor;
        for (int64_t j = 0; j < m; ++j) step_inverse(c / m, f * m + j, last_ - 1);
        level(last_, dst_, c / m, f, 1);
      }
    }
    leaf(dst_, c);
  }

 private:
  void leaf(const Real* from, int64_t c) const {
    const int32_t p = records_[last_ + 1].factor;
    if (auto fixed = p < 14 ? set_.leaf[p] : nullptr) fixed(from, dst_, static_cast<int32_t>(c));
    else
      set_.generic_leaf(from, dst_, p, static_cast<int32_t>(c), records_[last_ + 1].direct_table,
                        work_);
  }

  // Level i over blocks start .. start + count - 1 with the given span,
  // from `from` into dst.
  void level(int32_t i, const Real* from, int64_t span, int64_t start, int64_t count) const {
    const pf_factor& record = records_[i];
    if (auto fixed = record.factor < 14 ? set_.stage[record.factor] : nullptr) {
      fixed(from, dst_, static_cast<int32_t>(span), static_cast<int32_t>(start),
            static_cast<int32_t>(count), record.twiddles);
      return;
    }
    for (int64_t b = start; b < start + count; ++b)
      set_.generic_stage(from, dst_, record.factor, static_cast<int32_t>(span),
                         static_cast<int32_t>(b), record.direct_table, record.twiddles, work_);
  }

  void group_forward(int64_t size, int64_t block, int32_t d) const {
    int64_t span = size;
    for (int32_t i = d; i >= 0; --i) {
      span /= records_[i].factor;
      level(i, dst_, span, block * records_[i].blocks, records_[i].blocks);
    }
  }

  void group_inverse(int64_t block, int32_t d) const {
    int64_t span = 1;
    for (int32_t i = 0; i <= d; ++i) {
      level(i, i == 0 ? src_ : dst_, span, block * records_[i].blocks, records_[i].blocks);
      span *= records_[i].factor;
    }
  }

  void step_forward(int64_t size, int64_t block, int32_t d) const {
    if (size > limit_ && d > 1) {
      const int32_t m = records_[d].factor;
      level(d, dst_, size / m, block, 1);
      for (int64_t j = 0; j < m; ++j) step_forward(size / m, block * m + j, d - 1);
      return;
    }
    group_forward(size, block, d);
  }

  void step_inverse(int64_t size, int64_t block, int32_t d) const {
    if (size > limit_ && d > 1) {
      const int32_t m = records_[d].factor;
      for (int64_t j = 0; j < m; ++j) step_inverse(size / m, block * m + j, d - 1);
      level(d, dst_, size / m, block, 1);
      return;
    }
    group_inverse(block, d);
  }

  const pf_factor* records_;
  int32_t last_;
  int64_t limit_;
  const out_of_order_kernels<Real>& set_;
  const Real* src_;
  Real* dst_;
  void* work_;
};

}  // namespace out_of_order
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

#endif
