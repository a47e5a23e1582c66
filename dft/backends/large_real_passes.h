// The compute of the large one-dimensional real backends, over the plan of
// large_real_plan.h. With x_j[r] = x[j + m1 r] and X_j its m2-point DFT,
//
//   X[k + m2 q] = sum_j (X_j[k] exp(-2 pi i j k / N)) exp(-2 pi i j q / m1),
//
// so the forward transform decimates into m1 rows, transforms each row to
// the PERM layout (m2 reals = h = m2/2 complex values, element 0 holding
// X_j[0] and X_j[h]), transposes to the h x m1 column matrix Y, runs the
// column pass (twiddle, m1-point transform) into the spectrum matrix Z
// with Z[k][c] = X[c h + k] and transposes Z back: read row by row it is
// X[0 .. N/2 - 1], X[N/2] in the imaginary slot of element 0. Only rows k
// <= h are transformed; conjugate symmetry pairs rows k and h - k, so one
// pair of m1-point transforms fills both rows. The backward transform runs
// the same steps in reverse.
//
// When m1 = h both matrices are square and the transpositions are done in
// place by tiles (square_tiles.h), so an out-of-place forward transform
// works entirely in the output array.
//
// Every buffer a thread needs is taken before anything is written, and the
// team learns of any member's failure at one barrier before the first
// write: a call that answers 1 leaves the caller's arrays untouched.
#ifndef NXR_DFT_BACKENDS_LARGE_REAL_PASSES_H
#define NXR_DFT_BACKENDS_LARGE_REAL_PASSES_H

#include <complex>
#include <cstdint>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/backends/large_real_plan.h"
#include "dft/backends/square_tiles.h"
#include "dft/backends/teams.h"
#include "service/memory.h"
#include "trans/trans.h"

namespace NXR_BUILD_NS::backend::large_real {

template <class Real>
struct passes {
  using element = std::complex<Real>;
  using plan_t = plan<Real>;
  using prim = primitives<Real>;
  static constexpr bool wide = sizeof(Real) == 8;
  static constexpr int64_t tile = square_tiles::tile<Real>;

  struct context {
    const dfti_descriptor* descriptor;
    const plan_t* plan;
    Real* input;   // the input view, offset added
    Real* output;  // the destination view: in place, the same array
    element* scratch;
    bool in_place;
    int failed;  // a member could not take its buffers
    int status;  // the first non-zero status of a primitive call
  };

  // ---- Elementwise helpers ------------------------------------------------

  static element times_conj(element x, element y, element z) {
    // x y conj(z), in this order of rounding.
    const Real pr = x.real() * y.real() - x.imag() * y.imag();
    const Real pi = x.real() * y.imag() + x.imag() * y.real();
    return {pr * z.real() + pi * z.imag(), pi * z.real() - pr * z.imag()};
  }

  // out[i] = x[i] y[i] conj(z[i]), i < n: the twiddle exp(-2 pi i i k / N)
  // as c(k + i) conj(c(i - k)) in one pass.
  static void multiply_twiddles(element* out, const element* x, const element* y, const element* z,
                                int64_t n) {
    for (int64_t i = 0; i < n; ++i) out[i] = times_conj(x[i], y[i], z[i]);
  }

  // A spectrum row from the transforms of rows k (p) and h - k (q):
  // out[2s] = p[s], out[2s + 1] = conj(q[m - 1 - s]).
  static void interlace(element* out, const element* p, const element* q, int64_t m) {
    for (int64_t s = 0; s < m / 2; ++s) {
      out[2 * s] = p[s];
      out[2 * s + 1] = std::conj(q[m - 1 - s]);
    }
    if (m % 2 != 0) out[m - 1] = p[(m - 1) / 2];
  }

  // The inverse: the lower ceil(m/2) entries of p and the upper floor(m/2)
  // of q.
  static void deinterlace(const element* in, element* p, element* q, int64_t m) {
    for (int64_t s = 0; s < m / 2; ++s) {
      p[s] = in[2 * s];
      q[m - 1 - s] = std::conj(in[2 * s + 1]);
    }
    if (m % 2 != 0) p[(m - 1) / 2] = in[m - 1];
  }

  // ---- Transpositions -----------------------------------------------------

