// The small-batch real backends (dnn_*_small_batch): batches of short real
// transforms interleaved element by element (distances 1), L transforms at
// once, one per vector lane, L the real lanes of the build's vector.
//
// One dimension: a real sequence of even length N = 2M is taken as the
// complex sequence z[m] = x[2m] + i x[2m + 1], whose M-point DFT runs as two
// passes of split batch codelets over an n1 x n2 factorisation of M, with
// the twiddles (and the scale) multiplied in between; a recombination makes
// the half spectrum X[0..M] of it, and the backward transform runs the same
// steps the other way round. Both factors must be at most 16, the largest
// split codelet.
//
// Two dimensions: four one-dimensional descriptors of the library, each for
// exactly L interleaved transforms: real rows, then complex columns in place
// forward; complex columns into a work array, then real rows backward.
#ifndef NXR_DFT_BACKENDS_SMALL_BATCH_H
#define NXR_DFT_BACKENDS_SMALL_BATCH_H

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "common/simd.h"
#include "dft/backends/backend_frame.h"
#include "dft/backends/sub_descriptors.h"
#include "dft/codelets/batch.h"
#include "dft/interface/build_interface.h"
#include "service/machine.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::small_batch {

template <class Real>
struct split_codelets;
template <>
struct split_codelets<double> {
  static constexpr int32_t precision = DFTI_VAL_DOUBLE;
  static batch_crdft_codelet_64f forward(int64_t n) { return NXR_DFT(batch_crdft_64f)[n - 1]; }
  static batch_crdft_inv_codelet_64f inverse(int64_t n) { return NXR_DFT(batch_crdft_inv_64f)[n - 1]; }
  static int create_real(dfti_descriptor** out, long n) { return NXR_DFT(dfti_create_dr1d)(out, n); }
  static int create_complex(dfti_descriptor** out, long n) { return NXR_DFT(dfti_create_dc1d)(out, n); }
};
template <>
struct split_codelets<float> {
  static constexpr int32_t precision = DFTI_VAL_SINGLE;
  static batch_crdft_codelet_32f forward(int64_t n) { return NXR_DFT(batch_crdft_32f)[n - 1]; }
  static batch_crdft_inv_codelet_32f inverse(int64_t n) { return NXR_DFT(batch_crdft_inv_32f)[n - 1]; }
  static int create_real(dfti_descriptor** out, long n) { return NXR_DFT(dfti_create_sr1d)(out, n); }
  static int create_complex(dfti_descriptor** out, long n) { return NXR_DFT(dfti_create_sc1d)(out, n); }
};

template <class Real>
using vec = typename batch::native<Real>::type;
// Transforms per lane block: the real lanes of one vector.
template <class Real>
inline constexpr int64_t lanes = simd::lanes_of<vec<Real>>;

struct task_context {
  dfti_descriptor* descriptor;
  void* input;
  void* output;
};

// The transforms of thread ithr: whole blocks of L by the balanced split,
// the last block cut at H.
inline range blocks_of(int64_t howmany, int64_t L, int ithr, int nthr) {
  if (nthr <= 1 || howmany <= 0) return {0, howmany};
  const int64_t g = (howmany + L - 1) / L;
  const int64_t q = (g + nthr - 1) / nthr;
  const int64_t first_group = g - nthr * (q - 1);
  const int64_t first = ithr < first_group ? ithr * q : first_group * q + (ithr - first_group) * (q - 1);
  const int64_t count = ithr < first_group ? q : q - 1;
  const int64_t begin = first * L;
  int64_t end = (first + count) * L;
  if (end > howmany) end = howmany;
  return {begin, end > begin ? end : begin};
}

// A work array of lane blocks: the local area when it fits 16 KiB, else a
// buffer of the thread's pool.
template <class Real>
struct work_area {
  alignas(64) unsigned char local[16384];
  Real* pooled = nullptr;
  Real* get(uint64_t reals) {
    const uint64_t bytes = reals * sizeof(Real);
    if (bytes <= sizeof(local)) return reinterpret_cast<Real*>(local);
    pooled = static_cast<Real*>(nxr_serv_allocate(bytes, 64));
    return pooled;
  }
  ~work_area() {
    if (pooled != nullptr) nxr_serv_deallocate(pooled);
  }
};

