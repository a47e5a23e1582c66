// Out-of-order complex transform of the double-precision engine: stages in
// place in the destination, twiddles per block in digit-reversed block
// order, the forward result left in the stages' digit-reversed order and
// the inverse taking that order back to natural order. Its kernels are
// scalar: one routine per radix over the rows of a block, the butterfly on
// symmetric pairs from the radix's roots (static constants for the fixed
// radices, the direct table for the others); radices 2 and 4 need no roots.
// The sums of products fuse in the builds whose multiply-adds fuse.
#include <cstdint>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/primefactor/pf_plan.h"
#include "dft/primefactor/pf_roots.h"
#include "dft/primefactor/prime_factor.h"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

constexpr int32_t largest_radix = 160;

// out_q = sum_t y_t e^(-+2 pi i q t/R) for odd R on symmetric pairs, the
// pair sums and differences kept in pairs (2 (R - 1) doubles).
void odd_butterfly(const double* y, double* out, int32_t radix, const double* roots, bool forward,
                   double* pairs) {
  const int32_t h = (radix - 1) / 2;
  double sum_re = y[0], sum_im = y[1];
  for (int32_t l = 1; l <= h; ++l) {
    double* a = pairs + 4 * (l - 1);
    a[0] = y[2 * l] + y[2 * (radix - l)];
    a[1] = y[2 * l + 1] + y[2 * (radix - l) + 1];
    a[2] = y[2 * l] - y[2 * (radix - l)];
    a[3] = y[2 * l + 1] - y[2 * (radix - l) + 1];
    sum_re += a[0];
    sum_im += a[1];
  }
  for (int32_t q = 1; q <= h; ++q) {
    double p_re = y[0], p_im = y[1], q_re = 0, q_im = 0;
    int32_t e = 0;
    for (int32_t l = 1; l <= h; ++l) {
      e += q;
      if (e >= radix) e -= radix;
      const double alpha = roots[2 * e], beta = roots[2 * e + 1];
      const double* a = pairs + 4 * (l - 1);
      p_re = simd::mul_add(alpha, a[0], p_re);
      p_im = simd::mul_add(alpha, a[1], p_im);
      q_re = simd::mul_add(beta, a[2], q_re);
      q_im = simd::mul_add(beta, a[3], q_im);
    }
    const double sign = forward ? 1.0 : -1.0;
    out[2 * q] = p_re - sign * q_im;
    out[2 * q + 1] = p_im + sign * q_re;
    out[2 * (radix - q)] = p_re + sign * q_im;
    out[2 * (radix - q) + 1] = p_im - sign * q_re;
  }
  out[0] = sum_re;
  out[1] = sum_im;
}

void even_butterfly(const double* y, double* out, int32_t radix, bool forward) {
  if (radix == 2) {
    out[0] = y[0] + y[2];
    out[1] = y[1] + y[3];
    out[2] = y[0] - y[2];
    out[3] = y[1] - y[3];
    return;
  }
  // Radix 4: w = -+i (x1 - x3).
  const double u_re = y[0] + y[4], u_im = y[1] + y[5];
  const double v_re = y[0] - y[4], v_im = y[1] - y[5];
  const double s_re = y[2] + y[6], s_im = y[3] + y[7];
  const double d_re = y[2] - y[6], d_im = y[3] - y[7];
  const double w_re = forward ? d_im : -d_im, w_im = forward ? -d_re : d_re;
  out[0] = u_re + s_re;
  out[1] = u_im + s_im;
  out[2] = v_re + w_re;
  out[3] = v_im + w_im;
  out[4] = u_re - s_re;
  out[5] = u_im - s_im;
  out[6] = v_re - w_re;
  out[7] = v_im - w_im;
}

void butterfly(const double* y, double* out, int32_t radix, const double* roots, bool forward,
               double* pairs) {
  if (radix % 2 == 0)
    even_butterfly(y, out, radix, forward);
  else
    odd_butterfly(y, out, radix, roots, forward, pairs);
}

