// The even-length real backends of the AVX-512 builds (even_real_f64,
// even_real_f32): one real transform of even length n above 4096 (single:
// 8192) as one complex transform of m = n / 2 points on the reals taken in
// pairs, z[j] = x[2j] + i x[2j+1], and a recombination of its spectrum Z
// with the twiddles W[k] = exp(-2 pi i k / n):
//   X[k] = (S + E W[k]) / 2,  S = Z[k] + conj Z[m-k],  E = i (conj Z[m-k] - Z[k]),
// and its inverse (without the halving, so that the unscaled backward
// transform gives n x). Each pair (k, m - k) is recombined in place, so the
// complex transform runs on the output array itself.
//
// The complex transform is an inner descriptor of the same library that
// walks its own list. The recombination goes four pairs at a time (single:
// eight), the mirrored side loaded and stored in reversed lane order.
#ifndef NXR_DFT_BACKENDS_EVEN_REAL_H
#define NXR_DFT_BACKENDS_EVEN_REAL_H

#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
// The contract header brings the intrinsics in quietly (see there).
#include "common/simd.h"
#include "dft/backends/backend_frame.h"
#include "dft/backends/teams.h"
#include "dft/backends/wide_complex.h"
#include "dft/interface/build_interface.h"
#include "service/machine.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::even_real {

// Complex lanes in reverse order.
template <class Real>
struct lane_order;
template <>
struct lane_order<double> {
  static __m512d reverse(__m512d v) {
    return _mm512_shuffle_f64x2(v, v, _MM_SHUFFLE(0, 1, 2, 3));
  }
};
template <>
struct lane_order<float> {
  static __m512 reverse(__m512 v) {
    const __m512i order = _mm512_setr_epi64(7, 6, 5, 4, 3, 2, 1, 0);
    return _mm512_castpd_ps(_mm512_permutexvar_pd(order, _mm512_castps_pd(v)));
  }
};

template <class Real>
struct even_real_backend {
  using L = wide::lanes<Real>;
  using vec = typename L::vec;
  static constexpr int32_t precision = sizeof(Real) == 8 ? DFTI_VAL_DOUBLE : DFTI_VAL_SINGLE;
  // Pairs per register, and the granule of the team splits.
  static constexpr int64_t g = L::complex;
  static constexpr int64_t shortest = sizeof(Real) == 8 ? 4096 : 8192;

  struct plan_t {
    dfti_descriptor* inner;
    int64_t m;
    Real* twiddle;  // m + 1 complex values
    // Out of place, the same complex transform reading the caller's reals
    // where they lie: the forward direction then neither copies them to
    // the output nor runs the in-place form, which needs a second array's
    // worth of scratch for long lengths.
    dfti_descriptor* apart;
  };

  struct context_t {
    const plan_t* plan;
    const Real* source;  // the recombination's input (backward) or the copy's
    Real* data;          // the array the complex transform runs on
    int64_t count;       // copy: reals
  };

  // ---- Team splits -------------------------------------------------------

  static range granule_share(int64_t total, int ithr, int nthr) {
    if (nthr <= 1 || total == 0) return {0, total};
    const int64_t blocks = (total + g - 1) / g;
    const int64_t chunk = (blocks + nthr - 1) / nthr;
    const int64_t full = blocks / chunk;
    const int64_t start = ithr * g * chunk;
    int64_t count = g * (ithr < full ? chunk : ithr == full ? blocks - chunk * full : 0);
    if (total % g != 0 && start + count > total) count -= g - total % g;
    if (count < 0) count = 0;
    return {start, start + count};
  }

  static int run_steps(const dfti_descriptor* d, nxr_syncable_team_body body, context_t* c) {
    if (d->thread_count > 1) return run_syncable_dynamic_team(d, d->thread_count, body, c);
    return body(nullptr, 0, 1, c, nullptr, nullptr);
  }

  // ---- Recombination -----------------------------------------------------

