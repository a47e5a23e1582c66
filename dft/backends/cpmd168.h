// The 168-point backends (bkd_cpmd_z168, bkd_cpmd_c168): contiguous complex
// transforms of length exactly 168 = 12 x 14, singly or in batches whose
// transforms do not overlap, with unit scales.
//
// A transform is a 14 x 12 matrix x[m + 14k]: the first pass takes the 14
// columns m (12 points k each) into the rows of a stack work area
// (work[12m + c]), the second the 12 columns c of the work area, twiddled by
// exp(-+2 pi i c m / 168), into y[c + 12p] with a 14-point DFT over m. The
// whole transform stays in the 168-element work area between the passes,
// and since the first pass reads all of x before the second writes y, the
// transform may run in place. The twiddle table is built once at commit.
#ifndef NXR_DFT_BACKENDS_CPMD168_H
#define NXR_DFT_BACKENDS_CPMD168_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/codelets/compact_twid_table.h"
#include "codelets/compact_trans_32f.h"
#include "codelets/compact_trans_64f.h"
#include "codelets/compact_twid_members_32f.h"
#include "codelets/compact_twid_members_64f.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::cpmd168 {

inline constexpr int64_t length = 168, rows = 14, columns = 12;

template <class Real>
struct codelets;
template <>
struct codelets<double> {
  static constexpr int32_t precision = DFTI_VAL_DOUBLE;
  static constexpr int lanes = 2;
  // Fourteen 12-point columns into rows of the work area.
  template <bool forward>
  static void first(const double* x, double* work) {
    (forward ? NXR_DFT(cDFTBatch_CompactTrans_Fwd_v_12_d) : NXR_DFT(cDFTBatch_CompactTrans_Bwd_v_12_d))(
        x, work, 2 * rows, rows, 2 * columns);
  }
  template <bool forward>
  static void second(const double* work, double* y, const double* twiddles) {
    (forward ? NXR_DFT(coDFTTwid_Compact_Fwd_v_14_d) : NXR_DFT(coDFTTwid_Compact_Bwd_v_14_d))(
        work, y, twiddles, 2 * columns, 2 * columns, 0, columns);
  }
};
template <>
struct codelets<float> {
  static constexpr int32_t precision = DFTI_VAL_SINGLE;
  static constexpr int lanes = 4;
  // Twelve columns in whole groups of four, the last two by the half form.
  template <bool forward>
  static void first(const float* x, float* work) {
    (forward ? NXR_DFT(cDFTBatch_CompactTrans_Fwd_v_12_s) : NXR_DFT(cDFTBatch_CompactTrans_Bwd_v_12_s))(
        x, work, 2 * rows, 12, 2 * columns);
    (forward ? NXR_DFT(cDFTBatch_CompactTrans_Fwd_v_12_s_half) : NXR_DFT(cDFTBatch_CompactTrans_Bwd_v_12_s_half))(
        x + 2 * 12, work + 2 * 144, 2 * rows, 2, 2 * columns);
  }
  template <bool forward>
  static void second(const float* work, float* y, const float* twiddles) {
    (forward ? NXR_DFT(coDFTTwid_Compact_Fwd_v_14_s) : NXR_DFT(coDFTTwid_Compact_Bwd_v_14_s))(
        work, y, twiddles, 2 * columns, 2 * columns, 0, columns);
  }
};

template <class Real>
struct plan {
  int64_t stride_in;
  int64_t stride_out;
  int64_t distance_in;
  int64_t distance_out;
  int64_t howmany;
  int32_t placement;
  Real* twiddles;
};

struct task_context {
  dfti_descriptor* descriptor;
  void* input;
  void* output;
};

template <class Real>
struct transform168 {
  using C = codelets<Real>;
  using plan_t = plan<Real>;

  static void release(plan_t* p) {
    nxr_serv_free(p->twiddles);
    nxr_serv_free(p);
  }

  static bool accepts(const dfti_descriptor* d) {
    if (d->forward_domain != DFTI_VAL_COMPLEX || d->precision != C::precision) return false;
    if (d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX) return false;
    if (!unit_scales(d)) return false;
    if (d->committed_lengths.count != 1) return false;
    const iotensor_item& dimension = d->committed_lengths.items[0];
    if (dimension.is != 1 || dimension.os != 1 || dimension.n != length) return false;
    if (d->committed_batch.count > 1) return false;
    if (d->committed_batch.count == 1) {
      const iotensor_item& batch = d->committed_batch.items[0];
      if (batch.n > 1 && (batch.is < length || batch.os < length)) return false;
    }
    return !inner_of_four_step(d);
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    d->backend_block = nullptr;
    auto* p = static_cast<plan_t*>(nxr_serv_malloc(sizeof(plan_t), 64));
    if (p == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    const iotensor_item& dimension = d->committed_lengths.items[0];
    const iotensor_item batch = d->committed_batch.count == 1 ? d->committed_batch.items[0] : iotensor_item{1, 0, 0};
    p->stride_in = dimension.is;
    p->stride_out = dimension.os;
    p->distance_in = batch.is;
    p->distance_out = batch.os;
    p->howmany = batch.n;
    p->placement = d->placement;
    const int64_t elements = nxr::compact_twid::table_elements<Real>(rows, columns, C::lanes);
    p->twiddles = static_cast<Real*>(nxr_serv_malloc(uint64_t(elements) * sizeof(Real), 64));
    if (p->twiddles == nullptr) {
      nxr_serv_free(p);
      return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    }
    nxr::compact_twid::fill_table(p->twiddles, length, int(rows), columns, C::lanes);
    d->backend_block = p;
    install(d, compute<true>, compute<false>);
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return backend::detach(record, d, release);
  }

  // The transforms of thread ithr: the first howmany mod nthr threads take
  // one more.
  static range share(int64_t howmany, int ithr, int nthr) {
    if (nthr <= 1) return {0, howmany};
    const int64_t q = howmany / nthr, r = howmany % nthr;
    const int64_t first = ithr < r ? ithr * (q + 1) : ithr * q + r;
    return {first, first + (ithr < r ? q + 1 : q)};
  }

  template <bool forward>
  static int task(int ithr, int nthr, void* context, void*, void*, void*) {
    const auto& ctx = *static_cast<const task_context*>(context);
    const auto& p = *static_cast<const plan_t*>(ctx.descriptor->backend_block);
    auto* in = static_cast<Real*>(ctx.input);
    if (in == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    auto* out = p.placement == DFTI_VAL_NOT_INPLACE ? static_cast<Real*>(ctx.output) : in;
    if (out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    alignas(64) Real work[2 * length];
    const range mine = share(p.howmany, ithr, nthr);
    for (int64_t i = mine.first; i < mine.end; ++i) {
      C::template first<forward>(in + 2 * i * p.distance_in, work);
      C::template second<forward>(work, out + 2 * i * p.distance_out, p.twiddles);
    }
    return 0;
  }

  template <bool forward>
  static int compute(dfti_descriptor* d, void* in, void* out, void*, void*) {
    if (d->backend_block == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    task_context ctx{d, at_offset<Real>(in, 2 * d->input_offset), at_offset<Real>(out, 2 * d->output_offset)};
    return run_team(d, d->thread_count, task<forward>, &ctx);
  }
};

}  // namespace NXR_BUILD_NS::backend::cpmd168

#endif