// One twiddled stage over one block j of R rows of span m; twiddle entries
// of the block from tw + j * per_block, leg t at entry t - first.
void stage_block(const double* src, double* dst, int32_t radix, int64_t span, int64_t block,
                 const double* roots, const double* twiddles, int32_t first, bool forward,
                 double* pairs) {
  const int32_t per_block = radix - first;
  const double* w = twiddles + 2 * block * per_block;
  const int64_t base = 2 * block * radix * span;
  double y[2 * largest_radix], out[2 * largest_radix];
  for (int64_t k = 0; k < span; ++k) {
    const double* x = src + base + 2 * k;
    for (int32_t t = 0; t < radix; ++t) {
      y[2 * t] = x[2 * t * span];
      y[2 * t + 1] = x[2 * t * span + 1];
    }
    if (forward && block != 0) {
      for (int32_t t = 1; t < radix; ++t) {
        const double wr = w[2 * (t - first)], wi = w[2 * (t - first) + 1];
        const double re = y[2 * t], im = y[2 * t + 1];
        y[2 * t] = simd::mul_sub(re, wr, im * wi);
        y[2 * t + 1] = simd::mul_add(im, wr, re * wi);
      }
    }
    butterfly(y, out, radix, roots, forward, pairs);
    if (!forward) {
      for (int32_t r = 1; r < radix; ++r) {
        const double wr = w[2 * (r - first)], wi = w[2 * (r - first) + 1];
        const double re = out[2 * r], im = out[2 * r + 1];
        out[2 * r] = simd::mul_add(re, wr, im * wi);
        out[2 * r + 1] = simd::mul_sub(im, wr, re * wi);
      }
    }
    double* z = dst + base + 2 * k;
    for (int32_t r = 0; r < radix; ++r) {
      z[2 * r * span] = out[2 * r];
      z[2 * r * span + 1] = out[2 * r + 1];
    }
  }
}