  // B[c ldb + r] = A[r lda + c] for r < rows, c < cols.
  static void transpose_reals(uint64_t rows, uint64_t cols, const Real* a, uint64_t lda, Real* b,
                              uint64_t ldb) {
    if (rows == 0 || cols == 0) return;
    if constexpr (wide) NXR_TRANS(nxr_domatcopy)('R', 'T', rows, cols, 1.0, a, lda, b, ldb);
    else NXR_TRANS(nxr_somatcopy)('R', 'T', rows, cols, 1.0f, a, lda, b, ldb);
  }
  static void transpose_complex(uint64_t rows, uint64_t cols, const element* a, uint64_t lda,
                                element* b, uint64_t ldb) {
    if (rows == 0 || cols == 0) return;
    if constexpr (wide) {
      NXR_TRANS(nxr_zomatcopy)('R', 'T', rows, cols, nxr_complex_double{1.0, 0.0},
                               reinterpret_cast<const nxr_complex_double*>(a), lda,
                               reinterpret_cast<nxr_complex_double*>(b), ldb);
    } else {
      NXR_TRANS(nxr_comatcopy)('R', 'T', rows, cols, nxr_complex_float{1.0f, 0.0f},
                               reinterpret_cast<const nxr_complex_float*>(a), lda,
                               reinterpret_cast<nxr_complex_float*>(b), ldb);
    }
  }

  // ---- A thread's buffers -------------------------------------------------

  // The work area of the primitive transforms (on the stack when it fits
  // in 8192 bytes) and the column scratch S and T, all taken at the start
  // of the task.
  struct buffers {
    alignas(128) uint8_t local[8192];
    uint8_t* pooled = nullptr;
    uint8_t* work = nullptr;
    element* columns = nullptr;  // S, then T
    bool take(const plan_t& p) {
      int64_t bytes = p.complex_work;
      if (p.forward_real_work > bytes) bytes = p.forward_real_work;
      if (p.inverse_real_work > bytes) bytes = p.inverse_real_work;
      if (bytes <= int64_t(sizeof(local))) {
        work = local;
      } else {
        pooled = static_cast<uint8_t*>(nxr_serv_allocate(uint64_t(bytes), 128));
        work = pooled;
      }
      columns = static_cast<element*>(nxr_serv_allocate(2 * p.m1 * sizeof(element), 128));
      return work != nullptr && columns != nullptr;
    }
    ~buffers() {
      if (pooled != nullptr) nxr_serv_deallocate(pooled);
      if (columns != nullptr) nxr_serv_deallocate(columns);
    }
  };

  // The buffers taken, the team told of any failure before the first write.
  static bool ready(context& ctx, buffers& area, void* sync, int ithr, int nthr) {
    if (!area.take(*ctx.plan)) __atomic_store_n(&ctx.failed, 1, __ATOMIC_RELAXED);
    team_barrier(sync, ithr, nthr);
    return __atomic_load_n(&ctx.failed, __ATOMIC_RELAXED) == 0;
  }

  static void publish(context& ctx, int status) {
    if (status == 0) return;
    int expected = 0;
    __atomic_compare_exchange_n(&ctx.status, &expected, status, false, __ATOMIC_RELAXED,
                                __ATOMIC_RELAXED);
  }

  // ---- Forward column pass ------------------------------------------------

