// The row-batch backends (bkd_z1d_rowbatch, bkd_c1d_rowbatch): batches of
// contiguous one-dimensional complex transforms of length 128 to 2048, any
// count and distances, unit scales. Each transform is n = n1 x n2, seen as
// n1 rows of n2 points: a first pass of n2 transforms of n1 points, one per
// column, written transposed into a private buffer (the compact transposing
// codelets), then a twiddled pass of n1 transforms of n2 points over the
// buffer's columns into the output in natural order (the compact twiddle
// codelets). The buffer, one transform, lives on the stack of the thread
// that runs it; the one twiddle table, built at commit in the forward sense
// and grouped by the build's lanes, serves both directions.
#ifndef NXR_DFT_BACKENDS_ROWBATCH_H
#define NXR_DFT_BACKENDS_ROWBATCH_H

#include <cstdint>

#include "codelets/compact_trans_32f.h"
#include "codelets/compact_trans_64f.h"
#include "codelets/compact_twid_members_32f.h"
#include "codelets/compact_twid_members_64f.h"
#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/codelets/compact_twid.h"
#include "dft/codelets/compact_twid_table.h"
#include "dft/interface/build_interface.h"
#include "service/machine.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::rowbatch {

template <class T>
using first_pass = void (*)(const T* in, T* out, int64_t in_stride, int64_t count, int64_t out_stride);
template <class T>
using twiddled_pass = void (*)(const T* in, T* out, const T* twiddles, int64_t in_stride, int64_t out_stride,
                               int64_t col_start, int64_t col_end);

template <class T>
struct plan {
  int64_t input_stride;
  int64_t output_stride;
  int64_t input_distance;
  int64_t output_distance;
  int64_t n;
  int64_t n1;
  int64_t n2;
  int64_t howmany;
  T* twiddles;
  first_pass<T> first_forward;
  twiddled_pass<T> twiddled_forward;
  first_pass<T> first_backward;
  twiddled_pass<T> twiddled_backward;
  int32_t placement;
};

// A length the backends serve, its two factors and codelets.
template <class T>
struct size_row {
  int64_t n, n1, n2;
  first_pass<T> first_forward;
  twiddled_pass<T> twiddled_forward;
  first_pass<T> first_backward;
  twiddled_pass<T> twiddled_backward;
};

template <class T>
struct sizes;
template <>
struct sizes<double> {
  static constexpr size_row<double> rows[] = {
      {128, 8, 16, NXR_DFT(cDFTBatch_CompactTrans_Fwd_v_8_d), NXR_DFT(coDFTTwid_Compact_Fwd_v_16_d),
       NXR_DFT(cDFTBatch_CompactTrans_Bwd_v_8_d), NXR_DFT(coDFTTwid_Compact_Bwd_v_16_d)},
      {256, 16, 16, NXR_DFT(cDFTBatch_CompactTrans_Fwd_v_16_d), NXR_DFT(coDFTTwid_Compact_Fwd_v_16_d),
       NXR_DFT(cDFTBatch_CompactTrans_Bwd_v_16_d), NXR_DFT(coDFTTwid_Compact_Bwd_v_16_d)},
      {512, 16, 32, NXR_DFT(cDFTBatch_CompactTrans_Fwd_v_16_d), NXR_DFT(coDFTTwid_Compact_Fwd_v_32_d),
       NXR_DFT(cDFTBatch_CompactTrans_Bwd_v_16_d), NXR_DFT(coDFTTwid_Compact_Bwd_v_32_d)},
      {1024, 32, 32, NXR_DFT(cDFTBatch_CompactTrans_Fwd_v_32_d), NXR_DFT(coDFTTwid_Compact_Fwd_v_32_d),
       NXR_DFT(cDFTBatch_CompactTrans_Bwd_v_32_d), NXR_DFT(coDFTTwid_Compact_Bwd_v_32_d)},
      {2048, 64, 32, NXR_DFT(cDFTBatch_CompactTrans_Fwd_v_64_d), NXR_DFT(coDFTTwid_Compact_Fwd_v_32_d),
       NXR_DFT(cDFTBatch_CompactTrans_Bwd_v_64_d), NXR_DFT(coDFTTwid_Compact_Bwd_v_32_d)}};
};
template <>
struct sizes<float> {
  static constexpr size_row<float> rows[] = {
      {128, 8, 16, NXR_DFT(cDFTBatch_CompactTrans_Fwd_v_8_s), NXR_DFT(coDFTTwid_Compact_Fwd_v_16_s),
       NXR_DFT(cDFTBatch_CompactTrans_Bwd_v_8_s), NXR_DFT(coDFTTwid_Compact_Bwd_v_16_s)},
      {256, 16, 16, NXR_DFT(cDFTBatch_CompactTrans_Fwd_v_16_s), NXR_DFT(coDFTTwid_Compact_Fwd_v_16_s),
       NXR_DFT(cDFTBatch_CompactTrans_Bwd_v_16_s), NXR_DFT(coDFTTwid_Compact_Bwd_v_16_s)},
      {512, 16, 32, NXR_DFT(cDFTBatch_CompactTrans_Fwd_v_16_s), NXR_DFT(coDFTTwid_Compact_Fwd_v_32_s),
       NXR_DFT(cDFTBatch_CompactTrans_Bwd_v_16_s), NXR_DFT(coDFTTwid_Compact_Bwd_v_32_s)},
      {1024, 32, 32, NXR_DFT(cDFTBatch_CompactTrans_Fwd_v_32_s), NXR_DFT(coDFTTwid_Compact_Fwd_v_32_s),
       NXR_DFT(cDFTBatch_CompactTrans_Bwd_v_32_s), NXR_DFT(coDFTTwid_Compact_Bwd_v_32_s)},
      {2048, 64, 32, NXR_DFT(cDFTBatch_CompactTrans_Fwd_v_64_s), NXR_DFT(coDFTTwid_Compact_Fwd_v_32_s),
       NXR_DFT(cDFTBatch_CompactTrans_Bwd_v_64_s), NXR_DFT(coDFTTwid_Compact_Bwd_v_32_s)}};
};

