// The two-dimensional complex backends (bkd_z2d, bkd_c2d): a transform of
// n1 rows of n0 points runs as two one-dimensional passes, each a
// sub-descriptor of the library that walks the one-dimensional list of the
// precision: the rows from the input into the output, then the columns
// (n0 transforms of n1 points, one element apart) in place in the output,
// which also applies the user's scale, so it is applied exactly once.
// Batches share out whole two-dimensional transforms among the threads.
#ifndef NXR_DFT_BACKENDS_TWO_DIM_H
#define NXR_DFT_BACKENDS_TWO_DIM_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "dft/backends/backend_frame.h"
#include "dft/backends/sub_descriptors.h"
#include "dft/backends/teams.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::two_dim {

struct plan {
  dfti_descriptor* columns;  // "2D_C2C|col"
  dfti_descriptor* rows;     // "2D_C2C|row"
};

struct task_context {
  dfti_descriptor* descriptor;
  uint8_t* input;
  uint8_t* output;
  bool forward;
};

template <class Real>
struct records {
  static constexpr int32_t precision = sizeof(Real) == 8 ? DFTI_VAL_DOUBLE : DFTI_VAL_SINGLE;
  static constexpr int64_t element = 2 * int64_t(sizeof(Real));
  // Elements of a row per thread when one transform is shared.
  static constexpr int64_t row_share = sizeof(Real) == 8 ? 4 : 8;
  static constexpr bool avx = NXR_BUILD_CODE == 4;
  static constexpr bool avx512_vor = NXR_BUILD_CODE == 6;
  static constexpr bool avx512 = NXR_BUILD_CODE == 7;

  static void release(plan* p) {
    destroy_sub(p->rows);
    destroy_sub(p->columns);
    nxr_serv_free(p);
  }

  static bool accepts(const dfti_descriptor* d) {
    if (d->forward_domain != DFTI_VAL_COMPLEX || d->precision != precision) return false;
    if (d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX) return false;
    if (d->committed_lengths.count != 2) return false;
    const iotensor_item* items = d->committed_lengths.items;
    if (items[0].is != 1 || items[0].os != 1) return false;
    const uint64_t n0 = uint64_t(items[0].n), n1 = uint64_t(items[1].n);
    if (n0 < 16 || n1 < 16) return false;
    if constexpr (avx512_vor) {
      if (n0 > 8192 && n1 > 8192) return false;
    } else {
      if (n0 >= 4096 && n1 >= 4096) return false;
    }
    if constexpr (avx) {
      if (d->number_of_transforms != 1) return false;
    }
    return true;
  }

  static bool power_of_two(int64_t n) { return n > 0 && (n & (n - 1)) == 0; }

