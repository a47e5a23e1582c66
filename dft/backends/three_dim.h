// The three-dimensional complex backends (bkd_sc2c_3d, bkd_dc2c_3d): one
// unscaled transform as passes of one-dimensional sub-descriptors of the
// library. Phase 1 takes each plane of constant third index as a
// two-dimensional transform: rows from the input into the output, then the
// columns in place, B1 adjacent columns per call. Phase 2 runs the depth
// transforms in place in the output, B2 columns at a time gathered into a
// contiguous buffer: interleaved (element k of column j at k x B2 + j) for
// one batched call when the depth length has a factorisation the
// column-batch backend takes, else as B2 padded rows, one call each.
//
// Threads: a team of T; in phase 1 a plane gets a sub-team of its own when
// there are at least two threads per plane (its rows and columns split,
// with a barrier of its own between them), else the planes are shared
// out; a barrier of the whole team separates the phases; in phase 2 a row
// of depth columns is split among several threads when there are at least
// two per row, else the rows are shared out.
#ifndef NXR_DFT_BACKENDS_THREE_DIM_H
#define NXR_DFT_BACKENDS_THREE_DIM_H

#include <cstdint>
#include <cstring>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/backends/radix_search.h"
#include "dft/backends/sub_descriptors.h"
#include "dft/backends/teams.h"
#include "dft/layout/layout.h"
#include "dft/layout/prefetch.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::three_dim {

struct plan {
  dfti_descriptor* rows;           // d1 "3D_C2C|1d"
  dfti_descriptor* column;         // d2 "3D_C2C|2d"
  dfti_descriptor* column_group;   // d2b "3D_C2C|2db": B1 adjacent columns
  dfti_descriptor* depth;          // d3 "3D_C2C|3d": one contiguous depth row
  dfti_descriptor* depth_group;    // d3b "3D_C2C|3db": B2 interleaved depth rows, or NULL
  int64_t depth_batch;
};

// How a task calls a sub-descriptor: through its bound whole-batch pass
// where it has one; the 512-bit builds bind none and call the slots.
#if NXR_BUILD_VECTOR_BITS == 512
using sub_caller = compute_fn;
inline int call(compute_fn slot, dfti_descriptor* sub, void* input, void* output) {
  return slot(sub, input, output, nullptr, nullptr);
}
#else
using sub_caller = sub_call;
inline int call(const sub_call& through, dfti_descriptor*, void* input, void* output) {
  return through(input, output);
}
#endif

struct task_context {
  dfti_descriptor* descriptor;
  uint8_t* input;
  uint8_t* output;
  sub_caller rows, column, column_group, depth, depth_group;
  team_sync* planes;  // one sync block per plane sub-team
  int failed;         // a member's depth buffer could not be had
};