  static vec conj(vec v) {
    if constexpr (sizeof(Real) == 8)
      return _mm512_castsi512_pd(_mm512_xor_si512(
          _mm512_castpd_si512(v), _mm512_castpd_si512(_mm512_setr_pd(0., -0., 0., -0., 0., -0., 0., -0.))));
    else
      return _mm512_castsi512_ps(_mm512_xor_si512(
          _mm512_castps_si512(v), _mm512_set1_epi64(static_cast<long long>(0x8000000000000000ULL))));
  }
  // i v
  static vec times_i(vec v) {
    const vec swapped = L::swap(v);
    if constexpr (sizeof(Real) == 8)
      return _mm512_castsi512_pd(_mm512_xor_si512(
          _mm512_castpd_si512(swapped), _mm512_castpd_si512(_mm512_setr_pd(-0., 0., -0., 0., -0., 0., -0., 0.))));
    else
      return _mm512_castsi512_ps(_mm512_xor_si512(_mm512_castps_si512(swapped),
                                                  _mm512_set1_epi64(0x0000000080000000LL)));
  }
  static vec half(vec v) {
    if constexpr (sizeof(Real) == 8)
      return _mm512_mul_pd(v, _mm512_set1_pd(0.5));
    else
      return _mm512_mul_ps(v, _mm512_set1_ps(0.5f));
  }
  static vec add(vec a, vec b) {
    if constexpr (sizeof(Real) == 8) return _mm512_add_pd(a, b);
    else return _mm512_add_ps(a, b);
  }
  static vec sub(vec a, vec b) {
    if constexpr (sizeof(Real) == 8) return _mm512_sub_pd(a, b);
    else return _mm512_sub_ps(a, b);
  }

  struct cplx {
    Real re, im;
  };
  static cplx load1(const Real* p, int64_t k) { return {p[2 * k], p[2 * k + 1]}; }
  static void store1(Real* p, int64_t k, cplx v) {
    p[2 * k] = v.re;
    p[2 * k + 1] = v.im;
  }
  static cplx mul1(cplx a, cplx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }

  // Pairs k = first .. last (mirrors m - k), read from `in`, written to
  // `out` (the same array or not).
  template <bool forward>
  static void recombine(const Real* in, Real* out, const Real* w, int64_t m, int64_t first,
                        int64_t last) {
    using R = lane_order<Real>;
    int64_t k = first;
    // Whole registers while the k block stays below its mirrored block.
    for (; k + g - 1 <= last && k + g - 1 < m - (k + g - 1); k += g) {
      const int64_t j = m - k - (g - 1);
      const vec a = L::load(in + 2 * k);
      const vec bc = conj(R::reverse(L::load(in + 2 * j)));
      const vec s = add(a, bc);
      const vec e = times_i(sub(bc, a));
      const vec wk = L::load(w + 2 * k);
      const vec wj = R::reverse(L::load(w + 2 * j));
      vec xk, xj;
      if constexpr (forward) {
        xk = half(add(s, L::mul(e, wk)));
        xj = half(add(conj(s), L::mul(conj(e), wj)));
      } else {
        xk = sub(s, L::mul_conj(e, wk));
        xj = sub(conj(s), conj(L::mul(e, wj)));
      }
      L::store(out + 2 * k, xk);
      L::store(out + 2 * j, R::reverse(xj));
    }
    for (; k <= last; ++k) {
      const int64_t j = m - k;
      const cplx a = load1(in, k), b = load1(in, j);
      const cplx s{a.re + b.re, a.im - b.im};
      // i (conj b - a)
      const cplx e{-(-b.im - a.im), b.re - a.re};
      const cplx wk = load1(w, k), wj = load1(w, j);
      cplx xk, xj;
      if constexpr (forward) {
        const cplx ewk = mul1(e, wk), ewj = mul1({e.re, -e.im}, wj);
        xk = {Real(0.5) * (s.re + ewk.re), Real(0.5) * (s.im + ewk.im)};
        xj = {Real(0.5) * (s.re + ewj.re), Real(0.5) * (-s.im + ewj.im)};
      } else {
        const cplx ewk = mul1(e, {wk.re, -wk.im}), ewj = mul1(e, wj);
        xk = {s.re - ewk.re, s.im - ewk.im};
        xj = {s.re - ewj.re, -s.im + ewj.im};
      }
      store1(out, k, xk);
      store1(out, j, xj);
    }
  }