// Both lists decline the same way before anything is taken over.
inline bool interleaved_batch(const dfti_descriptor* d, int32_t precision, int rank, int64_t L) {
  if (d->forward_domain != DFTI_VAL_REAL) return false;
  if (d->conjugate_even_storage != DFTI_VAL_COMPLEX_COMPLEX) return false;
  if (d->precision != precision) return false;
  if (d->committed_lengths.count != rank) return false;
  const int64_t n = d->committed_lengths.items[0].n;
  if (n > 512 || n % 2 != 0) return false;
  if (d->input_distance != 1 || d->output_distance != 1) return false;
  if (d->number_of_transforms % L != 0) return false;
  return d->placement == DFTI_VAL_NOT_INPLACE;
}

// ---- One dimension -------------------------------------------------------------

template <class Real>
struct plan_1d {
  int64_t howmany, idist, odist, m, is, os, n1, n2, forward_unit, backward_unit;
  Real* forward_twiddles;     // n1 x n2 complex values, forward scale folded in
  Real* backward_twiddles;    // the same angles, backward scale
  Real* forward_recombine;    // ceil(N/4) complex values
  Real* inverse_recombine;
};

// The larger-to-smaller factor pair of m whose first factor is the largest
// divisor not above the square root.
inline int64_t first_factor(int64_t m) {
  const int64_t root = int64_t(std::sqrt(double(m)));
  if (m % 2 == 0) {
    int64_t f = root;
    while (f > 1 && m % f != 0) --f;
    return f < 1 ? 1 : f;
  }
  // Odd m: difference of squares, x^2 - y^2 = m, n1 = x - y.
  int64_t x = root, y = 0, r = x * x - m;
  while (r != 0) {
    if (r > 0) {
      r -= 2 * y + 1;
      ++y;
    } else {
      r += 2 * x + 1;
      ++x;
    }
  }
  return x - y;
}

template <class Real>
struct one_dimension {
  using V = vec<Real>;
  using plan_t = plan_1d<Real>;
  using C = split_codelets<Real>;
  static constexpr int64_t L = lanes<Real>;
  static constexpr int64_t block = 2 * L;  // reals of one lane block
  static constexpr int64_t lane_code = L / 2;
  // The 256-bit builds multiply the twiddles in once the codelets of all the
  // columns have run, not column by column: reading a lane block straight
  // after the codelet stored it held every column behind the previous one's
  // stores (avx2 double N = 16 and 64 at H = 64, the 16 x 16 rows: about a
  // tenth faster; H = 1,024 about the same). The same products, so the same
  // values.
  static constexpr bool twiddles_after_columns = build::vector_bits == 256;

  static void release(plan_t* p) {
    nxr_serv_free(p->forward_twiddles);
    nxr_serv_free(p->backward_twiddles);
    nxr_serv_free(p->forward_recombine);
    nxr_serv_free(p->inverse_recombine);
    nxr_serv_free(p);
  }

  static Real* table(int64_t complex_values) {
    return static_cast<Real*>(nxr_serv_malloc(uint64_t(2 * complex_values) * sizeof(Real), 64));
  }

  // The user's scale as the tables carry it: single precision rounds it to
  // single first.
  static double table_scale(double scale) {
    if constexpr (sizeof(Real) == 4) return double(float(scale));
    else return scale;
  }

