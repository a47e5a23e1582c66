// The three-dimensional real backends (bkd_sr2c_3d, bkd_dr2c_3d): one
// transform of N0 x N1 x N2 reals whose half spectrum is stored CCE
// (N0/2 + 1 complex values along the first dimension), as passes of
// one-dimensional sub-descriptors of the library.
//
// Forward, in two phases. Phase 1 takes each plane as a two-dimensional
// real transform: real rows into CCE rows, then the columns in place, B1
// adjacent columns per call and the last nc mod B1 in one more call.
// Phase 2 runs the depth transforms in place through a padded, page-aligned
// buffer, B2 columns at a time (interleaved for one batched call when the
// depth length has a factorisation the column-batch backend takes); rows
// stored without gaps make each plane one run of columns, so groups go on
// across row ends. The depth pass applies the forward scale.
//
// Backward, in two phases the other way round. Phase 1 runs the depth
// transforms from the input, applying the backward scale, into the real
// output, each complex value as two neighbouring reals; the Nyquist column
// (index N0/2), which has no room in a real row, goes into a plane buffer
// of its own, staged B2 depth lines at a time so each move writes B2
// neighbouring values. Phase 2 works plane by plane: the columns, the
// Nyquist column, then the Nyquist real parts into the imaginary slots of
// column 0 (empty for a conjugate-even input), which makes every row PERM,
// and the rows to N0 reals in place.
//
// Threads: a team of T; a barrier of the whole team separates the phases,
// and in each phase either whole planes or rows are shared out or, with
// threads to spare, a plane or a row gets a sub-team of its own.
#ifndef NXR_DFT_BACKENDS_REAL_THREE_DIM_H
#define NXR_DFT_BACKENDS_REAL_THREE_DIM_H

#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/backends/radix_search.h"
#include "dft/backends/real_sub_descriptors.h"
#include "dft/backends/sub_descriptors.h"
#include "dft/backends/teams.h"
#include "dft/layout/layout.h"
#include "dft/layout/prefetch.h"
#include "dft/layout/real_layout.h"
#include "dft/primitives/element_access.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::real_three_dim {

struct plan {
  dfti_descriptor* f1d;   // real rows to CCE rows
  dfti_descriptor* f2dt;  // the last nc mod B1 columns; NULL when there are none
  dfti_descriptor* f2d;   // B1 adjacent columns
  dfti_descriptor* f3d;   // one contiguous depth row
  dfti_descriptor* f3db;  // B2 interleaved depth rows, or NULL
  dfti_descriptor* b1d;   // a PERM row to N0 reals in place
  dfti_descriptor* b2de;  // the h columns of a plane seen as complex values
  dfti_descriptor* b2dt;  // one contiguous Nyquist column
  dfti_descriptor* b3d;   // one contiguous depth row
  dfti_descriptor* b3db;  // B2 interleaved depth rows, or NULL
  dfti_descriptor* b3dt;  // a Nyquist depth line into a staging row
  int64_t length1;
  int64_t depth_batch;
};

struct task_context {
  dfti_descriptor* descriptor;
  uint8_t* input;
  uint8_t* output;
  team_sync* planes;  // forward: one sync block per plane sub-team
  uint8_t* nyquist;   // backward: the Nyquist plane buffer
  int failed;         // a member could not have its depth buffer
};

// Whether the depth length has a factorisation the column-batch backend
// takes; the builds without that backend never batch the depth pass.
inline bool depth_factorises(int64_t n) {
#if NXR_BUILD_CODE >= 5
  radix_search::factorization_entry split{};
  return radix_search::search(n, split);
#else
  (void)n;
  return false;
#endif
}