  // The descriptor's thread count, lowered for small data and for a single
  // transform that has few rows or short ones.
  static int32_t threads(const dfti_descriptor* d) {
    const iotensor_item* items = d->committed_lengths.items;
    const int64_t n0 = items[0].n, n1 = items[1].n, howmany = d->number_of_transforms;
    const int64_t cores = cores_per_socket(d);
    int64_t t = d->thread_count;
    auto lower = [&t](int64_t cap) {
      if (cap < t) t = cap;
    };
    if constexpr (avx512_vor) {
      const int32_t per_thread = int32_t(n0 / row_share);
      const int32_t q = per_thread != 0 ? int32_t(t) / per_thread : 0;
      if (q >= 2 && n0 % row_share == 0 && (power_of_two(n1) || n1 >= 1000)) {
        lower(2 * cores);
        return int32_t(t);
      }
      lower(cores);
    } else {
      uint64_t bytes = uint64_t(howmany) * uint64_t(n0) * uint64_t(n1) * uint64_t(element);
      if (d->placement != DFTI_VAL_INPLACE) bytes *= 2;
      const int32_t packages = sockets(d) > 0 ? sockets(d) : 1;
      const int64_t limit = int64_t(int32_t(int32_t(cores) * 32768) / packages);
      bool small = bytes <= uint64_t(limit);
      if constexpr (avx512) small = small || int64_t(bytes) <= int64_t(cache_size(d)) / packages;
      if (small) lower(cores);
    }
    if (howmany == 1) {
      lower(n1);
      lower((n0 + row_share - 1) / row_share);
    }
    return int32_t(t < 1 ? 1 : t);
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    auto* p = static_cast<plan*>(nxr_serv_calloc(1, sizeof(plan), 4096));
    if (p == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    d->backend_block = p;
    d->thread_count = threads(d);
    const int32_t sub_threads = d->number_of_transforms == 1 ? d->thread_count : 1;
    const iotensor_item* items = d->committed_lengths.items;
    const iotensor_item rows = items[0], columns = items[1];
    const bool in_place = d->placement == DFTI_VAL_INPLACE;
    int status = make_sub(&p->rows, d,
                          {"2D_C2C|row", rows.n, rows.is, rows.os, columns.n, columns.is,
                           columns.os, in_place, sub_threads},
                          false);
    if (status == 0)
      status = make_sub(&p->columns, d,
                        {"2D_C2C|col", columns.n, columns.os, columns.os, rows.n, rows.os, rows.os,
                         true, sub_threads},
                        true);
    if (status != 0) return abandon(d, release, status);
    install(d, compute<true>, compute<false>);
    install_node_adapters(d);
    d->scratch_size = 0;
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return backend::detach(record, d, release);
  }

  // Transforms [first, end) of the batch; a row pass that fails skips its
  // transform's column pass, the others still run. The first non-zero
  // status is the answer.
  static int transforms(const task_context& ctx, int64_t first, int64_t end) {
    const dfti_descriptor* d = ctx.descriptor;
    const plan& p = *static_cast<const plan*>(d->backend_block);
    first_status status;
    if constexpr (build::vector_bits == 512) {
      // These builds bind no whole-batch pass: the slots alone, as before.
      const compute_fn row = slot_of(p.rows, ctx.forward);
      const compute_fn column = slot_of(p.columns, ctx.forward);
      for (int64_t i = first; i < end; ++i) {
        uint8_t* in = ctx.input + i * d->input_distance * element;
        uint8_t* out = ctx.output + i * d->output_distance * element;
        const int r = row(p.rows, in, out, nullptr, nullptr);
        status.keep(r);
        if (r == 0) status.keep(column(p.columns, out, out, nullptr, nullptr));
      }
      return status.value;
    }
    const sub_call row(p.rows, ctx.forward);
    const sub_call column(p.columns, ctx.forward);
    for (int64_t i = first; i < end; ++i) {
      uint8_t* in = ctx.input + i * d->input_distance * element;
      uint8_t* out = ctx.output + i * d->output_distance * element;
      const int r = row(in, out);
      status.keep(r);
      if (r == 0) status.keep(column(out, out));
    }
    return status.value;
  }

  static int task(int ithr, int nthr, void* context, void*, void*, void*) {
    const auto& ctx = *static_cast<const task_context*>(context);
    const range mine = chunk_of(ctx.descriptor->number_of_transforms, ithr, nthr);
    return transforms(ctx, mine.first, mine.end);
  }

  template <bool forward>
  static int compute(dfti_descriptor* d, void* input, void* output, void*, void*) {
    if (d->backend_block == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    uint8_t* in = at_offset<uint8_t>(input, d->input_offset * element);
    uint8_t* out = d->placement == DFTI_VAL_INPLACE
                       ? in
                       : at_offset<uint8_t>(output, d->output_offset * element);
    task_context ctx{d, in, out, forward};
    const int64_t howmany = d->number_of_transforms;
    if (howmany == 1 || d->thread_count <= 1) return transforms(ctx, 0, howmany);
    const int64_t team = howmany < d->thread_count ? howmany : d->thread_count;
    return run_dynamic_team(d, int(team), task, &ctx);
  }
};

}  // namespace NXR_BUILD_NS::backend::two_dim

#endif