  // Y (h rows of m1) to Z (h rows of m1); Y and Z may be one array, since a
  // row pair is read whole before its rows are written.
  static void column_pass(const plan_t& p, int nthr, int ithr, uint8_t* work, const element* y,
                          element* z, element* s, element* t, first_status& status) {
    const int64_t m1 = int64_t(p.m1), h = int64_t(p.m2 / 2);
    const auto transform = [&](element* row) {
      status.keep(primitive_status(prim::complex_forward(row, p.complex_spec, work)));
    };
    const auto twiddled = [&](element* out, int64_t k) {
      multiply_twiddles(out, y + k * m1, p.chirp_at(k), p.chirp_at(-k), m1);
      transform(out);
    };
    if (ithr == 0) {
      // Row 0: the DC values X_j[0] and the Nyquist values X_j[h] times
      // exp(-i pi j / m1) give the even and odd spectrum values c h.
      for (int64_t j = 0; j < m1; ++j) {
        s[j] = element(y[j].real(), 0);
        t[j] = y[j].imag() * p.twiddles[j];
      }
      transform(s);
      transform(t);
      for (int64_t c = 0; c < m1 / 2; ++c) {
        z[2 * c] = s[c];
        z[2 * c + 1] = t[c];
      }
      if (m1 % 2 != 0) z[m1 - 1] = std::conj(s[(m1 + 1) / 2]);
      const Real nyquist = m1 % 2 == 0 ? s[m1 / 2].real() : t[(m1 - 1) / 2].real();
      z[0] = element(z[0].real(), nyquist);
      if (h % 2 == 0) {
        twiddled(s, h / 2);
        interlace(z + (h / 2) * m1, s, s, m1);
      }
    }
    // Thread 0 has rows of its own, so the last threads take the extra
    // pairs.
    const int64_t pairs = (h - 1) / 2, q = pairs / nthr, r = pairs % nthr;
    const int64_t extra = ithr + r - nthr > 0 ? ithr + r - nthr : 0;
    const int64_t first = ithr * q + extra;
    const int64_t count = q + (ithr >= nthr - r ? 1 : 0);
    for (int64_t pair = first; pair < first + count; ++pair) {
      const int64_t k = pair + 1, partner = h - k;
      twiddled(s, k);
      twiddled(t, partner);
      interlace(z + k * m1, s, t, m1);
      interlace(z + partner * m1, t, s, m1);
    }
  }

  // ---- Backward column pass -----------------------------------------------

  // Z (h rows of m1) to Y (h rows of m1).
  static void inverse_column_pass(const plan_t& p, int nthr, int ithr, uint8_t* work,
                                  const element* z, element* y, element* s, element* t,
                                  first_status& status) {
    const int64_t m1 = int64_t(p.m1), h = int64_t(p.m2 / 2);
    const auto transform = [&](element* row) {
      status.keep(primitive_status(prim::complex_inverse(row, p.complex_spec, work)));
    };
    const auto untwiddled = [&](element* in, int64_t k) {
      transform(in);
      multiply_twiddles(y + k * m1, in, p.chirp_at(-k), p.chirp_at(k), m1);
    };
    const int64_t pairs = (h - 1) / 2, q = pairs / nthr, r = pairs % nthr;
    const int64_t first = ithr * q + (ithr < r ? ithr : r);
    const int64_t count = q + (ithr < r ? 1 : 0);
    for (int64_t pair = first; pair < first + count; ++pair) {
      const int64_t k = pair + 1, partner = h - k;
      deinterlace(z + k * m1, s, t, m1);
      deinterlace(z + partner * m1, t, s, m1);
      untwiddled(s, k);
      untwiddled(t, partner);
    }
    if (ithr != 0) return;
    if (h % 2 == 0) {
      deinterlace(z + (h / 2) * m1, s, s, m1);
      untwiddled(s, h / 2);
    }
    // Row 0: two full m1-point spectra rebuilt by conjugate symmetry.
    s[0] = element(z[0].real(), 0);
    for (int64_t c = 1; c < (m1 + 1) / 2; ++c) {
      const element value = 2 * c < m1 ? z[2 * c] : z[m1 - 1];
      s[c] = value;
      s[m1 - c] = std::conj(value);
    }
    for (int64_t c = 0; c < m1 / 2; ++c) {
      t[c] = z[2 * c + 1];
      t[m1 - 1 - c] = std::conj(z[2 * c + 1]);
    }
    const element nyquist(z[0].imag(), 0);
    if (m1 % 2 == 0)
      s[m1 / 2] = nyquist;
    else
      t[(m1 - 1) / 2] = nyquist;
    transform(s);
    transform(t);
    for (int64_t j = 0; j < m1; ++j) {
      const element odd = t[j] * std::conj(p.twiddles[j]);
      y[j] = element(s[j].real(), odd.real());
    }
  }

  // ---- Tasks ----------------------------------------------------------------

  static bool aligned(const void* pointer) {
    return (reinterpret_cast<uintptr_t>(pointer) & 63) == 0;
  }

  static bool moves_nyquist(const plan_t& p) {
    return p.packed_format == DFTI_VAL_CCS_FORMAT || p.packed_format == DFTI_VAL_CCE_FORMAT;
  }

