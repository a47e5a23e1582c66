// The two-dimensional real backends (bkd_sr2c_2d, bkd_dr2c_2d): batches of
// transforms of N1 real rows of N0 points whose half spectrum is stored
// CCE (N0/2 + 1 complex values a row), as passes of one-dimensional
// sub-descriptors of the library.
//
// Forward: real rows into CCE rows, then the columns of the half spectrum
// in place, B adjacent columns per call; the last group of fewer than B
// columns goes through a strip buffer of padded columns. Backward: the
// columns from the input into the output, whose real rows are seen as
// complex values (so the real row stride must be even), then each row is
// made PERM (the Nyquist column's real part into the imaginary slot of
// column 0, which holds nothing for a conjugate-even input) and turned into
// N0 reals in place. The Nyquist column has no room in a real row, so the
// last group of columns, which holds it, always goes through the strip.
//
// Threads: one transform splits its rows and its column groups among the
// team (mode A); a batch smaller than the team splits the rows and the
// column groups of all transforms as one sequence (mode B); a larger batch
// shares out whole transforms (mode C).
#ifndef NXR_DFT_BACKENDS_REAL_TWO_DIM_H
#define NXR_DFT_BACKENDS_REAL_TWO_DIM_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/backends/real_sub_descriptors.h"
#include "dft/backends/sub_descriptors.h"
#include "dft/backends/teams.h"
#include "dft/layout/layout.h"
#include "dft/layout/prefetch.h"
#include "dft/primitives/element_access.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::real_two_dim {

struct plan {
  dfti_descriptor* f1d;   // real rows to CCE rows
  dfti_descriptor* f2d;   // B adjacent columns in place
  dfti_descriptor* f2dt;  // one contiguous strip column
  dfti_descriptor* b1d;   // a PERM row to N0 reals in place
  dfti_descriptor* b2d;   // B adjacent columns, input to output
  dfti_descriptor* b2dt;  // one contiguous strip column
};

struct task_context {
  dfti_descriptor* descriptor;
  uint8_t* input;
  uint8_t* output;
  int failed;  // a member could not have its strip buffer
};

template <class Real>
struct records {
  static constexpr int32_t precision = sizeof(Real) == 8 ? DFTI_VAL_DOUBLE : DFTI_VAL_SINGLE;
  static constexpr int64_t Er = int64_t(sizeof(Real));
  static constexpr int64_t Ec = 2 * Er;
  // One column group is 64 bytes of a row.
  static constexpr int64_t B = sizeof(Real) == 8 ? 4 : 8;
  // Reals of a row per thread in the thread rule.
  static constexpr int64_t row_share = sizeof(Real) == 8 ? 8 : 16;
  static constexpr bool avx512_vor = NXR_BUILD_CODE == 6;
  static constexpr auto gather = sizeof(Real) == 8 ? NXR_DFT(gather_z_z) : NXR_DFT(gather_c_c);
  static constexpr auto scatter = sizeof(Real) == 8 ? NXR_DFT(scatter_z_z) : NXR_DFT(scatter_c_c);

  // The committed problem, read once per call.
  struct shape {
    int64_t n0, n1, nc, is1, os1, howmany, idist, odist;
  };
  static shape shape_of(const dfti_descriptor* d) {
    const iotensor_item* x = d->committed_lengths.items;
    return {x[0].n, x[1].n, x[0].n / 2 + 1, x[1].is, x[1].os, d->number_of_transforms,
            d->input_distance, d->output_distance};
  }

  static void release(plan* p) {
    destroy_sub(p->f1d);
    destroy_sub(p->f2d);
    destroy_sub(p->f2dt);
    destroy_sub(p->b1d);
    destroy_sub(p->b2d);
    destroy_sub(p->b2dt);
    nxr_serv_free(p);
  }