constexpr int64_t longest = 2048;

// Reals from one row of the work buffer to the next. The twiddled pass
// reads a column group's n2 legs one row apart, and the next group reads the
// other half of the same lines. Rows of a power-of-two byte length that
// together fill the first-level data cache (double 2048: 32 rows of 1 KiB)
// put all the legs of a group in four sets of eight lines, so any other
// line landing there (the table, the output rows, which are 1 KiB apart as
// well) pushed out a leg the next group needed, and the scratch was read
// from the second level twice. One line more per row spreads the legs over
// the sets. The 512-bit build keeps its dense rows (its codelets and cache
// behaviour were measured with them). The compact twiddle members carry a
// fixed copy of the padded call (tools/codegen/families/compact_twid.py).
template <class T>
constexpr int64_t work_stride(int64_t n1, int64_t n2) {
  const int64_t dense = 2 * n1;
  if (NXR_BUILD_VECTOR_BITS != 256 || dense * n2 * int64_t(sizeof(T)) < 32768) return dense;
  return dense + 64 / int64_t(sizeof(T));
}

template <class T>
struct backend {
  using plan_t = plan<T>;
  // Columns of one vector of the twiddled pass, the grouping of the table.
  static constexpr int lanes = compact_twid::lanes<T>;

  static bool accepts(const dfti_descriptor* d) {
    if (d->forward_domain != DFTI_VAL_COMPLEX || d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX) return false;
    if (!unit_scales(d) || d->committed_lengths.count >= 2) return false;
    if (d->committed_lengths.count == 1) {
      const iotensor_item& length = d->committed_lengths.items[0];
      if (length.n < 128 || length.n > longest || (length.n & (length.n - 1)) != 0) return false;
      if (length.is != 1 || length.os != 1) return false;
    }
    return true;
  }

