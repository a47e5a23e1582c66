// The rectangular two-dimensional single-precision backend: one unscaled
// transform whose lengths and row distances are multiples of 8, as a row
// pass and a column pass of the primitive layer's one-dimensional kernels
// (straight-line FFTs of 8 to 64 points, DFT specs for other lengths).
// Columns are never transformed with a strided kernel: groups of 4 or 8
// adjacent columns are copied into a contiguous buffer, transformed there
// and copied back.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/backends/teams.h"
#include "dft/interface/backend_records.h"
#include "dft/layout/layout.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/primitives.h"
#include "primitives/small_fft_32f.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::rect_2d {
namespace {

using kernel = int (*)(const float* source, float* destination, const void* spec, uint8_t* work);

struct plan {
  int64_t n0, n1, is1, os1;
  kernel kernels[4];  // [direction][dimension], forward first
  void* specs[2];     // per dimension; NULL where a straight-line FFT serves
  int32_t work_size;  // bytes, a multiple of 4096
};

template <void (*fft)(const float*, float*)>
int straight_line(const float* source, float* destination, const void*, uint8_t*) {
  fft(source, destination);
  return 0;
}

struct fft_pair {
  int64_t n;
  kernel forward, backward;
};
constexpr fft_pair straight_line_ffts[] = {
    {8, straight_line<NXR_DFT(kvqs_cFFTfwd_8_32fc)>, straight_line<NXR_DFT(kvqs_cFFTinv_8_32fc)>},
    {16, straight_line<NXR_DFT(kvqs_cFFTfwd_16_32fc)>, straight_line<NXR_DFT(kvqs_cFFTinv_16_32fc)>},
    {32, straight_line<NXR_DFT(kvqs_cFFTfwd_32_32fc)>, straight_line<NXR_DFT(kvqs_cFFTinv_32_32fc)>},
    {64, straight_line<NXR_DFT(kvqs_cFFTfwd_64_32fc)>, straight_line<NXR_DFT(kvqs_cFFTinv_64_32fc)>},
};

void release(plan* p) {
  for (void*& spec : p->specs) {
    if (spec != nullptr) NXR_DFT(kvqsDFTFree_C_32fc)(spec);
    spec = nullptr;
  }
  nxr_serv_free(p);
}

bool accepts(const dfti_descriptor* d) {
  if (d->forward_domain != DFTI_VAL_COMPLEX || d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX)
    return false;
  if (d->precision != DFTI_VAL_SINGLE || d->number_of_transforms != 1) return false;
  if (!unit_scales(d) || d->committed_lengths.count != 2) return false;
  const iotensor_item* items = d->committed_lengths.items;
  if (items[0].is != 1 || items[0].os != 1) return false;
  if (items[0].n % 8 != 0 || items[1].n % 8 != 0) return false;
  return items[1].is % 8 == 0 && items[1].os % 8 == 0;
}

// The kernels of one dimension; a primitive status on failure.
int dimension_kernels(plan* p, int k, int64_t n, int32_t* work) {
  for (const fft_pair& fft : straight_line_ffts)
    if (fft.n == n) {
      p->kernels[k] = fft.forward;
      p->kernels[2 + k] = fft.backward;
      return 0;
    }
  int status = NXR_DFT(kvqsDFTInitAlloc_C_32fc)(&p->specs[k], int32_t(n), 8, 0);
  if (status == 0) status = NXR_DFT(kvqsDFTGetBufSize_C_32fc)(p->specs[k], work);
  p->kernels[k] = NXR_DFT(kvqsDFTFwd_CToC_32fc);
  p->kernels[2 + k] = NXR_DFT(kvqsDFTInv_CToC_32fc);
  return status;
}

struct task_context {
  const plan* p;
  const float* input;
  float* output;
  int direction;  // 0 forward, 1 backward
  int failed;     // set by a task whose scratch could not be had
};

// Scratch of one task: the work buffer of the specs in the page-aligned
// part of a stack area when it fits, else from the thread's pool; the
// column buffer in the stack area where the straight-line kernels leave it
// free and it fits (columns of up to 64 points: the pool's bookkeeping was
// about a seventh of an 8 x 8 transform), else from the pool.
struct task_scratch {
  alignas(64) unsigned char local[16384];
  uint8_t* work = nullptr;
  bool work_pooled = false;
  float* columns = nullptr;
  bool columns_pooled = false;
  ~task_scratch() {
    if (work_pooled) nxr_serv_deallocate(work);
    if (columns_pooled) nxr_serv_deallocate(columns);
  }
  bool take(const plan& p, int64_t group, bool has_columns) {
    if (p.work_size > 0) {
      const uintptr_t start = reinterpret_cast<uintptr_t>(local);
      const uintptr_t page = (start + 4095) & ~uintptr_t(4095);
      if (page + uint64_t(p.work_size) <= start + sizeof(local)) {
        work = reinterpret_cast<uint8_t*>(page);
      } else {
        work = static_cast<uint8_t*>(nxr_serv_allocate(uint64_t(p.work_size), 4096));
        work_pooled = work != nullptr;
        if (work == nullptr) return false;
      }
    }
    if (has_columns) {
      const uint64_t bytes = uint64_t(p.n1 * group * 8);
      if (p.work_size == 0 && bytes <= sizeof(local)) {
        columns = reinterpret_cast<float*>(local);
      } else {
        columns = static_cast<float*>(nxr_serv_allocate(bytes, 4096));
        columns_pooled = columns != nullptr;
        if (columns == nullptr) return false;
      }
    }
    return true;
  }
};

int task(void* sync, int ithr, int nthr, void* context, void*, void*) {
  auto& ctx = *static_cast<task_context*>(context);
  const plan& p = *ctx.p;
  const int64_t group = p.n0 <= 16 ? 4 : 8;
  const range rows = chunk_of(p.n1, ithr, nthr);
  const range groups = chunk_of(p.n0 / group, ithr, nthr);
  // Every buffer is taken before anything is written, and a team learns
  // of any member's failure before its row pass, so a call that answers 1
  // leaves data in place untouched.
  task_scratch scratch;
  if (!scratch.take(p, group, groups.end > groups.first))
    __atomic_store_n(&ctx.failed, 1, __ATOMIC_RELAXED);
  team_barrier(sync, ithr, nthr);
  // Every member sees the flag after the barrier, so all of them leave
  // here and no later barrier waits for one that left.
  if (__atomic_load_n(&ctx.failed, __ATOMIC_RELAXED) != 0) return DFTI_STATUS_OUT_OF_MEMORY;
  first_status status;
  const kernel row = p.kernels[2 * ctx.direction];
  for (int64_t r = rows.first; r < rows.end; ++r)
    status.keep(row(ctx.input + 2 * r * p.is1, ctx.output + 2 * r * p.os1, p.specs[0], scratch.work));
  team_barrier(sync, ithr, nthr);
  const kernel column = p.kernels[2 * ctx.direction + 1];
  const auto copy_in = group == 4 ? NXR_DFT(dft_row_ccopy_4) : NXR_DFT(dft_row_ccopy_8);
  const auto copy_back = group == 4 ? NXR_DFT(dft_row_ccopy_back_4) : NXR_DFT(dft_row_ccopy_back_8);
  float* buffer = scratch.columns;
  for (int64_t g = groups.first; g < groups.end; ++g) {
    float* at = ctx.output + 2 * g * group;
    copy_in(at, &p.os1, &p.n1, buffer);
    for (int64_t j = 0; j < group; ++j) {
      float* one = buffer + 2 * j * p.n1;
      status.keep(column(one, one, p.specs[1], scratch.work));
    }
    copy_back(at, &p.os1, &p.n1, buffer);
  }
  return status.value == 0 ? 0 : NXR_DFT(transfer_kvq_nxr_error)(status.value);
}

template <int direction>
int compute(dfti_descriptor* d, void* input, void* output, void*, void*) {
  const auto* p = static_cast<const plan*>(d->backend_block);
  if (p == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
  float* in = at_offset<float>(input, 2 * d->input_offset);
  float* out = d->placement == DFTI_VAL_INPLACE ? in : at_offset<float>(output, 2 * d->output_offset);
  task_context ctx{p, in, out, direction, 0};
  int threads = d->thread_count;
  if (d->dynamic != 0 && uint64_t(p->n0 * p->n1 * 8) <= cache_size(d) && cores_per_socket(d) < threads)
    threads = cores_per_socket(d);
  return run_syncable_team(d, threads < 1 ? 1 : threads, task, &ctx);
}

int commit(const bkd_record* record, dfti_descriptor* d) {
  if (!accepts(d)) return dfti_backend_declines;
  take_over(d, record, earlier_plan::release);
  auto* p = static_cast<plan*>(nxr_serv_malloc(sizeof(plan), 64));
  if (p == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
  d->backend_block = p;
  const iotensor_item* items = d->committed_lengths.items;
  *p = plan{items[0].n, items[1].n, items[1].is, items[1].os, {}, {nullptr, nullptr}, 0};
  int32_t work = 0;
  for (int k = 0; k < 2; ++k) {
    int32_t size = 0;
    const int status = dimension_kernels(p, k, items[k].n, &size);
    if (status != 0) return abandon(d, release, NXR_DFT(transfer_kvq_nxr_error)(status));
    if (size > work) work = size;
  }
  p->work_size = work > 0 ? (work + 4095) / 4096 * 4096 : 0;
  install(d, compute<0>, compute<1>);
  return 0;
}

int detach(const bkd_record* record, dfti_descriptor* d) { return backend::detach(record, d, release); }

}  // namespace

}  // namespace NXR_BUILD_NS::backend::rect_2d

extern "C" {
const bkd_record NXR_DFT(rect_2d_c2c_sp) = {NXR_BUILD_NS::backend::rect_2d::commit,
                                            NXR_BUILD_NS::backend::rect_2d::detach};
}