  static bool accepts(const dfti_descriptor* d) {
    if (d->forward_domain != DFTI_VAL_REAL || d->precision != precision) return false;
    if (d->conjugate_even_storage != DFTI_VAL_COMPLEX_COMPLEX) return false;
    if (d->committed_lengths.count != 2) return false;
    const iotensor_item* x = d->committed_lengths.items;
    if (d->number_of_transforms != 1 &&
        (d->input_distance < x[1].is || d->output_distance < x[1].os))
      return false;
    if (x[0].is != 1 || x[0].os != 1) return false;
    if (x[0].n < 16 || x[1].n < 17 || x[0].n % 2 != 0) return false;
    const uint64_t n0 = uint64_t(x[0].n), nc = n0 / 2 + 1;
    const uint64_t is1 = uint64_t(x[1].is), os1 = uint64_t(x[1].os);
    const bool odd_os1 = x[1].os % 2 != 0;
    const bool forward_rows = is1 >= n0 && os1 >= nc;
    const bool packed_backward_rows = os1 == n0 && is1 == nc;
    const bool backward_rows = os1 >= n0 && !odd_os1 && is1 >= nc;
    if (!forward_rows && !packed_backward_rows && !backward_rows) return false;
    // The backward column pass sees the real rows as complex values, os1/2
    // apart: an odd real row stride that could hold a backward row would
    // place the rows wrongly. A shorter one can only be a forward layout.
    return !(odd_os1 && os1 >= n0);
  }

  // The descriptor's thread count, lowered to the work there is and to one
  // thread for data that fits a cache.
  static int32_t threads(const dfti_descriptor* d) {
    const shape s = shape_of(d);
    int64_t t = d->thread_count;
    const int64_t per_row = s.n0 / row_share + 1;
    if constexpr (avx512_vor) {
      const int64_t rows = (s.n1 + 3) / 4;
      const int64_t w = (per_row > rows ? per_row : rows) * s.howmany;
      if (w < t) t = w;
    } else {
      int64_t w = (per_row < s.n1 ? per_row : s.n1) * s.howmany;
      const int64_t cores = cores_per_socket(d);
      uint64_t bytes = uint64_t(s.howmany) * uint64_t(s.n0) * uint64_t(s.n1) * uint64_t(Er);
      if (d->placement != DFTI_VAL_INPLACE) bytes *= 2;
      if (bytes <= 16384 * uint64_t(cores > 0 ? cores : 0) && cores < w) w = cores;
      if (bytes <= 16384) w = 1;
      if (w < t) t = w;
    }
    return int32_t(t < 1 ? 1 : t);
  }