template <class Real>
struct records {
  static constexpr int32_t precision = sizeof(Real) == 8 ? DFTI_VAL_DOUBLE : DFTI_VAL_SINGLE;
  static constexpr int64_t Er = int64_t(sizeof(Real));
  static constexpr int64_t Ec = 2 * Er;
  static constexpr int64_t B1 = sizeof(Real) == 8 ? 4 : 8;
  static constexpr int64_t B2 = sizeof(Real) == 8 ? 8 : 16;
  // A depth-buffer row is padded by 64 bytes so that the B2 rows do not
  // map to the same cache sets.
  static constexpr int64_t P = 64 / Ec;
  // The builds that carry the real-array scatter write the backward depth
  // results with it, in reals; the others write complex values, os2/2 apart.
  static constexpr bool real_scatter = NXR_BUILD_CODE >= 5;
  // A backward depth group writes B2 values (128 bytes) into each plane of
  // the real output; when the plane distance is a multiple of 4 KiB every
  // plane's block lands in the same cache sets and the queued stores of a
  // group crowd them (a padded plane distance runs a tenth faster at
  // 64 x 64 x 64). The 256-bit build that batches the depth pass keeps W
  // groups of a row and writes them plane by plane, W * 128 contiguous
  // bytes a plane, which spreads the lines in flight over W times the sets.
#if NXR_BUILD_CODE >= 5 && NXR_BUILD_VECTOR_BITS == 256
  static constexpr int64_t W = 4;
#else
  static constexpr int64_t W = 1;
#endif
  static constexpr auto gather = sizeof(Real) == 8 ? NXR_DFT(gather_z_z) : NXR_DFT(gather_c_c);
  static constexpr auto scatter = sizeof(Real) == 8 ? NXR_DFT(scatter_z_z) : NXR_DFT(scatter_c_c);

  struct shape {
    int64_t n0, n1, n2, h, nc, is1, is2, os1, os2;
  };
  static shape shape_of(const dfti_descriptor* d) {
    const iotensor_item* x = d->committed_lengths.items;
    return {x[0].n, x[1].n, x[2].n, x[0].n / 2, x[0].n / 2 + 1, x[1].is, x[2].is, x[1].os, x[2].os};
  }

  static void release(plan* p) {
    destroy_sub(p->f1d);
    destroy_sub(p->f2d);
    destroy_sub(p->f2dt);
    destroy_sub(p->f3db);
    destroy_sub(p->f3d);
    destroy_sub(p->b1d);
    destroy_sub(p->b2de);
    destroy_sub(p->b2dt);
    destroy_sub(p->b3d);
    destroy_sub(p->b3db);
    destroy_sub(p->b3dt);
    nxr_serv_free(p);
  }

  static bool accepts(const dfti_descriptor* d) {
    if (d->forward_domain != DFTI_VAL_REAL || d->precision != precision) return false;
    // Only the CCE half spectrum: the packed formats are the fallback's.
    if (d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX) return false;
    if (d->conjugate_even_storage != DFTI_VAL_COMPLEX_COMPLEX) return false;
    if (d->committed_lengths.count != 3 || d->number_of_transforms != 1) return false;
    const iotensor_item* x = d->committed_lengths.items;
    if (x[0].is != 1 || x[0].os != 1) return false;
    if (x[0].n <= 8 || x[1].n <= 8 || x[2].n <= 8) return false;
    // Small cubes on one thread are the tiny backends' business.
    if (x[0].n <= 16 && x[1].n <= 16 && x[2].n <= 16 && d->thread_count == 1) return false;
    if (!(x[1].is < x[2].is && x[1].os < x[2].os)) return false;
    if (x[0].n % 2 != 0) return false;
    const uint64_t n0 = uint64_t(x[0].n), n1 = uint64_t(x[1].n), nc = n0 / 2 + 1;
    const uint64_t is1 = uint64_t(x[1].is), is2 = uint64_t(x[2].is);
    const uint64_t os1 = uint64_t(x[1].os), os2 = uint64_t(x[2].os);
    const bool odd_os1 = x[1].os % 2 != 0, odd_os2 = x[2].os % 2 != 0;
    const bool forward_layout = is1 >= n0 && is2 >= n0 * n1 && os1 >= nc && os2 >= nc * n1;
    const bool backward_layout =
        os1 >= n0 && !odd_os1 && os2 >= n0 * n1 && !odd_os2 && is1 >= nc && is2 >= nc * n1;
    if (!forward_layout && !backward_layout) return false;
    // The backward passes see the real rows (and, in some builds, planes)
    // as complex values, os1/2 and os2/2 apart: an odd real-side stride
    // that could hold a backward row or plane would place it wrongly. A
    // shorter one can only be a forward layout.
    return !(odd_os1 && os1 >= n0) && !(odd_os2 && os2 >= n0 * n1);
  }