  template <bool forward>
  static int recombine_task(void*, int ithr, int nthr, void* context, void*, void*) {
    const auto* c = static_cast<const context_t*>(context);
    const int64_t m = c->plan->m;
    const range mine = granule_share(m / 2, ithr, nthr);
    if (mine.end > mine.first)
      recombine<forward>(c->source, c->data, c->plan->twiddle, m, mine.first + 1, mine.end);
    return 0;
  }

  static int copy_task(void*, int ithr, int nthr, void* context, void*, void*) {
    const auto* c = static_cast<const context_t*>(context);
    const range mine = granule_share(c->count / 2, ithr, nthr);
    const uint64_t bytes = uint64_t(mine.end - mine.first) * 2 * sizeof(Real);
    if (bytes != 0)
      nxr_serv_memcpy_unbounded_s(c->data + 2 * mine.first, bytes, c->source + 2 * mine.first, bytes);
    return 0;
  }

  // ---- Compute -----------------------------------------------------------

  // The real side counts its offset in reals, the conjugate-even side in
  // complex values with complex storage and in reals packed (CCS); in place
  // with a packed layout both start at the input offset.
  static Real* side(const dfti_descriptor* d, void* base, int64_t offset, bool half_side) {
    if (base == nullptr) return nullptr;
    const bool packed = d->conjugate_even_storage == DFTI_VAL_COMPLEX_REAL;
    return static_cast<Real*>(base) + (half_side && !packed ? 2 * offset : offset);
  }
  static bool misaligned(const void* p) {
    return reinterpret_cast<uintptr_t>(p) % sizeof(Real) != 0;
  }