  static int forward_task(void* sync, int ithr, int nthr, void* context_pointer, void*, void*) {
    auto& ctx = *static_cast<context*>(context_pointer);
    const plan_t& p = *ctx.plan;
    buffers area;
    if (!ready(ctx, area, sync, ithr, nthr)) return DFTI_STATUS_OUT_OF_MEMORY;
    const int64_t m1 = int64_t(p.m1), m2 = int64_t(p.m2), h = m2 / 2;
    const range rows = balanced_share(m1, ithr, nthr);
    const int64_t j0 = rows.first, cnt = rows.end - rows.first;
    Real* destination = ctx.output;
    auto* d = reinterpret_cast<element*>(destination);
    element* s = area.columns;
    element* t = area.columns + m1;
    first_status status;
    const auto rows_forward = [&](Real* base) {
      for (int64_t j = j0; j < j0 + cnt; ++j)
        status.keep(primitive_status(prim::real_forward(base + j * m2, p.forward_real, area.work)));
    };
    const bool square = m1 == h && m1 % tile == 0 && (m1 / tile) % nthr == 0 &&
                        aligned(destination) && aligned(ctx.scratch);
    if (square) {
      Real* v = ctx.in_place ? reinterpret_cast<Real*>(ctx.scratch) : destination;
      transpose_reals(uint64_t(m2), uint64_t(cnt), ctx.input + j0, uint64_t(m1), v + j0 * m2,
                      uint64_t(m2));
      rows_forward(v);
      team_barrier(sync, ithr, nthr);
      square_tiles::transpose_share(m1, reinterpret_cast<element*>(v), nthr, ithr);
      team_barrier(sync, ithr, nthr);
      column_pass(p, nthr, ithr, area.work, reinterpret_cast<element*>(v), d, s, t, status);
      team_barrier(sync, ithr, nthr);
      square_tiles::transpose_share(m1, d, nthr, ithr);
    } else {
      Real* scratch = reinterpret_cast<Real*>(ctx.scratch);
      transpose_reals(uint64_t(m2), uint64_t(cnt), ctx.input + j0, uint64_t(m1),
                      scratch + j0 * m2, uint64_t(m2));
      rows_forward(scratch);
      team_barrier(sync, ithr, nthr);
      transpose_complex(uint64_t(cnt), uint64_t(h), ctx.scratch + j0 * h, uint64_t(h), d + j0,
                        uint64_t(m1));
      team_barrier(sync, ithr, nthr);
      column_pass(p, nthr, ithr, area.work, d, ctx.scratch, s, t, status);
      team_barrier(sync, ithr, nthr);
      transpose_complex(uint64_t(h), uint64_t(cnt), ctx.scratch + j0, uint64_t(m1), d + j0 * h,
                        uint64_t(h));
    }
    // D[0] lies in thread 0's own rows and tiles and D[N/2] in nobody's.
    if (ithr == 0 && moves_nyquist(p)) {
      d[m1 * h] = element(d[0].imag(), 0);
      d[0] = element(d[0].real(), 0);
    }
    publish(ctx, status.value);
    return status.value;
  }

