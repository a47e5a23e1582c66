// The 96-point backends (bkd_gene_z96, bkd_gene_c96): batches of 96-point
// complex transforms whose count is a whole number of lane groups, any
// strides, distances and offsets, unit scales, each thread's share of the
// batch in one call of the generated 96-point batch codelets.
#ifndef NXR_DFT_BACKENDS_GENE96_H
#define NXR_DFT_BACKENDS_GENE96_H

#include <cstdint>

#include "codelets/batch96_members_32f.h"
#include "codelets/batch96_members_64f.h"
#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/codelets/batch96.h"
#include "dft/interface/build_interface.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend {

// Runs batches of 96-point complex transforms through precompiled batch codelets, for double and
// single precision. At commit a descriptor is checked and its strides, distances, count and
// placement are copied into a small plan hung on the descriptor's backend block. A compute call
// then applies the offsets to the caller's arrays and starts a team, in which each thread works
// out its own run of transforms from the plan and passes it to one codelet call. The threads only
// read the plan and the shared context, so they need no locking among themselves.
template <class Real>
struct gene96_codelets;
template <>
struct gene96_codelets<double> {
  static constexpr int32_t precision = DFTI_VAL_DOUBLE;
  // The co_ members take separate source and destination layouts, the ci_ members one array with
  // one layout; task picks between them by placement and direction.
  static constexpr auto co_forward = NXR_DFT(coDFTBatch_Compact_Fwd_v_96_d);
  static constexpr auto co_backward = NXR_DFT(coDFTBatch_Compact_Bwd_v_96_d);
  static constexpr auto ci_forward = NXR_DFT(ciDFTBatch_Compact_Fwd_v_96_d);
  static constexpr auto ci_backward = NXR_DFT(ciDFTBatch_Compact_Bwd_v_96_d);
};
template <>
struct gene96_codelets<float> {
  static constexpr int32_t precision = DFTI_VAL_SINGLE;
  static constexpr auto co_forward = NXR_DFT(coDFTBatch_Compact_Fwd_v_96_s);
  static constexpr auto co_backward = NXR_DFT(coDFTBatch_Compact_Bwd_v_96_s);
  static constexpr auto ci_forward = NXR_DFT(ciDFTBatch_Compact_Fwd_v_96_s);
  static constexpr auto ci_backward = NXR_DFT(ciDFTBatch_Compact_Bwd_v_96_s);
};

// The committed layout, in complex elements.
struct gene96_plan {
  int64_t stride_in;
  int64_t stride_out;
  int64_t distance_in;
  int64_t distance_out;
  int64_t howmany;
  int32_t placement;
};
// Five 8-byte fields and a 4-byte one make 44 bytes, padded to 48 by the 8-byte alignment.
static_assert(sizeof(gene96_plan) == 48);

template <class Real>
struct gene96 {
  using C = gene96_codelets<Real>;
  // The unit in which task splits the batch. It must be a power of two, because accepts tests
  // divisibility with the mask L - 1.
  static constexpr int64_t L = batch96::lanes<Real>;
  static constexpr int64_t element = 2 * int64_t(sizeof(Real));

  struct task_context {
    const dfti_descriptor* descriptor;
    Real* input;
    Real* output;
  };

  // The plan owns no further memory, so freeing the one block is enough.
  static void release(gene96_plan* p) { nxr_serv_free(p); }

  static int64_t transforms(const dfti_descriptor* d) {
    return d->committed_batch.count == 0 ? 1 : d->committed_batch.items[0].n;
  }

  static bool accepts(const dfti_descriptor* d) {
    if (d->forward_domain != DFTI_VAL_COMPLEX || d->precision != C::precision) return false;
    if (d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX) return false;
    if (!unit_scales(d)) return false;
    if (d->committed_lengths.count != 1 || d->committed_lengths.items[0].n != 96) return false;
    if (d->committed_batch.count > 1) return false;
    // A whole number of lane groups; one transform is never that.
    if ((transforms(d) & (L - 1)) != 0) return false;
    // Commit installs only the two compute entries, whereas the four-step driver calls node
    // kernels of its inner descriptors.
    return !inner_of_four_step(d);
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    // Checked before anything is changed, so a declined descriptor leaves this method as it came.
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    auto* p = static_cast<gene96_plan*>(nxr_serv_malloc(sizeof(gene96_plan), 64));
    if (p == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    d->backend_block = p;
    const iotensor_item& dimension = d->committed_lengths.items[0];
    p->stride_in = dimension.is;
    p->stride_out = dimension.os;
    p->howmany = transforms(d);
    p->distance_in = d->committed_batch.count == 0 ? 0 : d->committed_batch.items[0].is;
    p->distance_out = d->committed_batch.count == 0 ? 0 : d->committed_batch.items[0].os;
    p->placement = d->placement;
    install(d, compute<true>, compute<false>);
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return backend::detach(record, d, release);
  }

  // Thread ithr's share: whole lane groups, ceil(groups / nthr) each, the
  // last share what is left.
  template <bool forward>
  static int task(int ithr, int nthr, void* context, void*, void*, void*) {
    const auto* ctx = static_cast<const task_context*>(context);
    const auto* p = static_cast<const gene96_plan*>(ctx->descriptor->backend_block);
    Real* in = ctx->input;
    if (in == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    const bool out_of_place = p->placement == DFTI_VAL_NOT_INPLACE;
    // In place the caller's output pointer is ignored.
    Real* out = out_of_place ? ctx->output : in;
    if (out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    int64_t start = 0, count = p->howmany;
    if (nthr > 1) {
      const int64_t groups = p->howmany / L;
      const int64_t chunk = (groups + nthr - 1) / nthr;
      // Fewer than one whole group gives a zero chunk, which would be the divisor just below.
      if (chunk == 0) return 0;
      const int64_t full = groups / chunk;
      start = int64_t(ithr) * L * chunk;
      // With 9 groups and 6 threads, chunk is 2 and full is 4: threads 0 to 3 take 2 groups,
      // thread 4 takes the remaining 1 and thread 5 none.
      count = L * (ithr < full ? chunk : ithr == full ? groups - full * chunk : 0);
    }
    // An idle thread's start can lie past the batch (group 10 of 9 in that example), so it leaves
    // before any address is formed from it.
    if (count == 0) return 0;
    // Start counts transforms and the distance counts complex elements, hence the factor 2 for
    // reals: start 8 at distance 96 is 1536 reals in.
    const Real* source = in + 2 * start * p->distance_in;
    if (out_of_place) {
      (forward ? C::co_forward : C::co_backward)(source, out + 2 * start * p->distance_out, 2 * p->stride_in,
                                                 2 * p->stride_out, count, 2 * p->distance_in,
                                                 2 * p->distance_out);
    } else {
      (forward ? C::ci_forward : C::ci_backward)(in + 2 * start * p->distance_in, 2 * p->stride_in, count,
                                                 2 * p->distance_in);
    }
    return 0;
  }

  template <bool forward>
  static int compute(dfti_descriptor* d, void* in, void* out, void*, void*) {
    if (d->backend_block == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    // Offsets are read from the descriptor on each call, unlike the strides and distances fixed at
    // commit. The context lives on this stack frame, so the team must be done with it before
    // run_team returns.
    task_context ctx{d, at_offset<Real>(in, 2 * d->input_offset), at_offset<Real>(out, 2 * d->output_offset)};
    return run_team(d, d->thread_count, task<forward>, &ctx);
  }
};

}  // namespace NXR_BUILD_NS::backend

#endif
