// The split-storage one-dimensional backends (bkd_ss2s_1_1, bkd_ds2s_1_1):
// batches of one-dimensional complex transforms whose real and imaginary
// parts lie in separate arrays, one batch dimension. Each transform is one
// call of the primitive split-complex DFT, which wants unit strides: data
// already unit-stride go straight to it, strided data are gathered into
// unit-stride rows in groups whose strided accesses each cover one whole
// 64-byte line for the group, transformed and scattered back.
#ifndef NXR_DFT_BACKENDS_SPLIT_1D_H
#define NXR_DFT_BACKENDS_SPLIT_1D_H

#include <cstdint>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "dft/backends/backend_frame.h"
#include "dft/layout/real_layout.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/normalisation_flag.h"
#include "dft/primitives/primitives.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend {

template <class Real>
struct split_primitives;

template <>
struct split_primitives<double> {
  static constexpr int32_t precision = DFTI_VAL_DOUBLE;
  using transform_fn = int (*)(const double*, const double*, double*, double*, const void*,
                               uint8_t*);
  static int init(void** spec, int32_t n, int flag) {
    return NXR_DFT(kvqsDFTInitAlloc_C_64f)(spec, n, flag, 0);
  }
  static int work(const void* spec, int32_t* bytes) {
    return NXR_DFT(kvqsDFTGetBufSize_C_64f)(spec, bytes);
  }
  static int release(void* spec) { return NXR_DFT(kvqsDFTFree_C_64f)(spec); }
  static constexpr transform_fn forward = NXR_DFT(kvqsDFTFwd_CToC_64f);
  static constexpr transform_fn inverse = NXR_DFT(kvqsDFTInv_CToC_64f);
  static void gather(int64_t n, int64_t m, double* re, double* im, int64_t ld,
                     const double* src_re, const double* src_im, int64_t stride,
                     int64_t distance) {
    NXR_DFT(gather_dd_dd)(n, m, re, im, ld, src_re, src_im, stride, distance);
  }
  static void scatter(int64_t n, int64_t m, const double* re, const double* im, int64_t ld,
                      double* dst_re, double* dst_im, int64_t stride, int64_t distance) {
    NXR_DFT(scatter_dd_dd)(n, m, re, im, ld, dst_re, dst_im, stride, distance);
  }
  static void scale(int64_t n, double* re, double* im, double factor) {
    NXR_DFT(scal_dd)(n, re, im, factor);
  }
};

template <>
struct split_primitives<float> {
  static constexpr int32_t precision = DFTI_VAL_SINGLE;
  using transform_fn = int (*)(const float*, const float*, float*, float*, const void*,
                               uint8_t*);
  static int init(void** spec, int32_t n, int flag) {
    return NXR_DFT(kvqsDFTInitAlloc_C_32f)(spec, n, flag, 0);
  }
  static int work(const void* spec, int32_t* bytes) {
    return NXR_DFT(kvqsDFTGetBufSize_C_32f)(spec, bytes);
  }
  static int release(void* spec) { return NXR_DFT(kvqsDFTFree_C_32f)(spec); }
  static constexpr transform_fn forward = NXR_DFT(kvqsDFTFwd_CToC_32f);
  static constexpr transform_fn inverse = NXR_DFT(kvqsDFTInv_CToC_32f);
  static void gather(int64_t n, int64_t m, float* re, float* im, int64_t ld, const float* src_re,
                     const float* src_im, int64_t stride, int64_t distance) {
    NXR_DFT(gather_ss_ss)(n, m, re, im, ld, src_re, src_im, stride, distance);
  }
  static void scatter(int64_t n, int64_t m, const float* re, const float* im, int64_t ld,
                      float* dst_re, float* dst_im, int64_t stride, int64_t distance) {
    NXR_DFT(scatter_ss_ss)(n, m, re, im, ld, dst_re, dst_im, stride, distance);
  }
  static void scale(int64_t n, float* re, float* im, float factor) {
    NXR_DFT(scal_ss)(n, re, im, factor);
  }
};

template <class Real>
struct split_1d_plan {
  void* spec;
  int64_t spec_length;
  int32_t flag;
  int32_t work_bytes;
  int64_t transforms;
  int64_t is;
  int64_t os;
  int64_t idist;
  int64_t odist;
  Real forward_factor;
  Real backward_factor;
  int64_t group;  // transforms gathered together
  int64_t ld;     // row length of the group buffer, 1 without one
  int64_t team;
};