  static int backward_task(void* sync, int ithr, int nthr, void* context_pointer, void*, void*) {
    auto& ctx = *static_cast<context*>(context_pointer);
    const plan_t& p = *ctx.plan;
    buffers area;
    if (!ready(ctx, area, sync, ithr, nthr)) return DFTI_STATUS_OUT_OF_MEMORY;
    const int64_t m1 = int64_t(p.m1), m2 = int64_t(p.m2), h = m2 / 2;
    const range rows = balanced_share(m1, ithr, nthr);
    const int64_t j0 = rows.first, cnt = rows.end - rows.first;
    Real* destination = ctx.output;
    auto* d = reinterpret_cast<element*>(destination);
    auto* in = reinterpret_cast<element*>(ctx.input);
    element* s = area.columns;
    element* t = area.columns + m1;
    Real* scratch = reinterpret_cast<Real*>(ctx.scratch);
    first_status status;
    // The square path transposes the input where it lies, so it needs the
    // two views of an in-place call to coincide.
    const bool square = m1 == h && m1 % tile == 0 && (m1 / tile) % nthr == 0 &&
                        aligned(ctx.input) && aligned(ctx.scratch) && ctx.in_place &&
                        ctx.input == destination;
    if (square) {
      if (ithr == 0 && moves_nyquist(p)) d[0] = element(d[0].real(), d[m1 * h].real());
      square_tiles::transpose_share(m1, d, nthr, ithr);
      team_barrier(sync, ithr, nthr);
      inverse_column_pass(p, nthr, ithr, area.work, d, ctx.scratch, s, t, status);
      team_barrier(sync, ithr, nthr);
      square_tiles::transpose_share(m1, ctx.scratch, nthr, ithr);
    } else {
      transpose_complex(uint64_t(cnt), uint64_t(h), in + j0 * h, uint64_t(h), ctx.scratch + j0,
                        uint64_t(m1));
      if (ithr == 0 && moves_nyquist(p))
        ctx.scratch[0] = element(ctx.scratch[0].real(), in[m1 * h].real());
      team_barrier(sync, ithr, nthr);
      inverse_column_pass(p, nthr, ithr, area.work, ctx.scratch, d, s, t, status);
      team_barrier(sync, ithr, nthr);
      transpose_complex(uint64_t(h), uint64_t(cnt), d + j0, uint64_t(m1), ctx.scratch + j0 * h,
                        uint64_t(h));
    }
    team_barrier(sync, ithr, nthr);
    for (int64_t j = j0; j < j0 + cnt; ++j)
      status.keep(
          primitive_status(prim::real_inverse(scratch + j * m2, p.inverse_real, area.work)));
    transpose_reals(uint64_t(cnt), uint64_t(m2), scratch + j0 * m2, uint64_t(m2), destination + j0,
                    uint64_t(m1));
    publish(ctx, status.value);
    return status.value;
  }

  // ---- Scaling --------------------------------------------------------------

  struct scaling {
    Real* data;
    int64_t count;
    double scale;
  };

  static int scale_task(int ithr, int nthr, void* job_pointer, void*, void*, void*) {
    const auto& job = *static_cast<const scaling*>(job_pointer);
    const range mine = balanced_share(job.count, ithr, nthr);
    // Single precision widens, multiplies in double and rounds back.
    for (int64_t i = mine.first; i < mine.end; ++i)
      job.data[i] = Real(double(job.data[i]) * job.scale);
    return 0;
  }

  // ---- Compute entries ------------------------------------------------------

  // The views of a call: the real side counts reals, a conjugate-even side
  // of complex elements counts them; in place, a packed spectrum shares the
  // input's view, as the library's other real paths read it.
  template <bool forward>
  static int compute(dfti_descriptor* d, void* p1, void* p2, void*, void*) {
    const auto* p = static_cast<const plan_t*>(d->backend_block);
    if (p == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    const bool in_place = d->placement == DFTI_VAL_INPLACE;
    const bool complex_side = d->conjugate_even_storage == DFTI_VAL_COMPLEX_COMPLEX;
    const int64_t in_unit = !forward && complex_side ? 2 : 1;
    const int64_t out_unit = forward && complex_side ? 2 : 1;
    Real* input = at_offset<Real>(p1, d->input_offset * in_unit);
    Real* output = in_place && !complex_side
                       ? input
                       : at_offset<Real>(in_place ? p1 : p2, d->output_offset * out_unit);
    const uint64_t bytes = p->m1 * (p->m2 / 2 + 1) * sizeof(element);
    auto* scratch = static_cast<element*>(nxr_serv_allocate(bytes, 256));
    if (scratch == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
    context ctx{d, p, input, output, scratch, in_place, 0, 0};
    const int threads = d->thread_count > 0 ? d->thread_count : 1;
    int status = run_syncable_team(d, threads, forward ? forward_task : backward_task, &ctx);
    if (ctx.failed != 0) status = DFTI_STATUS_OUT_OF_MEMORY;
    else if (ctx.status != 0) status = ctx.status;
    const double scale = forward ? d->forward_scale : d->backward_scale;
    if (status == 0 && scale != 1.0) {
      const int64_t n = int64_t(p->m1 * p->m2);
      const bool whole_half = complex_side || d->packed_format == DFTI_VAL_CCS_FORMAT;
      scaling job{output, forward && whole_half ? n + 1 : n, scale};
      run_team(d, threads, scale_task, &job);
    }
    nxr_serv_deallocate(scratch);
    return status;
  }
};

}  // namespace NXR_BUILD_NS::backend::large_real

#endif