  static void twiddles(Real* t, int64_t n1, int64_t n2, int64_t m, double scale) {
    constexpr double pi = 3.141592653589793;
    for (int64_t i = 0; i < n1; ++i)
      for (int64_t j = 0; j < n2; ++j) {
        double sine, cosine;
        nxr_serv_libm_sincos((double(j) * (double(i) * (-2.0 * pi))) / double(m), &sine, &cosine);
        t[2 * (i * n2 + j)] = Real(cosine * scale);
        t[2 * (i * n2 + j) + 1] = Real(sine * scale);
      }
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!interleaved_batch(d, C::precision, 1, L)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    auto* p = static_cast<plan_t*>(nxr_serv_calloc(1, sizeof(plan_t), 64));
    if (p == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    d->backend_block = p;
    const iotensor_item& dimension = d->committed_lengths.items[0];
    p->howmany = d->number_of_transforms;
    p->idist = 1;
    p->odist = 1;
    p->m = dimension.n / 2;
    p->is = dimension.is;
    p->os = dimension.os;
    p->n1 = first_factor(p->m);
    p->n2 = p->m / p->n1;
    if (p->n1 > 16 || p->n2 > 16) return abandon(d, release, dfti_backend_declines);
    p->forward_unit = d->forward_scale == 1.0 ? 1 : 0;
    p->backward_unit = d->backward_scale == 1.0 ? 1 : 0;
    const int64_t n = 2 * p->m, rows = (2 * p->m + 3) / 4;
    p->forward_twiddles = table(p->m);
    p->backward_twiddles = p->forward_twiddles ? table(p->m) : nullptr;
    p->forward_recombine = p->backward_twiddles ? table(rows) : nullptr;
    p->inverse_recombine = p->forward_recombine ? table(rows) : nullptr;
    if (p->inverse_recombine == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    twiddles(p->forward_twiddles, p->n1, p->n2, p->m, table_scale(d->forward_scale));
    twiddles(p->backward_twiddles, p->n1, p->n2, p->m, table_scale(d->backward_scale));
    const double step = 2.0 * 3.141592653589793 / double(n);
    for (int64_t k = 0; k < rows; ++k) {
      const double phi = double(k) * step;
      p->forward_recombine[2 * k] = Real(0.5 * std::cos(phi));
      p->forward_recombine[2 * k + 1] = Real(0.5 - 0.5 * std::sin(phi));
      p->inverse_recombine[2 * k] = Real(std::cos(phi));
      p->inverse_recombine[2 * k + 1] = Real(-std::sin(phi));
    }
    d->compute_forward = compute<true>;
    d->compute_backward = compute<false>;
    d->data_pointer_count = 2;
    d->commit_status = DFTI_VAL_COMMITTED;
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return NXR_BUILD_NS::backend::detach(record, d, release);
  }

  // ---- Lane-block arithmetic -----------------------------------------------------

  // Lane block b (L reals, then L imaginary parts) times t, or its conjugate.
  static void twiddle(Real* b, const Real* t, bool conjugate) {
    const V re = simd::load<V>(b), im = simd::load<V>(b + L);
    const V c = simd::splat<V>(t[0]), s = simd::splat<V>(t[1]);
    if (!conjugate) {
      simd::store(b, simd::mul_sub(re, c, simd::mul(im, s)));
      simd::store(b + L, simd::mul_add(re, s, simd::mul(im, c)));
    } else {
      simd::store(b, simd::mul_add(re, c, simd::mul(im, s)));
      simd::store(b + L, simd::mul_sub(im, c, simd::mul(re, s)));
    }
  }

  // L complex values interleaved at p.
  static void store_interleaved(Real* p, V re, V im) {
    V lo, hi;
    simd::interleave(re, im, lo, hi);
    simd::store(p, lo);
    simd::store(p + L, hi);
  }
  static void load_interleaved(const Real* p, V& re, V& im) {
    simd::deinterleave(simd::load<V>(p), simd::load<V>(p + L), re, im);
  }

  // Z (lane blocks, element k at out + 2 k os reals) into X in place.
  static void forward_recombine(Real* out, int64_t os, int64_t m, const Real* table) {
    const V zero = simd::splat<V>(Real(0));
    {
      const V a = simd::load<V>(out), b = simd::load<V>(out + L);
      store_interleaved(out, simd::add(a, b), zero);
      store_interleaved(out + 2 * m * os, simd::sub(a, b), zero);
    }
    for (int64_t k = 1; 2 * k < m; ++k) {
      Real* pa = out + 2 * k * os;
      Real* pb = out + 2 * (m - k) * os;
      const V ar = simd::load<V>(pa), ai = simd::load<V>(pa + L);
      const V br = simd::load<V>(pb), bi = simd::load<V>(pb + L);
      const V dd = simd::sub(ar, br), ss = simd::add(ai, bi);
      const V a = simd::splat<V>(table[2 * k]), b = simd::splat<V>(table[2 * k + 1]);
      const V t1 = simd::mul_add(a, ss, simd::mul(b, dd));
      const V t2 = simd::mul_sub(b, ss, simd::mul(a, dd));
      store_interleaved(pa, simd::add(br, t1), simd::sub(t2, bi));
      store_interleaved(pb, simd::sub(ar, t1), simd::sub(t2, ai));
    }
    if (m % 2 == 0) {
      Real* pm = out + m * os;
      const V re = simd::load<V>(pm), im = simd::load<V>(pm + L);
      store_interleaved(pm, re, simd::neg(im));
    }
  }

  // X (interleaved, element k at in + 2 k is reals) into 2Z in lane blocks.
  static void inverse_recombine(const Real* in, int64_t is, int64_t m, const Real* table, Real* a) {
    {
      V r0, i0, rm, im;
      load_interleaved(in, r0, i0);
      load_interleaved(in + 2 * m * is, rm, im);
      simd::store(a, simd::add(r0, rm));
      simd::store(a + L, simd::sub(r0, rm));
    }
    for (int64_t k = 1; 2 * k < m; ++k) {
      V pr, pi, qr, qi;
      load_interleaved(in + 2 * k * is, pr, pi);
      load_interleaved(in + 2 * (m - k) * is, qr, qi);
      const V p = simd::add(pr, qr), q = simd::sub(pi, qi);
      const V dd = simd::sub(pr, qr), ss = simd::add(pi, qi);
      const V c = simd::splat<V>(table[2 * k]), t = simd::splat<V>(table[2 * k + 1]);
      const V u = simd::mul_sub(t, dd, simd::mul(c, ss));
      const V v = simd::mul_add(c, dd, simd::mul(t, ss));
      Real* ak = a + k * block;
      Real* am = a + (m - k) * block;
      simd::store(ak, simd::add(p, u));
      simd::store(ak + L, simd::add(q, v));
      simd::store(am, simd::sub(p, u));
      simd::store(am + L, simd::sub(v, q));
    }
    if (m % 2 == 0) {
      V re, im;
      load_interleaved(in + m * is, re, im);
      const V two = simd::splat<V>(Real(2));
      simd::store(a + (m / 2) * block, simd::mul(two, re));
      simd::store(a + (m / 2) * block + L, simd::neg(simd::mul(two, im)));
    }
  }

  // ---- Tasks ---------------------------------------------------------------------

  // Two reals per lane into X[0] and X[1] (N = 2).
  static void two_points(const plan_t& p, const Real* in, Real* out) {
    const V x0 = simd::load<V>(in), x1 = simd::load<V>(in + p.is);
    V s0 = simd::add(x0, x1), s1 = simd::sub(x0, x1);
    if (!p.forward_unit) {
      const V scale = simd::splat<V>(p.forward_twiddles[0]);
      s0 = simd::mul(s0, scale);
      s1 = simd::mul(s1, scale);
    }
    const V zero = simd::splat<V>(Real(0));
    store_interleaved(out, s0, zero);
    store_interleaved(out + 2 * p.os, s1, zero);
  }

  static void forward_block(const plan_t& p, const Real* in, Real* out, Real* w) {
    const int64_t n1 = p.n1, n2 = p.n2, is = p.is, os = p.os;
    if (n1 == 1 && n2 == 1) return two_points(p, in, out);
    const auto column = C::forward(n1);
    for (int64_t c = 0; c < n2; ++c) {
      Real* wc = w + c * block;
      if (n1 > 1) {
        column(in + 2 * c * is, in + (2 * c + 1) * is, n2 * is, wc, wc + L, n2 * L, lane_code, 1);
      } else {
        std::memcpy(wc, in + 2 * c * is, L * sizeof(Real));
        std::memcpy(wc + L, in + (2 * c + 1) * is, L * sizeof(Real));
      }
      if constexpr (!twiddles_after_columns)
        for (int64_t r = p.forward_unit ? 1 : 0; r < n1; ++r)
          twiddle(w + (r * n2 + c) * block, p.forward_twiddles + 2 * (r * n2 + c), false);
    }
    if constexpr (twiddles_after_columns)
      for (int64_t r = p.forward_unit ? 1 : 0; r < n1; ++r)
        for (int64_t c = 0; c < n2; ++c)
          twiddle(w + (r * n2 + c) * block, p.forward_twiddles + 2 * (r * n2 + c), false);
    const auto row = C::forward(n2);
    for (int64_t r = 0; r < n1; ++r) {
      Real* wr = w + r * n2 * block;
      row(wr, wr + L, L, out + 2 * r * os, out + 2 * r * os + L, n1 * os, lane_code, 1);
    }
    forward_recombine(out, os, p.m, p.forward_recombine);
  }

  static void backward_block(const plan_t& p, const Real* in, Real* out, Real* a, Real* b) {
    const int64_t n1 = p.n1, n2 = p.n2, os = p.os;
    inverse_recombine(in, p.is, p.m, p.inverse_recombine, a);
    if (n1 == 1) b = a;
    const auto column = C::inverse(n1);
    for (int64_t c = 0; c < n2; ++c) {
      if (n1 > 1)
        column(a + c * block, a + c * block + L, n2 * L, b + c * block, b + c * block + L, n2 * L,
               lane_code);
      if constexpr (!twiddles_after_columns)
        for (int64_t r = p.backward_unit ? 1 : 0; r < n1; ++r)
          twiddle(b + (r * n2 + c) * block, p.backward_twiddles + 2 * (r * n2 + c), true);
    }
    if constexpr (twiddles_after_columns)
      for (int64_t r = p.backward_unit ? 1 : 0; r < n1; ++r)
        for (int64_t c = 0; c < n2; ++c)
          twiddle(b + (r * n2 + c) * block, p.backward_twiddles + 2 * (r * n2 + c), true);
    const auto row = C::inverse(n2);
    for (int64_t r = 0; r < n1; ++r) {
      Real* br = b + r * n2 * block;
      row(br, br + L, L, out + 2 * r * os, out + (2 * r + 1) * os, n1 * os, lane_code);
    }
  }

  template <bool forward>
  static int task(int ithr, int nthr, void* context, void*, void*, void*) {
    const auto& ctx = *static_cast<const task_context*>(context);
    const dfti_descriptor* d = ctx.descriptor;
    const plan_t& p = *static_cast<const plan_t*>(d->backend_block);
    const range mine = blocks_of(p.howmany, L, ithr, nthr);
    if (mine.end - mine.first < L) return 0;
    // Offsets: reals on the real side, complex values on the other.
    Real* in0 = static_cast<Real*>(ctx.input) + (forward ? 1 : 2) * d->input_offset;
    Real* out0 = static_cast<Real*>(ctx.output) + (forward ? 2 : 1) * d->output_offset;
    const uint64_t reals = uint64_t(p.m * block);
    work_area<Real> first, second;
    Real* w = first.get(reals);
    Real* b = forward ? nullptr : second.get(reals);
    if (w == nullptr || (!forward && b == nullptr)) return DFTI_STATUS_OUT_OF_MEMORY;
    for (int64_t t = mine.first; t + L <= mine.end; t += L) {
      if constexpr (forward) forward_block(p, in0 + t, out0 + 2 * t, w);
      else backward_block(p, in0 + 2 * t, out0 + t, w, b);
    }
    return 0;
  }

  template <bool forward>
  static int compute(dfti_descriptor* d, void* input, void* output, void*, void*) {
    task_context ctx{d, input, output};
    return run_team(d, d->thread_count, task<forward>, &ctx);
  }
};

// ---- Two dimensions ------------------------------------------------------------

struct plan_2d {
  int64_t howmany, n0, is0, os0, n1, is1, os1, lanes, row_length;
  dfti_descriptor* forward_rows;     // "2D_Rd|frb"
  dfti_descriptor* forward_columns;  // "2D_Rd|fcb"
  dfti_descriptor* backward_rows;    // "2D_Rd|brb"
  dfti_descriptor* backward_columns; // "2D_Rd|bcb"
};

template <class Real>
struct two_dimensions {
  using C = split_codelets<Real>;
  static constexpr int64_t L = lanes<Real>;
  // The 256-bit builds run the forward rows of every block of a task's range
  // first, then the columns: one block's row call reads half a line of each
  // input element, and at the batch's strides (H reals from element to
  // element) the elements of one call lie on as many pages, so block after
  // block along one row uses the rest of those lines and pages at once
  // (double 64 x 64, H = 1,024: about 90 against 55 ms). Every call
  // transforms its own L transforms, so the order changes no value.
  static constexpr bool rows_then_columns = build::vector_bits == 256;

  // A row sub-descriptor that the one-dimensional small-batch backend of
  // this build took runs its block routine here, on its own plan, with the
  // work arrays taken once per task instead of once per call: the same
  // arithmetic without the compute entry, the team hook and the task set-up
  // of every call (double 16 x 16, H = 64: a tenth of the time). Rows on any
  // other backend go through their compute slot. The 256-bit builds only,
  // with the order above.
  using Row = one_dimension<Real>;
  struct direct_rows {
    const typename Row::plan_t* plan = nullptr;
    work_area<Real> first, second;
    Real* a = nullptr;
    Real* b = nullptr;
    // False only when a work array cannot be had.
    bool take(const dfti_descriptor* rows, bool forward) {
      const bool ours = forward ? rows->compute_forward == &Row::template compute<true>
                                : rows->compute_backward == &Row::template compute<false>;
      if (!ours || rows->backend_block == nullptr) return true;
      const auto* p = static_cast<const typename Row::plan_t*>(rows->backend_block);
      const uint64_t reals = uint64_t(p->m * Row::block);
      a = first.get(reals);
      if (!forward) b = second.get(reals);
      if (a == nullptr || (!forward && b == nullptr)) return false;
      plan = p;
      return true;
    }
  };

  static void destroy(dfti_descriptor*& sub) {
    if (sub != nullptr) sub->destroy(sub);
    sub = nullptr;
  }
  static void release(plan_2d* p) {
    destroy(p->forward_columns);
    destroy(p->forward_rows);
    destroy(p->backward_columns);
    destroy(p->backward_rows);
    nxr_serv_free(p);
  }

  // Creates, configures and commits one sub-descriptor of L interleaved
  // transforms; the first non-zero status stops it.
  static int make(dfti_descriptor* parent, dfti_descriptor** sub, bool real, long n, const char* name,
                  long in_stride, long out_stride, bool in_place, const double* forward_scale,
                  const double* backward_scale) {
    int status = real ? C::create_real(sub, n) : C::create_complex(sub, n);
    if (status != 0) {
      *sub = nullptr;
      return status;
    }
    dfti_descriptor* s = *sub;
    s->threading = parent->threading;
    if (forward_scale != nullptr) s->forward_scale = *forward_scale;
    if (backward_scale != nullptr) s->backward_scale = *backward_scale;
    if (real) s->conjugate_even_storage = DFTI_VAL_COMPLEX_COMPLEX;
    const dfti_methods* m = s->methods;
    const long in_strides[2] = {0, in_stride}, out_strides[2] = {0, out_stride};
    status = m->setDescriptorName(s, name, 10, ' ');
    if (status == 0) status = m->setInputStrides(s, in_strides);
    if (status == 0) status = m->setOutputStrides(s, out_strides);
    if (status == 0) status = m->setNumberOfTransforms(s, long(L));
    if (status == 0) status = m->setInputDistance(s, 1);
    if (status == 0) status = m->setOutputDistance(s, 1);
    if (status != 0) return status;
    s->thread_limit = 1;
    s->placement = in_place ? DFTI_VAL_INPLACE : DFTI_VAL_NOT_INPLACE;
    return m->commit(s);
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!interleaved_batch(d, C::precision, 2, L)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    auto* p = static_cast<plan_2d*>(nxr_serv_calloc(1, sizeof(plan_2d), 64));
    if (p == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    d->backend_block = p;
    const iotensor_item* items = d->committed_lengths.items;
    p->howmany = d->number_of_transforms;
    p->n0 = items[0].n;
    p->is0 = items[0].is;
    p->os0 = items[0].os;
    int status = make(d, &p->forward_rows, true, long(p->n0), "2D_Rd|frb", long(p->is0), long(p->os0),
                      false, &d->forward_scale, nullptr);
    if (status == 0) {
      p->n1 = items[1].n;
      p->is1 = items[1].is;
      p->os1 = items[1].os;
      status = make(d, &p->forward_columns, false, long(p->n1), "2D_Rd|fcb", long(p->os1),
                    long(p->os1), true, nullptr, nullptr);
    }
    if (status == 0) {
      p->lanes = L;
      p->row_length = L * (p->n0 / 2 + 1);
      status = make(d, &p->backward_columns, false, long(p->n1), "2D_Rd|bcb", long(p->is1),
                    long(p->row_length), false, nullptr, nullptr);
    }
    if (status == 0)
      status = make(d, &p->backward_rows, true, long(p->n0), "2D_Rd|brb", long(L), long(p->os0),
                    false, nullptr, &d->backward_scale);
    if (status != 0) return abandon(d, release, status);
    d->compute_forward = compute<true>;
    d->compute_backward = compute<false>;
    d->data_pointer_count = 2;
    d->commit_status = DFTI_VAL_COMMITTED;
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return NXR_BUILD_NS::backend::detach(record, d, release);
  }

  template <bool forward>
  static int task(int ithr, int nthr, void* context, void*, void*, void*) {
    const auto& ctx = *static_cast<const task_context*>(context);
    const dfti_descriptor* d = ctx.descriptor;
    const plan_2d& p = *static_cast<const plan_2d*>(d->backend_block);
    const range mine = blocks_of(p.howmany, L, ithr, nthr);
    if (mine.end - mine.first < L) return 0;
    Real* in0 = static_cast<Real*>(ctx.input) + (forward ? 1 : 2) * d->input_offset;
    Real* out0 = static_cast<Real*>(ctx.output) + (forward ? 2 : 1) * d->output_offset;
    const int64_t h = p.n0 / 2;
    // The first non-zero status of a sub-descriptor call is the task's.
    int status = 0;
    auto keep = [&status](int s) {
      if (status == 0) status = s;
    };
    if constexpr (forward) {
      dfti_descriptor* rows = p.forward_rows;
      dfti_descriptor* columns = p.forward_columns;
      if constexpr (rows_then_columns) {
        direct_rows direct;
        if (!direct.take(rows, true)) return DFTI_STATUS_OUT_OF_MEMORY;
        for (int64_t r = 0; r < p.n1; ++r)
          for (int64_t t = mine.first; t + L <= mine.end; t += L) {
            Real* in = in0 + t + r * p.is1;
            Real* out = out0 + 2 * (t + r * p.os1);
            if (direct.plan != nullptr) Row::forward_block(*direct.plan, in, out, direct.a);
            else keep(run_sub(rows, true, in, out));
          }
        for (int64_t k = 0; k <= h; ++k)
          for (int64_t t = mine.first; t + L <= mine.end; t += L)
            keep(run_sub(columns, true, out0 + 2 * (t + k * p.os0), nullptr));
      } else {
        for (int64_t t = mine.first; t + L <= mine.end; t += L) {
          Real* in = in0 + t;
          Real* out = out0 + 2 * t;
          for (int64_t r = 0; r < p.n1; ++r)
            keep(run_sub(rows, true, in + r * p.is1, out + 2 * r * p.os1));
          for (int64_t k = 0; k <= h; ++k)
            keep(run_sub(columns, true, out + 2 * k * p.os0, nullptr));
        }
      }
    } else {
      work_area<Real> area;
      Real* work = area.get(uint64_t(2 * p.row_length * p.n1));
      if (work == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
      dfti_descriptor* rows = p.backward_rows;
      dfti_descriptor* columns = p.backward_columns;
      [[maybe_unused]] std::conditional_t<rows_then_columns, direct_rows, char> direct;
      if constexpr (rows_then_columns)
        if (!direct.take(rows, false)) return DFTI_STATUS_OUT_OF_MEMORY;
      for (int64_t t = mine.first; t + L <= mine.end; t += L) {
        Real* in = in0 + 2 * t;
        Real* out = out0 + t;
        for (int64_t k = 0; k <= h; ++k)
          keep(run_sub(columns, false, in + 2 * k * p.is0, work + 2 * k * L));
        for (int64_t r = 0; r < p.n1; ++r) {
          Real* row = work + 2 * r * p.row_length;
          if constexpr (rows_then_columns) {
            if (direct.plan != nullptr) {
              Row::backward_block(*direct.plan, row, out + r * p.os1, direct.a, direct.b);
              continue;
            }
          }
          keep(run_sub(rows, false, row, out + r * p.os1));
        }
      }
    }
    return status;
  }

  template <bool forward>
  static int compute(dfti_descriptor* d, void* input, void* output, void*, void*) {
    task_context ctx{d, input, output};
    return run_team(d, d->thread_count, task<forward>, &ctx);
  }
};

}  // namespace NXR_BUILD_NS::backend::small_batch

#endif