// Whether the depth length has a factorisation the column-batch backend
// takes: only its existence matters, the backend of the batched
// sub-descriptor makes its own. The builds without that backend (avx and
// the 128-bit builds) never batch the depth pass.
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
  static constexpr int64_t element = 2 * int64_t(sizeof(Real));
  static constexpr int64_t B1 = sizeof(Real) == 8 ? 4 : 8;
  static constexpr int64_t B2 = sizeof(Real) == 8 ? 8 : 16;
  // A depth-buffer row is padded by 64 bytes so that the B2 rows do not
  // map to the same cache sets.
  static constexpr int64_t P = 64 / element;
  // Elements of a plane row per thread in phase 1 and phase 2.
  static constexpr int64_t plane_share = sizeof(Real) == 8 ? 4 : 8;
  static constexpr int64_t depth_share = sizeof(Real) == 8 ? 8 : 16;
  static constexpr auto gather = sizeof(Real) == 8 ? NXR_DFT(gather_z_z) : NXR_DFT(gather_c_c);
  static constexpr auto scatter = sizeof(Real) == 8 ? NXR_DFT(scatter_z_z) : NXR_DFT(scatter_c_c);

  static void release(plan* p) {
    destroy_sub(p->rows);
    destroy_sub(p->column);
    destroy_sub(p->column_group);
    destroy_sub(p->depth_group);
    destroy_sub(p->depth);
    nxr_serv_free(p);
  }

  static bool accepts(const dfti_descriptor* d) {
    if (d->forward_domain != DFTI_VAL_COMPLEX || d->precision != precision) return false;
    if (d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX || !unit_scales(d)) return false;
    if (d->committed_lengths.count != 3 || d->number_of_transforms != 1) return false;
    const iotensor_item* x = d->committed_lengths.items;
    if (x[0].is != 1 || x[0].os != 1) return false;
    if (x[0].n <= 8 || x[1].n <= 8 || x[2].n <= 8) return false;
    // Small cubes on one thread are the tiny backends' business.
    if (x[0].n <= 16 && x[1].n <= 16 && x[2].n <= 16 && d->thread_count == 1) return false;
    return x[1].is < x[2].is && x[1].os < x[2].os;
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    auto* p = static_cast<plan*>(nxr_serv_calloc(1, sizeof(plan), 4096));
    if (p == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    d->backend_block = p;
    const iotensor_item* x = d->committed_lengths.items;
    p->depth_batch = depth_factorises(x[2].n) ? 1 : 0;
    const bool in_place = d->placement == DFTI_VAL_INPLACE;
    int status = make_sub(&p->rows, d, {"3D_C2C|1d", x[0].n, x[0].is, x[0].os, 1, x[1].is, x[1].os, in_place, 1},
                          false);
    if (status == 0)
      status = make_sub(&p->column, d, {"3D_C2C|2d", x[1].n, x[1].os, x[1].os, 1, x[0].os, x[0].os, true, 1},
                        false);
    if (status == 0)
      status = make_sub(&p->column_group, d,
                        {"3D_C2C|2db", x[1].n, x[1].os, x[1].os, B1, x[0].os, x[0].os, true, 1}, false);
    if (status == 0)
      status = make_sub(&p->depth, d, {"3D_C2C|3d", x[2].n, 1, 1, 1, 0, 0, true, 1}, false);
    if (status == 0 && p->depth_batch != 0)
      status = make_sub(&p->depth_group, d, {"3D_C2C|3db", x[2].n, B2, B2, B2, 1, 1, true, 1}, false);
    if (status != 0) return abandon(d, release, status);
    install(d, compute<true>, compute<false>);
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return backend::detach(record, d, release);
  }

  // Whether the passes ask for the next transform's lines
  // (dft/layout/prefetch.h): those of SSE-class arrays beyond four times the
  // second-level cache, whose rows come from memory in phase 1 and whose
  // depth groups read two lines from each plane in phase 2 (100 x 100 x 100
  // ran about 10 % faster in double and single). Below that most of the
  // array is still cached when the depth pass runs.
  static bool prefetches(const iotensor_item* x) {
#if NXR_BUILD_VECTOR_BITS == 128
    return layout::beyond_second_level(uint64_t(x[0].n) * uint64_t(x[1].n) * uint64_t(x[2].n) *
                                       uint64_t(element) / 4);
#else
    (void)x;
    return false;
#endif
  }

  // ---- Phase 1: one plane for a sub-team of nthr threads ---------------------

  static int plane(const task_context& ctx, const uint8_t* in, uint8_t* out, team_sync* sync, int ithr,
                   int nthr) {
    const dfti_descriptor* d = ctx.descriptor;
    const plan& p = *static_cast<const plan*>(d->backend_block);
    const iotensor_item* x = d->committed_lengths.items;
    first_status status;
    const range rows = chunk_of(x[1].n, ithr, nthr);
    const bool ahead = prefetches(x) && layout::row_worth_asking(x[0].n);
    for (int64_t j = rows.first; j < rows.end; ++j) {
      if (ahead && j + 1 < rows.end)
        layout::prefetch_run(in + (j + 1) * x[1].is * element, x[0].n * element);
      status.keep(call(ctx.rows, p.rows, const_cast<uint8_t*>(in) + j * x[1].is * element,
                       out + j * x[1].os * element));
    }
    team_barrier(sync, ithr, nthr);
    if (status.value != 0) return status.value;
    const range columns = column_groups(x[0].n, B1, ithr, nthr, chunk_of);
    int64_t c = columns.first;
    for (; c + B1 <= columns.end; c += B1)
      status.keep(call(ctx.column_group, p.column_group, out + c * x[0].os * element, nullptr));
    for (; c < columns.end; ++c)
      status.keep(call(ctx.column, p.column, out + c * x[0].os * element, nullptr));
    return status.value;
  }

  // ---- Phase 2: the depth transforms of columns [first, end) of row i1 ---------

  static int depth_row(const task_context& ctx, Real* buffer, int64_t i1, int64_t first, int64_t end) {
    const dfti_descriptor* d = ctx.descriptor;
    const plan& p = *static_cast<const plan*>(d->backend_block);
    const iotensor_item* x = d->committed_lengths.items;
    const int64_t n2 = x[2].n, os0 = x[0].os, os2 = x[2].os, row = n2 + P;
    uint8_t* base = ctx.output + i1 * x[1].os * element;
    first_status status;
    const bool ahead = prefetches(x) && layout::lines_spread(os2 * element, n2);
    int64_t c = first;
    for (; c + B2 <= end; c += B2) {
      uint8_t* source = base + c * os0 * element;
      if (ahead && c + B2 < end)
        layout::prefetch_runs(source + B2 * os0 * element, n2, os2 * element,
                              (c + 2 * B2 <= end ? B2 : end - c - B2) * os0 * element);
      if (p.depth_group != nullptr) {
        gather(B2, n2, buffer, B2, source, os0, os2);
        status.keep(call(ctx.depth_group, p.depth_group, buffer, nullptr));
        scatter(B2, n2, buffer, B2, source, os0, os2);
      } else {
        gather(n2, B2, buffer, row, source, os2, os0);
        for (int64_t j = 0; j < B2; ++j)
          status.keep(call(ctx.depth, p.depth, buffer + 2 * j * row, nullptr));
        scatter(n2, B2, buffer, row, source, os2, os0);
      }
    }
    if (c < end) {
      const int64_t m = end - c;
      uint8_t* source = base + c * os0 * element;
      gather(n2, m, buffer, row, source, os2, os0);
      for (int64_t j = 0; j < m; ++j)
        status.keep(call(ctx.depth, p.depth, buffer + 2 * j * row, nullptr));
      scatter(n2, m, buffer, row, source, os2, os0);
    }
    return status.value;
  }

  // The depth buffer of a task: in the page-aligned part of a stack area
  // when it fits there, else from the thread's pool.
  struct depth_buffer {
    alignas(64) unsigned char local[16384];
    Real* pooled = nullptr;
    Real* take(int64_t elements) {
      const uint64_t bytes = uint64_t(elements * element);
      const uintptr_t start = reinterpret_cast<uintptr_t>(local);
      const uintptr_t page = (start + 4095) & ~uintptr_t(4095);
      if (page + bytes <= start + sizeof(local)) return reinterpret_cast<Real*>(page);
      pooled = static_cast<Real*>(nxr_serv_allocate(bytes, 4096));
      return pooled;
    }
    ~depth_buffer() {
      if (pooled != nullptr) nxr_serv_deallocate(pooled);
    }
  };

  // The rows of phase 2 a thread takes and the columns of each.
  struct depth_share_of {
    range rows;
    range columns;
  };
  static depth_share_of phase_two(const iotensor_item* x, int ithr, int nthr) {
    const int64_t n0 = x[0].n, n1 = x[1].n;
    const int64_t h = nthr / n1;
    if (h >= 2) {
      const int64_t i1 = ithr / h;
      if (i1 >= n1) return {{0, 0}, {0, 0}};
      return {{i1, i1 + 1}, column_groups(n0, B2, int(ithr % h), int(h), balanced_share)};
    }
    return {chunk_of(n1, ithr, nthr), {0, n0}};
  }

  static int task(void* sync, int ithr, int nthr, void* context, void*, void*) {
    auto& ctx = *static_cast<task_context*>(context);
    const dfti_descriptor* d = ctx.descriptor;
    const iotensor_item* x = d->committed_lengths.items;
    const int64_t n2 = x[2].n;

    // The depth buffer is taken before anything is written, and the team
    // learns of any member's failure before phase 1: a call that answers
    // 1 leaves data in place untouched.
    const depth_share_of mine = phase_two(x, ithr, nthr);
    const bool has_depth = mine.rows.end > mine.rows.first && mine.columns.end > mine.columns.first;
    depth_buffer area;
    Real* buffer = has_depth ? area.take((n2 + P) * B2) : nullptr;
    if (has_depth && buffer == nullptr) __atomic_store_n(&ctx.failed, 1, __ATOMIC_RELAXED);
    team_barrier(sync, ithr, nthr);
    if (__atomic_load_n(&ctx.failed, __ATOMIC_RELAXED) != 0) return DFTI_STATUS_OUT_OF_MEMORY;

    first_status status;
    const int64_t g = nthr / n2;
    if (g >= 2) {
      const int64_t p = ithr / g;
      if (p < n2)
        status.keep(plane(ctx, ctx.input + p * x[2].is * element, ctx.output + p * x[2].os * element,
                          ctx.planes + p, int(ithr % g), int(g)));
    } else {
      const range planes = chunk_of(n2, ithr, nthr);
      for (int64_t p = planes.first; p < planes.end; ++p)
        status.keep(plane(ctx, ctx.input + p * x[2].is * element, ctx.output + p * x[2].os * element,
                          nullptr, 0, 1));
    }
    team_barrier(sync, ithr, nthr);
    if (status.value != 0) return status.value;

    for (int64_t i1 = mine.rows.first; i1 < mine.rows.end && has_depth; ++i1)
      status.keep(depth_row(ctx, buffer, i1, mine.columns.first, mine.columns.end));
    return status.value;
  }

  static int64_t team_size(const dfti_descriptor* d) {
    const iotensor_item* x = d->committed_lengths.items;
    const int64_t n0 = x[0].n, n1 = x[1].n, n2 = x[2].n;
    int64_t per_plane = n0 / plane_share < n1 ? n0 / plane_share : n1;
    if (per_plane < 1) per_plane = 1;
    const int64_t per_row = n0 / depth_share > 1 ? n0 / depth_share : 1;
    int64_t t = d->thread_count;
    if (per_plane * n2 < t) t = per_plane * n2;
    if (n1 * per_row < t) t = n1 * per_row;
    return t;
  }

  template <bool forward>
  static int compute(dfti_descriptor* d, void* input, void* output, void*, void*) {
    const auto* p = static_cast<const plan*>(d->backend_block);
    if (p == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    uint8_t* in = at_offset<uint8_t>(input, d->input_offset * element);
    uint8_t* out = d->placement == DFTI_VAL_INPLACE ? in : at_offset<uint8_t>(output, d->output_offset * element);
    const int64_t t = team_size(d);
    if (t <= 0) return DFTI_STATUS_OUT_OF_MEMORY;
    // The plane sync blocks: on the stack when they fit, else from the
    // thread's pool; zeroed, as a team's sync block starts.
    alignas(64) unsigned char local[16384];
    const uint64_t bytes = uint64_t(t) * sizeof(team_sync);
    void* pooled = nullptr;
    void* area = local;
    if (bytes > sizeof(local)) {
      pooled = nxr_serv_allocate(bytes, 64);
      if (pooled == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
      area = pooled;
    }
    std::memset(area, 0, bytes);
#if NXR_BUILD_VECTOR_BITS == 512
    task_context ctx{d,
                     in,
                     out,
                     slot_of(p->rows, forward),
                     slot_of(p->column, forward),
                     slot_of(p->column_group, forward),
                     slot_of(p->depth, forward),
                     p->depth_group != nullptr ? slot_of(p->depth_group, forward) : nullptr,
                     static_cast<team_sync*>(area),
                     0};
#else
    task_context ctx{d, in, out, sub_call(p->rows, forward), sub_call(p->column, forward),
                     sub_call(p->column_group, forward), sub_call(p->depth, forward),
                     // Never called without a batched depth pass: the lone
                     // depth row's call stands in for it there.
                     sub_call(p->depth_group != nullptr ? p->depth_group : p->depth, forward),
                     static_cast<team_sync*>(area), 0};
#endif
    const int status = run_syncable_dynamic_team(d, int(t), task, &ctx);
    if (pooled != nullptr) nxr_serv_deallocate(pooled);
    return status;
  }
};

}  // namespace NXR_BUILD_NS::backend::three_dim

#endif