  static int forward(dfti_descriptor* d, void* p1, void* p2, void*, void*) {
    const auto* p = static_cast<const plan_t*>(d->backend_block);
    if (p == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    const bool in_place = d->placement == DFTI_VAL_INPLACE;
    const bool packed = d->conjugate_even_storage == DFTI_VAL_COMPLEX_REAL;
    if (misaligned(p1) || misaligned(in_place ? p1 : p2)) return 1;
    const Real* in = side(d, p1, d->input_offset, false);
    Real* data = side(d, in_place ? p1 : p2,
                      in_place && packed ? d->input_offset : d->output_offset, true);
    if (in == nullptr || data == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    const int64_t m = p->m;
    context_t c{p, in, data, 2 * m};
    int status;
    if (!in_place && p->apart != nullptr) {
      dfti_descriptor* apart = p->apart;
      status = apart->compute_forward(apart, const_cast<Real*>(in), data, nullptr, nullptr);
    } else {
      if (in != data) {
        if (in_place)
          std::memmove(data, in, size_t(2 * m) * sizeof(Real));
        else
          run_steps(d, copy_task, &c);
      }
      dfti_descriptor* inner = p->inner;
      status = inner->compute_forward(inner, data, nullptr, nullptr, nullptr);
    }
    if (status != 0) return status;
    const Real z0_re = data[0], z0_im = data[1];
    c.source = data;
    run_steps(d, recombine_task<true>, &c);
    data[0] = z0_re + z0_im;
    data[1] = 0;
    data[2 * m] = z0_re - z0_im;
    data[2 * m + 1] = 0;
    return 0;
  }

  static int backward(dfti_descriptor* d, void* p1, void* p2, void*, void*) {
    const auto* p = static_cast<const plan_t*>(d->backend_block);
    if (p == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    const bool in_place = d->placement == DFTI_VAL_INPLACE;
    const bool packed = d->conjugate_even_storage == DFTI_VAL_COMPLEX_REAL;
    if (misaligned(p1) || misaligned(in_place ? p1 : p2)) return 1;
    const Real* in = side(d, p1, d->input_offset, true);
    Real* data = side(d, in_place ? p1 : p2,
                      in_place && packed ? d->input_offset : d->output_offset, false);
    if (in == nullptr || data == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    const int64_t m = p->m;
    // In place at another offset: the spectrum is moved to where the reals
    // go first, so that each pair is again recombined where it lies.
    if (in_place && in != data) {
      std::memmove(data, in, size_t(2 * m + 2) * sizeof(Real));
      in = data;
    }
    const Real x0 = in[0], xm = in[2 * m];
    context_t c{p, in, data, 0};
    run_steps(d, recombine_task<false>, &c);
    data[0] = x0 + xm;
    data[1] = x0 - xm;
    dfti_descriptor* inner = p->inner;
    const int status = inner->compute_backward(inner, data, nullptr, nullptr, nullptr);
    if (in_place) data[2 * m] = 0;
    return status;
  }

  // ---- Commit ------------------------------------------------------------

  static int twiddle_task(int ithr, int nthr, void* a, void*, void*, void*) {
    const auto* p = static_cast<const plan_t*>(a);
    const int64_t n = 2 * p->m;
    const range mine = granule_share(p->m + 1, ithr, nthr);
    for (int64_t k = mine.first; k < mine.end; ++k) {
      const double angle = (double(k) * -6.283185307179586) / double(n);
      if constexpr (sizeof(Real) == 8) {
        nxr_serv_libm_sincos(angle, &p->twiddle[2 * k + 1], &p->twiddle[2 * k]);
      } else {
        nxr_serv_libm_sincosf(float(angle), &p->twiddle[2 * k + 1], &p->twiddle[2 * k]);
      }
    }
    return 0;
  }

  static void release(plan_t* p) {
    if (p->inner != nullptr) p->inner->destroy(p->inner);
    if (p->apart != nullptr) p->apart->destroy(p->apart);
    if (p->twiddle != nullptr) nxr_serv_free(p->twiddle);
    nxr_serv_free(p);
  }

  static bool accepts(const dfti_descriptor* d) {
    if (d->packed_format == DFTI_VAL_PACK_FORMAT || d->packed_format == DFTI_VAL_PERM_FORMAT)
      return false;
    if (d->precision != precision || d->forward_domain != DFTI_VAL_REAL) return false;
    if (d->ordering != DFTI_VAL_ORDERED || d->number_of_transforms != 1) return false;
    if (!unit_scales(d)) return false;
    if (d->committed_lengths.count != 1) return false;
    const iotensor_item& dimension = d->committed_lengths.items[0];
    if (dimension.is != 1 || dimension.os != 1) return false;
    return dimension.n % 2 == 0 && dimension.n > shortest;
  }

  // A complex descriptor of m points with the owner's threading and thread
  // limit, in place or not, committed.
  static int make_inner(dfti_descriptor** slot, const dfti_descriptor* d, int64_t m, bool in_place) {
    int status = precision == DFTI_VAL_DOUBLE ? NXR_DFT(dfti_create_dc1d)(slot, long(m))
                                              : NXR_DFT(dfti_create_sc1d)(slot, long(m));
    if (status != 0) {
      *slot = nullptr;
      return status;
    }
    dfti_descriptor* inner = *slot;
    inner->threading = d->threading;
    long limit = 0;
    status = d->methods->getThreadLimit(const_cast<dfti_descriptor*>(d), &limit);
    if (status == 0) status = inner->methods->setThreadLimit(inner, limit);
    if (!in_place) inner->placement = DFTI_VAL_NOT_INPLACE;
    if (status == 0) status = inner->methods->commit(inner);
    return status;
  }

  static int init(dfti_descriptor* d) {
    auto* p = static_cast<plan_t*>(nxr_serv_calloc(1, sizeof(plan_t), 64));
    if (p == nullptr) return 1;
    d->backend_block = p;
    p->m = d->committed_lengths.items[0].n / 2;
    int status = make_inner(&p->inner, d, p->m, true);
    if (status == 0 && d->placement == DFTI_VAL_NOT_INPLACE) status = make_inner(&p->apart, d, p->m, false);
    if (status != 0) return status;
    p->twiddle = static_cast<Real*>(nxr_serv_malloc(uint64_t(p->m + 1) * 2 * sizeof(Real), 4096));
    if (p->twiddle == nullptr) return 1;
    run_team(d, d->thread_count > 1 ? d->thread_count : 1, twiddle_task, p);
    d->thread_count = p->inner->thread_count;
    return 0;
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    d->backend_block = nullptr;
    const int status = init(d);
    if (status != 0) return abandon(d, release, status);
    install(d, forward, backward);
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return NXR_BUILD_NS::backend::detach(record, d, release);
  }
};

}  // namespace NXR_BUILD_NS::backend::even_real

#endif