template <class Real>
struct split_1d {
  using prim = split_primitives<Real>;
  using plan_t = split_1d_plan<Real>;
  // Reals of one 64-byte line.
  static constexpr int64_t line = 64 / int64_t(sizeof(Real));
  // The primitive's length is a 32-bit integer.
  static constexpr int64_t max_length = (int64_t(1) << 31) - 1;

  struct task {
    const plan_t* plan;
    Real* in_re;
    Real* in_im;
    Real* out_re;
    Real* out_im;
    typename prim::transform_fn transform;
    Real factor;
  };

  static void release(plan_t* plan) {
    if (plan->spec != nullptr) prim::release(plan->spec);
    nxr_serv_free(plan);
  }

  static bool accepts(const dfti_descriptor* d) {
    if (d->precision != prim::precision || d->forward_domain != DFTI_VAL_COMPLEX) return false;
    if (d->complex_storage != DFTI_VAL_REAL_REAL || inner_of_four_step(d)) return false;
    if (d->committed_lengths.count != 1 || d->committed_batch.count > 1) return false;
    // The primitive computes in natural order only.
    if (d->ordering != DFTI_VAL_ORDERED) return false;
    const int64_t n = d->committed_lengths.items[0].n;
    return n >= 1 && n <= max_length;
  }

  static int64_t transforms_group(int64_t distance) {
    const int64_t magnitude = distance < 0 ? -distance : distance;
    const int64_t g = line / (magnitude > 1 ? magnitude : 1);
    return g > 1 ? g : 1;
  }

  // The smallest odd multiple of a line not below n, so that the real and
  // imaginary rows of a group start an odd number of lines apart and fall
  // into different cache sets.
  static int64_t row_length(int64_t n) {
    int64_t ld = ((n - 1) & ~(line - 1)) + line;
    if ((ld / line) % 2 == 0) ld += line;
    return ld;
  }

  static void plan_layout(plan_t* p, const dfti_descriptor* d, int64_t n) {
    const iotensor_item& dimension = d->committed_lengths.items[0];
    const iotensor_item batch =
        d->committed_batch.count == 1 ? d->committed_batch.items[0] : iotensor_item{1, 0, 0};
    p->transforms = batch.n;
    p->is = dimension.is;
    p->os = dimension.os;
    p->idist = batch.is;
    p->odist = batch.os;
    const bool in_place = d->placement == DFTI_VAL_INPLACE;
    const int64_t unit_team = n <= 4 * line ? (batch.n * n) / (4 * line) : batch.n;
    int64_t g = 1, ld = 1;
    if (in_place) {
      if (p->is != 1) g = transforms_group(p->idist), ld = row_length(n);
    } else if (p->is == 1 && p->os != 1) {
      g = transforms_group(p->odist), ld = row_length(n);
    } else if (p->is != 1 && p->os == 1) {
      g = transforms_group(p->idist);
    } else if (p->is != 1 && p->os != 1) {
      const int64_t gi = transforms_group(p->idist), go = transforms_group(p->odist);
      g = gi > go ? gi : go;
      ld = row_length(n);
    }
    p->group = g;
    p->ld = ld;
    const int64_t groups = batch.n / g;
    p->team = ld == 1 && g == 1 ? unit_team : (groups > 1 ? groups : 1);
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::reuse);
    auto* p = static_cast<plan_t*>(d->backend_block);
    if (p == nullptr) {
      p = static_cast<plan_t*>(nxr_serv_calloc(1, sizeof(plan_t), 16));
      if (p == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
      d->backend_block = p;
    }
    d->compute_forward = nullptr;
    d->compute_backward = nullptr;
    d->commit_status = DFTI_VAL_UNCOMMITTED;
    const int64_t n = d->committed_lengths.items[0].n;
    int flag = 8;
    const bool spec_scales =
        d->lengths.count >= 1 && d->lengths.items[0].n == n && NXR_DFT(kvq_can_scale)(d, &flag);
    if (!spec_scales) flag = 8;
    // A spec lost to an earlier failed rebuild is rebuilt whatever the
    // recorded length and flag say.
    if (p->spec == nullptr || p->spec_length != n || p->flag != flag) {
      if (p->spec != nullptr) prim::release(p->spec);
      p->spec = nullptr;
      void* spec = nullptr;
      int status = prim::init(&spec, int32_t(n), flag);
      if (status != 0) return NXR_DFT(transfer_kvq_nxr_error)(status);
      int32_t bytes = 0;
      status = prim::work(spec, &bytes);
      if (status != 0) {
        prim::release(spec);
        return NXR_DFT(transfer_kvq_nxr_error)(status);
      }
      p->spec = spec;
      p->spec_length = n;
      p->flag = flag;
      p->work_bytes = bytes;
    }
    plan_layout(p, d, n);
    const bool spec_applies = flag != 8;
    p->forward_factor = spec_applies ? Real(1) : Real(d->forward_scale);
    p->backward_factor = spec_applies ? Real(1) : Real(d->backward_scale);
    if (d->placement == DFTI_VAL_INPLACE)
      install(d, compute_in_place<true>, compute_in_place<false>);
    else
      install(d, compute_out_of_place<true>, compute_out_of_place<false>);
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return backend::detach(record, d, release);
  }