  static int make_plan(plan* p, const dfti_descriptor* d) {
    const shape s = shape_of(d);
    const bool in_place = d->placement == DFTI_VAL_INPLACE;
    using real_subs::sub_kind;
    const sub_kind forward_row{true, DFTI_VAL_COMPLEX_COMPLEX, 0, nullptr, nullptr};
    const sub_kind backward_row{true, DFTI_VAL_COMPLEX_REAL, DFTI_VAL_PERM_FORMAT, nullptr, nullptr};
    const sub_kind forward_depth{false, 0, 0, &d->forward_scale, nullptr};
    const sub_kind backward_depth{false, 0, 0, nullptr, &d->backward_scale};
    const sub_kind& column = real_subs::complex_sub;
    const int64_t tail = s.nc % B1;
    int status = real_subs::make(&p->f1d, d, {"3D_R|f1d", s.n0, 1, 1, 1, 0, 0, in_place, 1}, forward_row);
    if (status == 0)
      status = real_subs::make(&p->f2d, d, {"3D_R|f2d", s.n1, s.os1, s.os1, B1, 1, 1, true, 1}, column);
    // No sub-descriptor of no transforms: when B1 divides nc it is never called.
    if (status == 0 && tail != 0)
      status = real_subs::make(&p->f2dt, d, {"3D_R|f2dt", s.n1, s.os1, s.os1, tail, 1, 1, true, 1}, column);
    if (status == 0)
      status = real_subs::make(&p->f3d, d, {"3D_R|f3d", s.n2, 1, 1, 1, 0, 0, true, 1}, forward_depth);
    if (status == 0 && p->depth_batch != 0)
      status = real_subs::make(&p->f3db, d, {"3D_R|f3db", s.n2, B2, B2, B2, 1, 1, true, 1}, forward_depth);
    if (status == 0)
      status = real_subs::make(&p->b1d, d, {"3D_R|b1d", s.n0, 1, 1, 1, 0, 0, true, 1}, backward_row);
    if (status == 0)
      status = real_subs::make(&p->b2de, d, {"3D_R|b2de", s.n1, s.os1 / 2, s.os1 / 2, s.h, 1, 1, true, 1}, column);
    if (status == 0)
      status = real_subs::make(&p->b2dt, d, {"3D_R|b2dt", s.n1, 1, 1, 1, 0, 0, true, 1}, column);
    if (status == 0)
      status = real_subs::make(&p->b3d, d, {"3D_R|b3d", s.n2, 1, 1, 1, 0, 0, true, 1}, backward_depth);
    if (status == 0 && p->depth_batch != 0)
      status = real_subs::make(&p->b3db, d, {"3D_R|b3db", s.n2, B2, B2, B2, 1, 1, true, 1}, backward_depth);
    if (status == 0)
      status = real_subs::make(&p->b3dt, d, {"3D_R|b3dt", s.n2, 1, 1, 1, 0, 0, false, 1}, backward_depth);
    return status;
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    auto* p = static_cast<plan*>(nxr_serv_calloc(1, sizeof(plan), 4096));
    if (p == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    d->backend_block = p;
    p->length1 = d->committed_lengths.items[1].n;
    p->depth_batch = depth_factorises(d->committed_lengths.items[2].n) ? 1 : 0;
    const int status = make_plan(p, d);
    if (status != 0) return abandon(d, release, status);
    install(d, compute_forward, compute_backward);
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return backend::detach(record, d, release);
  }

  // Whether the passes ask for the next row's or depth group's lines
  // (dft/layout/prefetch.h): SSE-class arrays beyond four times the
  // second-level cache, whose rows come from memory and whose depth groups
  // read two lines from each plane. Below that most of the array is still
  // cached when the depth pass runs, and a group's 2 x N2 requests cost
  // about what they hide (64 x 64 x 64 ran 2 % slower with them).
  static bool prefetches(const shape& s) {
#if NXR_BUILD_VECTOR_BITS == 128
    return layout::beyond_second_level(uint64_t(s.n2) * uint64_t(s.n1) * uint64_t(s.nc) *
                                       uint64_t(Ec) / 4);
#else
    (void)s;
    return false;
#endif
  }

  // ---- Forward -----------------------------------------------------------------

  // Phase 1 of one plane for a sub-team of nthr threads.
  static int forward_plane(const plan& p, const shape& s, const uint8_t* in, uint8_t* out, team_sync* sync,
                           int ithr, int nthr) {
    first_status status;
    const range rows = chunk_of(s.n1, ithr, nthr);
    const bool ahead = prefetches(s) && layout::row_worth_asking(s.n0);
    for (int64_t j = rows.first; j < rows.end; ++j) {
      if (ahead && j + 1 < rows.end) layout::prefetch_run(in + (j + 1) * s.is1 * Er, s.n0 * Er);
      status.keep(p.f1d->compute_forward(p.f1d, const_cast<uint8_t*>(in) + j * s.is1 * Er,
                                         out + j * s.os1 * Ec, nullptr, nullptr));
    }
    team_barrier(sync, ithr, nthr);
    if (status.value != 0) return status.value;
    const range columns = column_groups(s.nc, B1, ithr, nthr, chunk_of);
    int64_t c = columns.first;
    for (; c + B1 <= columns.end; c += B1)
      status.keep(real_subs::run_in_place(p.f2d, true, out + c * Ec));
    // Only the range that ends at column nc has a tail, of nc mod B1 columns.
    if (c < columns.end) status.keep(real_subs::run_in_place(p.f2dt, true, out + c * Ec));
    return status.value;
  }

  // The forward depth transforms of columns [first, end) from `base` on,
  // column c at base + c (unit first stride).
  static int forward_depth(const plan& p, const shape& s, Real* buffer, uint8_t* base, int64_t first,
                           int64_t end) {
    const int64_t row = s.n2 + P;
    first_status status;
    const bool ahead = prefetches(s) && layout::lines_spread(s.os2 * Ec, s.n2);
    int64_t c = first;
    for (; c + B2 <= end; c += B2) {
      uint8_t* source = base + c * Ec;
      if (ahead && c + B2 < end)
        layout::prefetch_runs(source + B2 * Ec, s.n2, s.os2 * Ec,
                              (c + 2 * B2 <= end ? B2 : end - c - B2) * Ec);
      if (p.f3db != nullptr) {
        gather(B2, s.n2, buffer, B2, source, 1, s.os2);
        status.keep(p.f3db->compute_forward(p.f3db, buffer, nullptr, nullptr, nullptr));
        scatter(B2, s.n2, buffer, B2, source, 1, s.os2);
      } else {
        gather(s.n2, B2, buffer, row, source, s.os2, 1);
        for (int64_t j = 0; j < B2; ++j)
          status.keep(p.f3d->compute_forward(p.f3d, buffer + 2 * j * row, nullptr, nullptr, nullptr));
        scatter(s.n2, B2, buffer, row, source, s.os2, 1);
      }
    }
    if (c < end) {
      const int64_t m = end - c;
      uint8_t* source = base + c * Ec;
      gather(s.n2, m, buffer, row, source, s.os2, 1);
      for (int64_t j = 0; j < m; ++j)
        status.keep(p.f3d->compute_forward(p.f3d, buffer + 2 * j * row, nullptr, nullptr, nullptr));
      scatter(s.n2, m, buffer, row, source, s.os2, 1);
    }
    return status.value;
  }

  // The rows of the forward depth pass a thread takes, and the columns of
  // each; gapless rows make one run of N1 x nc columns.
  struct depth_share {
    range rows;
    range columns;
    bool run;
  };
  static depth_share forward_depth_share(const shape& s, int ithr, int nthr) {
    if (s.os1 == s.nc) return {{0, 1}, column_groups(s.n1 * s.nc, B2, ithr, nthr, balanced_share), true};
    const int64_t h = nthr / s.n1;
    if (h >= 2) {
      const int64_t i1 = ithr / h;
      if (i1 >= s.n1) return {{0, 0}, {0, 0}, false};
      return {{i1, i1 + 1}, column_groups(s.nc, B2, int(ithr % h), int(h), balanced_share), false};
    }
    return {chunk_of(s.n1, ithr, nthr), {0, s.nc}, false};
  }

  static int forward_task(void* sync, int ithr, int nthr, void* context, void*, void*) {
    auto& ctx = *static_cast<task_context*>(context);
    const dfti_descriptor* d = ctx.descriptor;
    const plan& p = *static_cast<const plan*>(d->backend_block);
    const shape s = shape_of(d);

    const depth_share mine = forward_depth_share(s, ithr, nthr);
    const bool has_depth = mine.rows.end > mine.rows.first && mine.columns.end > mine.columns.first;
    real_subs::scratch area;
    auto* buffer = has_depth ? static_cast<Real*>(area.take(uint64_t((s.n2 + P) * B2 * Ec))) : nullptr;
    if (!real_subs::team_holds_scratch(&ctx.failed, !has_depth || buffer != nullptr, sync, ithr, nthr))
      return DFTI_STATUS_OUT_OF_MEMORY;

    first_status status;
    const int64_t g = nthr / s.n2;
    if (g >= 2) {
      const int64_t plane = ithr / g;
      if (plane < s.n2)
        status.keep(forward_plane(p, s, ctx.input + plane * s.is2 * Er, ctx.output + plane * s.os2 * Ec,
                                  ctx.planes + plane, int(ithr % g), int(g)));
    } else {
      const range planes = chunk_of(s.n2, ithr, nthr);
      for (int64_t plane = planes.first; plane < planes.end; ++plane)
        status.keep(forward_plane(p, s, ctx.input + plane * s.is2 * Er, ctx.output + plane * s.os2 * Ec,
                                  nullptr, 0, 1));
    }
    team_barrier(sync, ithr, nthr);
    if (status.value != 0) return status.value;
    for (int64_t i1 = mine.rows.first; i1 < mine.rows.end && has_depth; ++i1) {
      uint8_t* base = mine.run ? ctx.output : ctx.output + i1 * s.os1 * Ec;
      status.keep(forward_depth(p, s, buffer, base, mine.columns.first, mine.columns.end));
    }
    return status.value;
  }

  // ---- Backward ----------------------------------------------------------------

  // The backward depth results of `count` columns, buffer row j holding
  // column j, into the real output as pairs of reals.
  static void scatter_rows(const shape& s, const Real* buffer, int64_t count, uint8_t* destination) {
    if constexpr (real_scatter) {
      if constexpr (sizeof(Real) == 8)
        NXR_DFT(scatter_d_z)(s.n2, count, buffer, s.n2 + P, reinterpret_cast<double*>(destination), s.os2, 2);
      else
        NXR_DFT(scatter_s_c)(s.n2, count, buffer, s.n2 + P, reinterpret_cast<float*>(destination), s.os2, 2);
    } else {
      scatter(s.n2, count, buffer, s.n2 + P, destination, s.os2 / 2, 1);
    }
  }

  // How many groups phase 1 keeps before writing them: W when a row has
  // that many and they fit the first-level data cache (32 KiB), where the
  // scatter finds them; else one. Two groups of longer depths (128 x 128 x
  // 128) ran slower than one.
  static int64_t wide_groups(const shape& s) {
    return W > 1 && s.h >= W * B2 && W * s.n2 * B2 * Ec <= 32768 ? W : 1;
  }

  // Where the Nyquist staging rows start in a phase-1 buffer, in complex
  // values.
  static int64_t staging_offset(const shape& s) {
    const int64_t rows = B2 * (s.n2 + P);
    if constexpr (W == 1) return rows;
    const int64_t groups = wide_groups(s) * (s.n2 * B2 + P);
    return groups > rows ? groups : rows;
  }
  // What the wide groups add to a phase-1 buffer of two blocks of B2 rows.
  static uint64_t wide_bytes(const shape& s) {
    if constexpr (W == 1) return 0;
    return uint64_t((staging_offset(s) - B2 * (s.n2 + P)) * Ec);
  }

  // Phase 1 of row i1, columns [first, end); the row's last member also
  // moves its Nyquist depth line into the next staging row.
  static void backward_depth(const plan& p, const shape& s, const task_context& ctx, Real* buffer, int64_t i1,
                             range columns, bool last_member, int64_t& staged, first_status& status) {
    const int64_t row = s.n2 + P;
    const uint8_t* in = ctx.input + i1 * s.is1 * Ec;
    uint8_t* out = ctx.output + i1 * s.os1 * Er;
    int64_t c = columns.first;
    if constexpr (W > 1) {
      if (p.b3db != nullptr) {
        // Slice k holds group c + k * B2; slices sit one padding apart.
        const int64_t slice = s.n2 * B2 + P;
        const int64_t w = wide_groups(s);
        for (; w > 1 && c + w * B2 <= columns.end; c += w * B2) {
          for (int64_t k = 0; k < w; ++k) {
            Real* part = buffer + 2 * k * slice;
            gather(B2, s.n2, part, B2, in + (c + k * B2) * Ec, 1, s.is2);
            status.keep(p.b3db->compute_backward(p.b3db, part, nullptr, nullptr, nullptr));
          }
          Real* destination = reinterpret_cast<Real*>(out + 2 * c * Er);
          for (int64_t j = 0; j < s.n2; ++j) {
            if constexpr (sizeof(Real) == 8)
              NXR_DFT(scatter_d_z)(B2, w, buffer + 2 * j * B2, slice, destination + j * s.os2, 2,
                                   2 * B2);
            else
              NXR_DFT(scatter_s_c)(B2, w, buffer + 2 * j * B2, slice, destination + j * s.os2, 2,
                                   2 * B2);
          }
        }
      }
    }
    const bool ahead = prefetches(s) && layout::lines_spread(s.is2 * Ec, s.n2);
    for (; c + B2 <= columns.end; c += B2) {
      const uint8_t* source = in + c * Ec;
      uint8_t* destination = out + 2 * c * Er;
      if (ahead && c + B2 < columns.end)
        layout::prefetch_runs(source + B2 * Ec, s.n2, s.is2 * Ec,
                              (c + 2 * B2 <= columns.end ? B2 : columns.end - c - B2) * Ec);
      if (p.b3db != nullptr) {
        gather(B2, s.n2, buffer, B2, source, 1, s.is2);
        status.keep(p.b3db->compute_backward(p.b3db, buffer, nullptr, nullptr, nullptr));
        if constexpr (real_scatter) {
          if constexpr (sizeof(Real) == 8)
            NXR_DFT(scatter_d_z)(B2, s.n2, buffer, B2, reinterpret_cast<double*>(destination), 2, s.os2);
          else
            NXR_DFT(scatter_s_c)(B2, s.n2, buffer, B2, reinterpret_cast<float*>(destination), 2, s.os2);
        }
      } else {
        gather(s.n2, B2, buffer, row, source, s.is2, 1);
        for (int64_t j = 0; j < B2; ++j)
          status.keep(p.b3d->compute_backward(p.b3d, buffer + 2 * j * row, nullptr, nullptr, nullptr));
        scatter_rows(s, buffer, B2, destination);
      }
    }
    if (c < columns.end) {
      const int64_t m = columns.end - c;
      gather(s.n2, m, buffer, row, in + c * Ec, s.is2, 1);
      for (int64_t j = 0; j < m; ++j)
        status.keep(p.b3d->compute_backward(p.b3d, buffer + 2 * j * row, nullptr, nullptr, nullptr));
      scatter_rows(s, buffer, m, out + 2 * c * Er);
    }
    if (!last_member) return;
    Real* staging = W == 1 ? buffer + 2 * B2 * row : buffer + 2 * staging_offset(s);
    gather(s.n2, 1, buffer, row, in + s.h * Ec, s.is2, 1);
    status.keep(p.b3dt->compute_backward(p.b3dt, buffer, staging + 2 * staged * row, nullptr, nullptr));
    if (++staged == B2) {
      scatter(s.n2, B2, staging, row, ctx.nyquist + (i1 - B2 + 1) * Ec, s.n1, 1);
      staged = 0;
    }
  }

  // Phase 2 of plane `plane`.
  static void backward_plane(const plan& p, const shape& s, const task_context& ctx, int64_t plane,
                             first_status& status) {
    uint8_t* base = ctx.output + plane * s.os2 * Er;
    uint8_t* nyquist = ctx.nyquist + plane * s.n1 * Ec;
    int r = p.b2de->compute_backward(p.b2de, base, nullptr, nullptr, nullptr);
    if (r == 0) r = p.b2dt->compute_backward(p.b2dt, nyquist, nullptr, nullptr, nullptr);
    status.keep(r);
    if (r != 0) return;
    Real* rows = reinterpret_cast<Real*>(base);
    const Real* values = reinterpret_cast<const Real*>(nyquist);
    // The caller's reals may lie at any byte address.
    for (int64_t j = 0; j < s.n1; ++j) write_element(rows + j * s.os1 + 1, values[2 * j]);
    for (int64_t j = 0; j < s.n1; ++j)
      status.keep(p.b1d->compute_backward(p.b1d, base + j * s.os1 * Er, nullptr, nullptr, nullptr));
  }

  static int backward_task(void* sync, int ithr, int nthr, void* context, void*, void*) {
    auto& ctx = *static_cast<task_context*>(context);
    const dfti_descriptor* d = ctx.descriptor;
    const plan& p = *static_cast<const plan*>(d->backend_block);
    const shape s = shape_of(d);

    // Phase 1 rows and columns of this thread.
    range rows{0, 0}, columns{0, s.h};
    bool last_member = true;
    const int64_t h = nthr / s.n1;
    if (h >= 2) {
      if (ithr < s.n1 * h) {
        rows = {ithr / h, ithr / h + 1};
        columns = column_groups(s.h, B2, int(ithr % h), int(h), balanced_share);
        last_member = ithr % h == h - 1;
      }
    } else {
      rows = chunk_of(s.n1, ithr, nthr);
    }
    const bool has_rows = rows.end > rows.first;
    real_subs::scratch area;
    auto* buffer = has_rows
                       ? static_cast<Real*>(area.take(uint64_t(2 * (s.n2 + P) * B2 * Ec) + wide_bytes(s)))
                       : nullptr;
    if (!real_subs::team_holds_scratch(&ctx.failed, !has_rows || buffer != nullptr, sync, ithr, nthr))
      return DFTI_STATUS_OUT_OF_MEMORY;

    first_status status;
    int64_t staged = 0;
    for (int64_t i1 = rows.first; i1 < rows.end; ++i1)
      backward_depth(p, s, ctx, buffer, i1, columns, last_member, staged, status);
    if (staged > 0)
      scatter(s.n2, staged, W == 1 ? buffer + 2 * B2 * (s.n2 + P) : buffer + 2 * staging_offset(s),
              s.n2 + P, ctx.nyquist + (rows.end - staged) * Ec, s.n1, 1);
    team_barrier(sync, ithr, nthr);

    const range planes = chunk_of(s.n2, ithr, nthr);
    for (int64_t plane = planes.first; plane < planes.end; ++plane) backward_plane(p, s, ctx, plane, status);
    return status.value;
  }

  // ---- Entries -----------------------------------------------------------------

  static int compute_forward(dfti_descriptor* d, void* input, void* output, void*, void*) {
    const auto* p = static_cast<const plan*>(d->backend_block);
    if (p == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    uint8_t* in = at_offset<uint8_t>(input, d->input_offset * Er);
    uint8_t* out = d->placement == DFTI_VAL_INPLACE ? in : at_offset<uint8_t>(output, d->output_offset * Ec);
    const shape s = shape_of(d);
    const int64_t most = 2 * (s.n1 > s.n2 ? s.n1 : s.n2);
    const int64_t t = d->thread_count < most ? d->thread_count : most;
    if (t <= 0) return DFTI_STATUS_OUT_OF_MEMORY;
    // The plane sync blocks, zeroed as a team's sync block starts.
    real_subs::scratch area;
    const uint64_t bytes = uint64_t(t) * sizeof(team_sync);
    void* blocks = bytes <= sizeof(area.local) ? static_cast<void*>(area.local) : area.take(bytes, false);
    if (blocks == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
    std::memset(blocks, 0, bytes);
    task_context ctx{d, in, out, static_cast<team_sync*>(blocks), nullptr, 0};
    return run_syncable_dynamic_team(d, int(t), forward_task, &ctx);
  }

  static int compute_backward(dfti_descriptor* d, void* input, void* output, void*, void*) {
    const auto* p = static_cast<const plan*>(d->backend_block);
    if (p == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    uint8_t* in = at_offset<uint8_t>(input, d->input_offset * Ec);
    uint8_t* out = d->placement == DFTI_VAL_INPLACE ? in : at_offset<uint8_t>(output, d->output_offset * Er);
    const shape s = shape_of(d);
    const int64_t most = s.n1 > s.n2 ? s.n1 : s.n2;
    const int64_t t = d->thread_count < most ? d->thread_count : most;
    if (t <= 0) return DFTI_STATUS_OUT_OF_MEMORY;
    // The Nyquist plane buffer, taken before anything is written.
    real_subs::scratch area;
    void* nyquist = area.take(uint64_t(s.n1 * s.n2 * Ec));
    if (nyquist == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
    task_context ctx{d, in, out, nullptr, static_cast<uint8_t*>(nyquist), 0};
    return run_syncable_dynamic_team(d, int(t), backward_task, &ctx);
  }
};

}  // namespace NXR_BUILD_NS::backend::real_three_dim

#endif