  static int make_plan(plan* p, const dfti_descriptor* d) {
    const shape s = shape_of(d);
    const bool in_place = d->placement == DFTI_VAL_INPLACE;
    using real_subs::sub_kind;
    const sub_kind forward_row{true, DFTI_VAL_COMPLEX_COMPLEX, 0, nullptr, nullptr};
    const sub_kind forward_column{false, 0, 0, &d->forward_scale, nullptr};
    const sub_kind backward_row{true, DFTI_VAL_COMPLEX_REAL, DFTI_VAL_PERM_FORMAT, nullptr, nullptr};
    const sub_kind backward_column{false, 0, 0, nullptr, &d->backward_scale};
    int status = real_subs::make(&p->f1d, d, {"2D_R|f1d", s.n0, 1, 1, 1, 0, 0, in_place, 1}, forward_row);
    if (status == 0)
      status = real_subs::make(&p->f2d, d, {"2D_R|f2d", s.n1, s.os1, s.os1, B, 1, 1, true, 1}, forward_column);
    if (status == 0)
      status = real_subs::make(&p->f2dt, d, {"2D_R|f2dt", s.n1, 1, 1, 1, 0, 0, true, 1}, forward_column);
    if (status == 0)
      status = real_subs::make(&p->b1d, d, {"2D_R|b1d", s.n0, 1, 1, 1, 0, 0, true, 1}, backward_row);
    if (status == 0)
      status = real_subs::make(&p->b2d, d, {"2D_R|b2d", s.n1, s.is1, s.os1 / 2, B, 1, 1, in_place, 1},
                               backward_column);
    if (status == 0)
      status = real_subs::make(&p->b2dt, d, {"2D_R|b2dt", s.n1, 1, 1, 1, 0, 0, true, 1}, backward_column);
    return status;
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    auto* p = static_cast<plan*>(nxr_serv_calloc(1, sizeof(plan), 4096));
    if (p == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    d->backend_block = p;
    d->thread_count = threads(d);
    const int status = make_plan(p, d);
    if (status != 0) return abandon(d, release, status);
    install(d, compute<true>, compute<false>);
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return backend::detach(record, d, release);
  }

  // ---- Building blocks --------------------------------------------------------

  // Room for B columns of the half spectrum, each padded to N1 + B values.
  static uint64_t strip_bytes(const shape& s) { return uint64_t(B * (s.n1 + B) * Ec); }
  static uint8_t* strip_column(void* strip, const shape& s, int64_t k) {
    return static_cast<uint8_t*>(strip) + k * (s.n1 + B) * Ec;
  }

  // The last `count` columns of a forward half spectrum from `column` on.
  static void forward_strip(const plan& p, const shape& s, void* strip, uint8_t* column, int64_t count,
                            first_status& status) {
    gather(s.n1, count, strip, s.n1 + B, column, s.os1, 1);
    for (int64_t k = 0; k < count; ++k)
      status.keep(p.f2dt->compute_forward(p.f2dt, strip_column(strip, s, k), nullptr, nullptr, nullptr));
    scatter(s.n1, count, strip, s.n1 + B, column, s.os1, 1);
  }

  // All of one forward transform.
  static void forward_transform(const plan& p, const shape& s, void* strip, uint8_t* in, uint8_t* out,
                                first_status& status) {
    for (int64_t j = 0; j < s.n1; ++j)
      status.keep(p.f1d->compute_forward(p.f1d, in + j * s.is1 * Er, out + j * s.os1 * Ec, nullptr, nullptr));
    int64_t c = 0;
    for (; c + B <= s.nc; c += B) status.keep(real_subs::run_in_place(p.f2d, true, out + c * Ec));
    if (c < s.nc) forward_strip(p, s, strip, out + c * Ec, s.nc - c, status);
  }

  // The backward last group of a transform up to its scatter: the rem
  // columns from w on, of which the last is the Nyquist column, which stays
  // in the strip.
  static void backward_last_group(const plan& p, const shape& s, void* strip, const uint8_t* in, uint8_t* out,
                                  first_status& status) {
    const int64_t rem = s.nc % B != 0 ? s.nc % B : B, w = s.nc - rem;
    gather(s.n1, rem, strip, s.n1 + B, in + w * Ec, s.is1, 1);
    for (int64_t k = 0; k < rem; ++k)
      status.keep(p.b2dt->compute_backward(p.b2dt, strip_column(strip, s, k), nullptr, nullptr, nullptr));
    if (rem > 1) scatter(s.n1, rem - 1, strip, s.n1 + B, out + 2 * w * Er, s.os1 / 2, 1);
  }

  // The Nyquist column's real parts into the imaginary slots of column 0,
  // which makes every row PERM.
  static void nyquist_write(const shape& s, const void* strip, uint8_t* out) {
    const int64_t rem = s.nc % B != 0 ? s.nc % B : B;
    const Real* nyquist = reinterpret_cast<const Real*>(strip_column(const_cast<void*>(strip), s, rem - 1));
    Real* rows = reinterpret_cast<Real*>(out);
    // The caller's reals may lie at any byte address.
    for (int64_t j = 0; j < s.n1; ++j) write_element(rows + j * s.os1 + 1, nyquist[2 * j]);
  }

  static void backward_rows(const plan& p, const shape& s, uint8_t* out, int64_t first, int64_t end,
                            first_status& status, bool ahead = false) {
    for (int64_t j = first; j < end; ++j) {
      if (ahead && j + 1 < end) layout::prefetch_run(out + (j + 1) * s.os1 * Er, s.nc * Ec);
      status.keep(p.b1d->compute_backward(p.b1d, out + j * s.os1 * Er, nullptr, nullptr, nullptr));
    }
  }

  // All of one backward transform.
  static void backward_transform(const plan& p, const shape& s, void* strip, const uint8_t* in, uint8_t* out,
                                 first_status& status) {
    const int64_t rem = s.nc % B != 0 ? s.nc % B : B, w = s.nc - rem;
    for (int64_t c = 0; c < w; c += B)
      status.keep(real_subs::run_out_of_place(p.b2d, false, const_cast<uint8_t*>(in) + c * Ec,
                                              out + 2 * c * Er));
    backward_last_group(p, s, strip, in, out, status);
    nyquist_write(s, strip, out);
    backward_rows(p, s, out, 0, s.n1, status);
  }

  // ---- Tasks -------------------------------------------------------------------

  enum class mode { one, few, many };
  static mode mode_of(const shape& s, int nthr) {
    if (s.howmany == 1) return mode::one;
    return s.howmany < nthr ? mode::few : mode::many;
  }

  // Whether one transform's passes ask for the next row's or column group's
  // lines (dft/layout/prefetch.h): SSE-class arrays beyond the second-level
  // cache, whose rows come from memory and whose column groups read a line
  // from each row (1000 x 1000 ran 10-16 % faster).
  static bool prefetches(const shape& s) {
#if NXR_BUILD_VECTOR_BITS == 128
    return layout::beyond_second_level(uint64_t(s.n1) * uint64_t(s.nc) * uint64_t(Ec));
#else
    (void)s;
    return false;
#endif
  }

  static int forward_task(void* sync, int ithr, int nthr, void* context, void*, void*) {
    auto& ctx = *static_cast<task_context*>(context);
    const dfti_descriptor* d = ctx.descriptor;
    const plan& p = *static_cast<const plan*>(d->backend_block);
    const shape s = shape_of(d);
    const mode m = mode_of(s, nthr);
    const int64_t ncp = B * ((s.nc + B - 1) / B);
    // Which strips this thread meets decides whether it takes a buffer.
    range groups{0, 0};
    bool needs_strip = false;
    if (m == mode::one) {
      groups = column_groups(s.nc, B, ithr, nthr, balanced_share);
      needs_strip = groups.end == s.nc && groups.end > groups.first && s.nc % B != 0;
    } else if (m == mode::few) {
      groups = balanced_share(s.howmany * ncp / B, ithr, nthr);
      for (int64_t g = groups.first; g < groups.end && !needs_strip; ++g)
        needs_strip = (g * B) % ncp + B > s.nc;
    } else {
      groups = balanced_share(s.howmany, ithr, nthr);
      needs_strip = groups.end > groups.first && s.nc % B != 0;
    }
    real_subs::scratch area;
    void* strip = needs_strip ? area.take(strip_bytes(s), false) : nullptr;
    if (!real_subs::team_holds_scratch(&ctx.failed, !needs_strip || strip != nullptr, sync, ithr, nthr))
      return DFTI_STATUS_OUT_OF_MEMORY;

    first_status status;
    if (m == mode::many) {
      for (int64_t t = groups.first; t < groups.end; ++t)
        forward_transform(p, s, strip, ctx.input + t * s.idist * Er, ctx.output + t * s.odist * Ec, status);
      return status.value;
    }
    const range rows = chunk_of(s.howmany * s.n1, ithr, nthr);
    int64_t r = rows.first;
    const bool ahead = m == mode::one && prefetches(s);
#if NXR_BUILD_VECTOR_BITS != 512
    // One transform's rows need no division each to find their transform:
    // a 64-bit division per row took about 2 % of a 100 x 100 transform.
    const bool rows_ahead = ahead && layout::row_worth_asking(s.n0);
    if (m == mode::one)
      for (; r < rows.end; ++r) {
        if (rows_ahead && r + 1 < rows.end)
          layout::prefetch_run(ctx.input + (r + 1) * s.is1 * Er, s.n0 * Er);
        status.keep(p.f1d->compute_forward(p.f1d, ctx.input + r * s.is1 * Er, ctx.output + r * s.os1 * Ec,
                                           nullptr, nullptr));
      }
#endif
    for (; r < rows.end; ++r) {
      const int64_t t = r / s.n1, j = r % s.n1;
      status.keep(p.f1d->compute_forward(p.f1d, ctx.input + (t * s.idist + j * s.is1) * Er,
                                         ctx.output + (t * s.odist + j * s.os1) * Ec, nullptr, nullptr));
    }
    team_barrier(sync, ithr, nthr);
    if (m == mode::one) {
      int64_t c = groups.first;
      const bool spread = ahead && layout::lines_spread(s.os1 * Ec, s.n1);
      for (; c + B <= groups.end; c += B) {
        if (spread && c + B < groups.end)
          layout::prefetch_runs(ctx.output + (c + B) * Ec, s.n1, s.os1 * Ec,
                                (c + 2 * B <= groups.end ? B : groups.end - c - B) * Ec);
        status.keep(real_subs::run_in_place(p.f2d, true, ctx.output + c * Ec));
      }
      if (c < groups.end) forward_strip(p, s, strip, ctx.output + c * Ec, groups.end - c, status);
      return status.value;
    }
    for (int64_t g = groups.first; g < groups.end; ++g) {
      const int64_t t = (g * B) / ncp, c = (g * B) % ncp;
      uint8_t* column = ctx.output + (t * s.odist + c) * Ec;
      if (c + B <= s.nc)
        status.keep(real_subs::run_in_place(p.f2d, true, column));
      else
        forward_strip(p, s, strip, column, s.nc - c, status);
    }
    return status.value;
  }

  static int backward_task(void* sync, int ithr, int nthr, void* context, void*, void*) {
    auto& ctx = *static_cast<task_context*>(context);
    const dfti_descriptor* d = ctx.descriptor;
    const plan& p = *static_cast<const plan*>(d->backend_block);
    const shape s = shape_of(d);
    const mode m = mode_of(s, nthr);
    const int64_t rem = s.nc % B != 0 ? s.nc % B : B, w = s.nc - rem;
    // Mode B gives each transform w + B column slots: its full groups and
    // one last group.
    const int64_t slots = (w + B) / B;
    range groups{0, 0};
    bool needs_strip = false;
    if (m == mode::one) {
      groups = balanced_share(w / B, ithr, nthr);
      needs_strip = ithr == 0;
    } else if (m == mode::few) {
      groups = balanced_share(s.howmany * slots, ithr, nthr);
      for (int64_t g = groups.first; g < groups.end && !needs_strip; ++g) needs_strip = g % slots == slots - 1;
    } else {
      groups = balanced_share(s.howmany, ithr, nthr);
      needs_strip = groups.end > groups.first;
    }
    real_subs::scratch area;
    void* strip = needs_strip ? area.take(strip_bytes(s), false) : nullptr;
    if (!real_subs::team_holds_scratch(&ctx.failed, !needs_strip || strip != nullptr, sync, ithr, nthr))
      return DFTI_STATUS_OUT_OF_MEMORY;

    first_status status;
    if (m == mode::many) {
      for (int64_t t = groups.first; t < groups.end; ++t)
        backward_transform(p, s, strip, ctx.input + t * s.idist * Ec, ctx.output + t * s.odist * Er, status);
      return status.value;
    }
    if (m == mode::one) {
      const bool ahead = prefetches(s);
      const bool spread = ahead && layout::lines_spread(s.is1 * Ec, s.n1);
      for (int64_t g = groups.first; g < groups.end; ++g) {
        if (spread && g + 1 < groups.end)
          layout::prefetch_runs(ctx.input + (g + 1) * B * Ec, s.n1, s.is1 * Ec, B * Ec);
        status.keep(real_subs::run_out_of_place(p.b2d, false, ctx.input + g * B * Ec,
                                                ctx.output + 2 * g * B * Er));
      }
      // Thread 0 holds the first group, so column 0 is final before the
      // Nyquist write replaces its imaginary parts.
      if (ithr == 0) {
        backward_last_group(p, s, strip, ctx.input, ctx.output, status);
        nyquist_write(s, strip, ctx.output);
      }
      team_barrier(sync, ithr, nthr);
      const range rows = chunk_of(s.n1, ithr, nthr);
      backward_rows(p, s, ctx.output, rows.first, rows.end, status,
                    ahead && layout::row_worth_asking(s.n0));
      return status.value;
    }
    int64_t last = -1;  // the transform whose last group this thread ran
    for (int64_t g = groups.first; g < groups.end; ++g) {
      const int64_t t = g / slots, c = (g % slots) * B;
      const uint8_t* in = ctx.input + t * s.idist * Ec;
      uint8_t* out = ctx.output + t * s.odist * Er;
      if (c + B < s.nc) {
        status.keep(real_subs::run_out_of_place(p.b2d, false, const_cast<uint8_t*>(in) + c * Ec,
                                                out + 2 * c * Er));
      } else {
        backward_last_group(p, s, strip, in, out, status);
        last = t;
      }
    }
    // Column 0 of a transform may be another thread's: the Nyquist writes
    // wait for every column pass.
    team_barrier(sync, ithr, nthr);
    if (last >= 0) nyquist_write(s, strip, ctx.output + last * s.odist * Er);
    team_barrier(sync, ithr, nthr);
    const range rows = chunk_of(s.howmany * s.n1, ithr, nthr);
    for (int64_t r = rows.first; r < rows.end; ++r) {
      const int64_t t = r / s.n1, j = r % s.n1;
      status.keep(p.b1d->compute_backward(p.b1d, ctx.output + (t * s.odist + j * s.os1) * Er, nullptr,
                                          nullptr, nullptr));
    }
    return status.value;
  }

  template <bool forward>
  static int compute(dfti_descriptor* d, void* input, void* output, void*, void*) {
    if (d->backend_block == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    // Offsets count elements of each side: reals on the real side.
    uint8_t* in = at_offset<uint8_t>(input, d->input_offset * (forward ? Er : Ec));
    uint8_t* out = d->placement == DFTI_VAL_INPLACE
                       ? in
                       : at_offset<uint8_t>(output, d->output_offset * (forward ? Ec : Er));
    task_context ctx{d, in, out, 0};
    return run_syncable_team(d, d->thread_count, forward ? forward_task : backward_task, &ctx);
  }
};

}  // namespace NXR_BUILD_NS::backend::real_two_dim

#endif