  // ---- Compute -----------------------------------------------------------

  static int translated(int status) {
    return status == 0 ? 0 : NXR_DFT(transfer_kvq_nxr_error)(status);
  }

  static void scale_row(Real* re, Real* im, int64_t n, Real factor) {
    // Written so that a NaN factor still scales.
    if (!(factor == Real(1))) prim::scale(n, re, im, factor);
  }

  // Buffers a task holds for its whole range, given back on every path.
  struct scratch {
    uint8_t* work = nullptr;
    Real* rows = nullptr;
    ~scratch() {
      if (work != nullptr) nxr_serv_deallocate(work);
      if (rows != nullptr) nxr_serv_deallocate(rows);
    }
  };

  // Work of up to this many bytes lives in the task's frame: for short
  // transforms a trip through the memory manager on every call cost about
  // as much as the transform, and at 512 and 1024 points still about 300
  // instructions. The in-cache core's area of 1024 double values and its
  // alignment fit.
  static constexpr int32_t frame_work_bytes = 16384 + 128;

  static int worker(int ithr, int nthr, void* context, void*, void*, void*) {
    const task& t = *static_cast<const task*>(context);
    const plan_t& p = *t.plan;
    const int64_t n = p.spec_length;
    alignas(64) uint8_t frame_work[frame_work_bytes];
    scratch buffers;
    uint8_t* work = nullptr;
    if (p.work_bytes > frame_work_bytes) {
      buffers.work = static_cast<uint8_t*>(nxr_serv_allocate(uint64_t(p.work_bytes), 64));
      if (buffers.work == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
      work = buffers.work;
    } else if (p.work_bytes > 0) {
      work = frame_work;
    }
    const int64_t groups = (p.transforms + p.group - 1) / p.group;
    const range mine = chunk_of(groups, ithr, nthr);
    const int64_t first = mine.first * p.group;
    const int64_t end = mine.end * p.group < p.transforms ? mine.end * p.group : p.transforms;
    if (first >= end) return 0;
    const bool in_place = t.out_re == nullptr;
    Real* out_re = in_place ? t.in_re : t.out_re;
    Real* out_im = in_place ? t.in_im : t.out_im;
    const int64_t os = in_place ? p.is : p.os;
    const int64_t odist = in_place ? p.idist : p.odist;
    if (p.ld > 1) {
      buffers.rows = static_cast<Real*>(
          nxr_serv_allocate(uint64_t(2 * p.ld * p.group) * sizeof(Real), 64));
      if (buffers.rows == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
    }
    for (int64_t group = first; group < end; group += p.group) {
      const int64_t m = end - group < p.group ? end - group : p.group;
      Real* in_re = t.in_re + group * p.idist;
      Real* in_im = t.in_im + group * p.idist;
      Real* to_re = out_re + group * odist;
      Real* to_im = out_im + group * odist;
      if (p.ld > 1) {
        // Strided on the output side (and maybe the input side): rows of
        // the group buffer in between.
        Real* rows = buffers.rows;
        if (p.is != 1) prim::gather(n, m, rows, rows + p.ld, 2 * p.ld, in_re, in_im, p.is, p.idist);
        for (int64_t j = 0; j < m; ++j) {
          Real* re = rows + 2 * p.ld * j;
          Real* im = re + p.ld;
          const Real* src_re = p.is != 1 ? re : in_re + j * p.idist;
          const Real* src_im = p.is != 1 ? im : in_im + j * p.idist;
          const int status = t.transform(src_re, src_im, re, im, p.spec, work);
          if (status != 0) return translated(status);
          scale_row(re, im, n, t.factor);
        }
        prim::scatter(n, m, rows, rows + p.ld, 2 * p.ld, to_re, to_im, os, odist);
      } else if (p.is != 1) {
        // Strided input, unit-stride output: gather straight into the
        // output and transform there.
        prim::gather(n, m, to_re, to_im, odist, in_re, in_im, p.is, p.idist);
        for (int64_t j = 0; j < m; ++j) {
          Real* re = to_re + j * odist;
          Real* im = to_im + j * odist;
          const int status = t.transform(re, im, re, im, p.spec, work);
          if (status != 0) return translated(status);
          scale_row(re, im, n, t.factor);
        }
      } else {
        for (int64_t j = 0; j < m; ++j) {
          Real* re = to_re + j * odist;
          Real* im = to_im + j * odist;
          const int status = t.transform(in_re + j * p.idist, in_im + j * p.idist, re, im, p.spec, work);
          if (status != 0) return translated(status);
          scale_row(re, im, n, t.factor);
        }
      }
    }
    return 0;
  }

  // One unit-stride transform whose work fits the frame, the commonest
  // call: the worker's team, range and group walk cost about a tenth of a
  // 256-point transform. The same transform and scaling as the worker's.
  static bool single_call(const plan_t& p) {
    return p.transforms == 1 && p.ld == 1 && p.is == 1 && p.work_bytes <= frame_work_bytes;
  }

  [[gnu::always_inline]] static int single_with(const task& t, uint8_t* work) {
    const plan_t& p = *t.plan;
    const bool in_place = t.out_re == nullptr;
    Real* re = in_place ? t.in_re : t.out_re;
    Real* im = in_place ? t.in_im : t.out_im;
    const int status = t.transform(t.in_re, t.in_im, re, im, p.spec, work);
    if (status != 0) return translated(status);
    scale_row(re, im, p.spec_length, t.factor);
    return 0;
  }

  [[gnu::noinline]] static int single(const task& t) {
    alignas(64) uint8_t frame_work[frame_work_bytes];
    return single_with(t, frame_work);
  }

  // A transform that wants no work area (the short kernels) keeps the
  // frame's 16 KiB off the stack it runs on.
  [[gnu::noinline]] static int single_unworked(const task& t) { return single_with(t, nullptr); }

  static int run(dfti_descriptor* d, task& t) {
    const auto* p = static_cast<const plan_t*>(d->backend_block);
    if (p == nullptr || p->spec == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    t.plan = p;
    if (single_call(*p)) return p->work_bytes > 0 ? single(t) : single_unworked(t);
    int64_t team = p->team < d->thread_count ? p->team : d->thread_count;
    if (team < 1) team = 1;
    return run_team(d, int(team), worker, &t);
  }

  template <bool forward>
  static int compute_out_of_place(dfti_descriptor* d, void* in_re, void* in_im, void* out_re,
                                  void* out_im) {
    const auto* p = static_cast<const plan_t*>(d->backend_block);
    task t{nullptr,
           at_offset<Real>(in_re, d->input_offset),
           at_offset<Real>(in_im, d->input_offset),
           at_offset<Real>(out_re, d->output_offset),
           at_offset<Real>(out_im, d->output_offset),
           forward ? prim::forward : prim::inverse,
           p == nullptr ? Real(1) : (forward ? p->forward_factor : p->backward_factor)};
    if (t.out_re == nullptr || t.out_im == nullptr || t.in_re == nullptr || t.in_im == nullptr)
      return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    return run(d, t);
  }

  template <bool forward>
  static int compute_in_place(dfti_descriptor* d, void* re, void* im, void*, void*) {
    const auto* p = static_cast<const plan_t*>(d->backend_block);
    task t{nullptr,
           at_offset<Real>(re, d->input_offset),
           at_offset<Real>(im, d->input_offset),
           nullptr,
           nullptr,
           forward ? prim::forward : prim::inverse,
           p == nullptr ? Real(1) : (forward ? p->forward_factor : p->backward_factor)};
    if (t.in_re == nullptr || t.in_im == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    return run(d, t);
  }
};

}  // namespace NXR_BUILD_NS::backend

#endif