  static void release(plan_t* p) {
    p->first_forward = p->first_backward = nullptr;
    p->twiddled_forward = p->twiddled_backward = nullptr;
    nxr_serv_free(p->twiddles);
    p->twiddles = nullptr;
    nxr_serv_free(p);
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    auto* p = static_cast<plan_t*>(nxr_serv_calloc(1, sizeof(plan_t), 4096));
    if (p == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
    d->backend_block = p;
    if (d->committed_lengths.count == 1) {
      const iotensor_item& length = d->committed_lengths.items[0];
      p->input_stride = length.is;
      p->output_stride = length.os;
      p->n = length.n;
    }
    p->howmany = 1;
    if (d->committed_batch.count >= 1) {
      const iotensor_item& batch = d->committed_batch.items[0];
      p->howmany = batch.n;
      p->input_distance = batch.is;
      p->output_distance = batch.os;
    }
    const size_row<T>* row = nullptr;
    for (const size_row<T>& r : sizes<T>::rows)
      if (r.n == p->n) row = &r;
    // A length of 1 leaves no dimension and passes the test; it has no row.
    if (row == nullptr) return abandon(d, release, DFTI_STATUS_INTERNAL_ERROR);
    p->n1 = row->n1;
    p->n2 = row->n2;
    p->first_forward = row->first_forward;
    p->twiddled_forward = row->twiddled_forward;
    p->first_backward = row->first_backward;
    p->twiddled_backward = row->twiddled_backward;
    const int64_t elements = nxr::compact_twid::table_elements<T>(int(p->n2), p->n1, lanes);
    p->twiddles = static_cast<T*>(nxr_serv_calloc(uint64_t(elements), sizeof(T), 4096));
    if (p->twiddles == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    nxr::compact_twid::fill_table<T>(p->twiddles, p->n, int(p->n2), p->n1, lanes);
    p->placement = d->placement;
    if (p->howmany < d->thread_count) d->thread_count = int32_t(p->howmany > 1 ? p->howmany : 1);
    install(d, compute<true>, compute<false>);
    install_node_kernels<T>(d, node_kernel<true>, node_kernel<false>);
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) { return NXR_BUILD_NS::backend::detach(record, d, release); }

  // A driver that runs this descriptor as a node reaches its compute slots.
  template <bool forward>
  static int node_kernel(void* input, void* output, dfti_descriptor* node, void*) {
    const compute_fn f = forward ? node->compute_forward : node->compute_backward;
    return f(node, input, output, nullptr, nullptr);
  }

  struct task_args {
    const dfti_descriptor* d;
    T* in;
    T* out;
  };

#if NXR_BUILD_VECTOR_BITS == 256
  // Bytes [from, to) of the next transform's input, to be read, and of its
  // output, to be written.
  static void fetch_ahead(const T* x, T* y, int64_t from, int64_t to) {
    const char* source = reinterpret_cast<const char*>(x);
    char* target = reinterpret_cast<char*>(y);
    for (int64_t b = from; b < to; b += 64) {
      __builtin_prefetch(source + b, 0, 3);
      __builtin_prefetch(target + b, 1, 3);
    }
  }
#endif

  // Transforms first .. end - 1, each through the thread's own buffer.
  template <bool forward>
  static void run(const plan_t& p, const T* in, T* out, int64_t first, int64_t end) {
    alignas(4096) T work[work_stride<T>(longest / 32, 32) * 32];
    const first_pass<T> pass1 = forward ? p.first_forward : p.first_backward;
    const twiddled_pass<T> pass2 = forward ? p.twiddled_forward : p.twiddled_backward;
    const int64_t n1 = p.n1, n2 = p.n2;
#if NXR_BUILD_VECTOR_BITS == 256
    const int64_t row = work_stride<T>(n1, n2);
    // A batch that does not fit in the second-level cache comes from further
    // out, and the first pass reads its columns in an order the processor
    // does not predict: the next transform's input and output are fetched
    // while this one computes, half before each pass. A batch that fits is
    // left alone (the fetches would only cost).
    const int64_t bytes = 2 * p.n * int64_t(sizeof(T)), half = bytes / 2;
    const bool ahead = uint64_t(2 * bytes * (end - first)) > nxr_serv_get_cache_size(2);
    for (int64_t t = first; t < end; ++t) {
      const T* x = in + 2 * t * p.input_distance;
      T* y = out + 2 * t * p.output_distance;
      const bool next = ahead && t + 1 < end;
      if (next) fetch_ahead(x + 2 * p.input_distance, y + 2 * p.output_distance, 0, half);
      pass1(x, work, 2 * n2, n2, row);
      if (next) fetch_ahead(x + 2 * p.input_distance, y + 2 * p.output_distance, half, bytes);
      pass2(work, y, p.twiddles, row, 2 * n1, 0, n1);
    }
#else
    for (int64_t t = first; t < end; ++t) {
      const T* x = in + 2 * t * p.input_distance;
      T* y = out + 2 * t * p.output_distance;
      pass1(x, work, 2 * n2, n2, 2 * n1);
      pass2(work, y, p.twiddles, 2 * n1, 2 * n1, 0, n1);
    }
#endif
  }

  // The checks of a compute call and of each task, in their order; 0 and
  // `done` set when there is nothing to do.
  static int check(const dfti_descriptor* d, T* in, T*& out, bool& done) {
    const auto* p = static_cast<const plan_t*>(d->backend_block);
    done = true;
    if (p == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    if (p->n == 0 || p->howmany <= 0) return 0;
    if (in == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    if (p->placement != DFTI_VAL_NOT_INPLACE) out = in;
    if (out == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    done = false;
    return 0;
  }

  template <bool forward>
  static int task(int ithr, int nthr, void* a, void*, void*, void*) {
    const auto& args = *static_cast<const task_args*>(a);
    T* out = args.out;
    bool done;
    const int status = check(args.d, args.in, out, done);
    if (done) return status;
    const plan_t& p = *static_cast<const plan_t*>(args.d->backend_block);
    const range mine = chunk_of(p.howmany, ithr, nthr);
    run<forward>(p, args.in, out, mine.first, mine.end);
    return 0;
  }

  template <bool forward>
  static int compute(dfti_descriptor* d, void* input, void* output, void*, void*) {
    T* in = at_offset<T>(input, 2 * d->input_offset);
    T* out = at_offset<T>(output, 2 * d->output_offset);
    if (d->thread_count != 1) {
      task_args args{d, in, out};
      return run_dynamic_team(d, d->thread_count, task<forward>, &args);
    }
    bool done;
    const int status = check(d, in, out, done);
    if (done) return status;
    const plan_t& p = *static_cast<const plan_t*>(d->backend_block);
    run<forward>(p, in, out, 0, p.howmany);
    return 0;
  }
};

}  // namespace NXR_BUILD_NS::backend::rowbatch

#endif