// The leaf: for k < m, the R values src[k + t m] into dst[k + r m].
void leaf_stage(const double* src, double* dst, int32_t radix, int64_t span, const double* roots,
                bool forward, double* pairs) {
  double y[2 * largest_radix], out[2 * largest_radix];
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

template <int32_t Radix, bool Forward>
void fixed_stage(const double* src, double* dst, int32_t span, int32_t start, int32_t count,
                 const void* twiddles) {
  double pairs[2 * Radix];
  for (int64_t b = start; b < int64_t{start} + count; ++b)
    stage_block(src, dst, Radix, span, b, fixed_roots<Radix>(), static_cast<const double*>(twiddles),
                1, Forward, pairs);
}

template <int32_t Radix, bool Forward>
void fixed_leaf(const double* src, double* dst, int32_t span) {
  double pairs[2 * Radix];
  leaf_stage(src, dst, Radix, span, fixed_roots<Radix>(), Forward, pairs);
}

using stage_fn = void(const double*, double*, int32_t, int32_t, int32_t, const void*);
using leaf_fn = void(const double*, double*, int32_t);
using generic_stage_fn = void(const double*, double*, int32_t, int32_t, int32_t, const void*,
                              const void*, void*);
using generic_leaf_fn = void(const double*, double*, int32_t, int32_t, const void*, void*);

struct out_of_order_kernels {
  stage_fn* stage[14];
  leaf_fn* leaf[14];
  generic_stage_fn* generic_stage;
  generic_leaf_fn* generic_leaf;
};

// The drivers' recursion over one plan, one direction.
class out_of_order_run {
 public:
  out_of_order_run(const dft_spec<double>& spec, const out_of_order_kernels& set,
                   const double* src, double* dst, void* work)
      : records_(spec.factors),
        last_(spec.last_factor_index),
        set_(set),
        src_(src),
        dst_(dst),
        work_(work) {}

  void forward() const {
    const int64_t n = int64_t{records_[0].factor} * records_[0].rest;
    const int32_t p = records_[last_ + 1].factor;
    const int64_t c = n / p;
    leaf(src_, c);
    if (n <= default_group_limit || last_ <= 1) {
      int64_t span = c, count = p;
      for (int32_t i = last_; i >= 0; --i) {
        span /= records_[i].factor;
        level(i, dst_, span, 0, count);
        count *= records_[i].factor;
      }
      return;
    }
    for (int64_t f = 0; f < p; ++f) {
      if (c <= default_group_limit) {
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
    if (n <= default_group_limit || last_ <= 1) {
      int64_t span = 1;
      for (int32_t i = 0; i <= last_; ++i) {
        level(i, i == 0 ? src_ : dst_, span, 0, records_[i].rest);
        span *= records_[i].factor;
      }
    } else {
      for (int64_t f = 0; f < p; ++f) {
        if (c <= default_group_limit) {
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
  void leaf(const double* from, int64_t c) const {
    const int32_t p = records_[last_ + 1].factor;
    if (auto fixed = p < 14 ? set_.leaf[p] : nullptr)
      fixed(from, dst_, static_cast<int32_t>(c));
    else
      set_.generic_leaf(from, dst_, p, static_cast<int32_t>(c), records_[last_ + 1].direct_table,
                        work_);
  }

  // Level i over blocks start .. start + count - 1 with the given span,
  // from `from` into dst.
  void level(int32_t i, const double* from, int64_t span, int64_t start, int64_t count) const {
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
    if (size > default_group_limit && d > 1) {
      const int32_t m = records_[d].factor;
      level(d, dst_, size / m, block, 1);
      for (int64_t j = 0; j < m; ++j) step_forward(size / m, block * m + j, d - 1);
      return;
    }
    group_forward(size, block, d);
  }

  void step_inverse(int64_t size, int64_t block, int32_t d) const {
    if (size > default_group_limit && d > 1) {
      const int32_t m = records_[d].factor;
      for (int64_t j = 0; j < m; ++j) step_inverse(size / m, block * m + j, d - 1);
      level(d, dst_, size / m, block, 1);
      return;
    }
    group_inverse(block, d);
  }

  const pf_factor* records_;
  int32_t last_;
  const out_of_order_kernels& set_;
  const double* src_;
  double* dst_;
  void* work_;
};

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::prime_factor;

extern "C" {

#define NXR_OUT_OF_ORDER_FIXED(radix)                                                           \
  void NXR_DFT(ownscDftOutOrdFwd_Fact##radix##_64fc)(const double* src, double* dst,           \
                                                      int32_t span, int32_t start, int32_t count, \
                                                      const void* twiddles) {                  \
    fixed_stage<radix, true>(src, dst, span, start, count, twiddles);                          \
  }                                                                                            \
  void NXR_DFT(ownscDftOutOrdInv_Fact##radix##_64fc)(const double* src, double* dst,           \
                                                      int32_t span, int32_t start, int32_t count, \
                                                      const void* twiddles) {                  \
    fixed_stage<radix, false>(src, dst, span, start, count, twiddles);                         \
  }
NXR_OUT_OF_ORDER_FIXED(2)
NXR_OUT_OF_ORDER_FIXED(3)
NXR_OUT_OF_ORDER_FIXED(4)
NXR_OUT_OF_ORDER_FIXED(5)
NXR_OUT_OF_ORDER_FIXED(7)
NXR_OUT_OF_ORDER_FIXED(11)
NXR_OUT_OF_ORDER_FIXED(13)
#undef NXR_OUT_OF_ORDER_FIXED

#define NXR_OUT_OF_ORDER_LEAF(radix)                                                        \
  void NXR_DFT(ownscDftOutOrdFwd_Prime##radix##_64fc)(const double* src, double* dst,     \
                                                       int32_t span) {                     \
    fixed_leaf<radix, true>(src, dst, span);                                               \
  }                                                                                        \
  void NXR_DFT(ownscDftOutOrdInv_Prime##radix##_64fc)(const double* src, double* dst,     \
                                                       int32_t span) {                     \
    fixed_leaf<radix, false>(src, dst, span);                                              \
  }
NXR_OUT_OF_ORDER_LEAF(3)
NXR_OUT_OF_ORDER_LEAF(5)
NXR_OUT_OF_ORDER_LEAF(7)
NXR_OUT_OF_ORDER_LEAF(11)
NXR_OUT_OF_ORDER_LEAF(13)
#undef NXR_OUT_OF_ORDER_LEAF

void NXR_DFT(ownscDftOutOrdFwd_Fact_64fc)(const double* src, double* dst, int32_t radix,
                                          int32_t span, int32_t block, const void* dir,
                                          const void* twiddles, void* work) {
  stage_block(src, dst, radix, span, block, static_cast<const double*>(dir),
              static_cast<const double*>(twiddles), 0, true, static_cast<double*>(work));
}
void NXR_DFT(ownscDftOutOrdInv_Fact_64fc)(const double* src, double* dst, int32_t radix,
                                          int32_t span, int32_t block, const void* dir,
                                          const void* twiddles, void* work) {
  stage_block(src, dst, radix, span, block, static_cast<const double*>(dir),
              static_cast<const double*>(twiddles), 0, false, static_cast<double*>(work));
}
void NXR_DFT(ownscDftOutOrdFwd_Prime_64fc)(const double* src, double* dst, int32_t radix,
                                           int32_t span, const void* dir, void* work) {
  leaf_stage(src, dst, radix, span, static_cast<const double*>(dir), true,
             static_cast<double*>(work));
}
void NXR_DFT(ownscDftOutOrdInv_Prime_64fc)(const double* src, double* dst, int32_t radix,
                                           int32_t span, const void* dir, void* work) {
  leaf_stage(src, dst, radix, span, static_cast<const double*>(dir), false,
             static_cast<double*>(work));
}

}  // extern "C"

namespace NXR_BUILD_NS {
namespace prime_factor {
namespace {

constexpr out_of_order_kernels make_set(bool forward) {
  out_of_order_kernels set{};
  if (forward) {
    set.stage[2] = NXR_DFT(ownscDftOutOrdFwd_Fact2_64fc);
    set.stage[3] = NXR_DFT(ownscDftOutOrdFwd_Fact3_64fc);
    set.stage[4] = NXR_DFT(ownscDftOutOrdFwd_Fact4_64fc);
    set.stage[5] = NXR_DFT(ownscDftOutOrdFwd_Fact5_64fc);
    set.stage[7] = NXR_DFT(ownscDftOutOrdFwd_Fact7_64fc);
    set.stage[11] = NXR_DFT(ownscDftOutOrdFwd_Fact11_64fc);
    set.stage[13] = NXR_DFT(ownscDftOutOrdFwd_Fact13_64fc);
    set.leaf[3] = NXR_DFT(ownscDftOutOrdFwd_Prime3_64fc);
    set.leaf[5] = NXR_DFT(ownscDftOutOrdFwd_Prime5_64fc);
    set.leaf[7] = NXR_DFT(ownscDftOutOrdFwd_Prime7_64fc);
    set.leaf[11] = NXR_DFT(ownscDftOutOrdFwd_Prime11_64fc);
    set.leaf[13] = NXR_DFT(ownscDftOutOrdFwd_Prime13_64fc);
    set.generic_stage = NXR_DFT(ownscDftOutOrdFwd_Fact_64fc);
    set.generic_leaf = NXR_DFT(ownscDftOutOrdFwd_Prime_64fc);
  } else {
    set.stage[2] = NXR_DFT(ownscDftOutOrdInv_Fact2_64fc);
    set.stage[3] = NXR_DFT(ownscDftOutOrdInv_Fact3_64fc);
    set.stage[4] = NXR_DFT(ownscDftOutOrdInv_Fact4_64fc);
    set.stage[5] = NXR_DFT(ownscDftOutOrdInv_Fact5_64fc);
    set.stage[7] = NXR_DFT(ownscDftOutOrdInv_Fact7_64fc);
    set.stage[11] = NXR_DFT(ownscDftOutOrdInv_Fact11_64fc);
    set.stage[13] = NXR_DFT(ownscDftOutOrdInv_Fact13_64fc);
    set.leaf[3] = NXR_DFT(ownscDftOutOrdInv_Prime3_64fc);
    set.leaf[5] = NXR_DFT(ownscDftOutOrdInv_Prime5_64fc);
    set.leaf[7] = NXR_DFT(ownscDftOutOrdInv_Prime7_64fc);
    set.leaf[11] = NXR_DFT(ownscDftOutOrdInv_Prime11_64fc);
    set.leaf[13] = NXR_DFT(ownscDftOutOrdInv_Prime13_64fc);
    set.generic_stage = NXR_DFT(ownscDftOutOrdInv_Fact_64fc);
    set.generic_leaf = NXR_DFT(ownscDftOutOrdInv_Prime_64fc);
  }
  return set;
}

constexpr out_of_order_kernels forward_set = make_set(true);
constexpr out_of_order_kernels inverse_set = make_set(false);

}  // namespace
}  // namespace prime_factor
}  // namespace NXR_BUILD_NS

using NXR_BUILD_NS::prime_factor::forward_set;
using NXR_BUILD_NS::prime_factor::inverse_set;

extern "C" {

void NXR_DFT(ownscDftFwd_OutOrd_64fc)(const void* spec, const double* src, double* dst,
                                      uint8_t* work) {
  out_of_order_run(*static_cast<const dft_spec<double>*>(spec), forward_set, src, dst, work)
      .forward();
}
void NXR_DFT(ownscDftInv_OutOrd_64fc)(const void* spec, const double* src, double* dst,
                                      uint8_t* work) {
  out_of_order_run(*static_cast<const dft_spec<double>*>(spec), inverse_set, src, dst, work)
      .inverse();
}

}  // extern "C"
