// The square two-dimensional backends of the many-core build
// (square_2d_z2z, square_2d_c2c): one n x n complex matrix in place, unit
// scales, n a multiple of one tile side. Every row is transformed by a
// one-dimensional primitive spec of length n, the matrix is transposed in
// place tile by tile, the rows (the former columns) are transformed again,
// and the matrix is transposed back. Rows and tiles are shared by a team
// that meets at a barrier between the phases.
#ifndef NXR_DFT_BACKENDS_SQUARE_2D_H
#define NXR_DFT_BACKENDS_SQUARE_2D_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/backends/square_tiles_wide.h"
#include "dft/backends/teams.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/fft_spec.h"
#include "dft/primitives/primitives.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::square_2d {

// A thread's scratch for the row function: a page-aligned run of a 16 KiB
// area of its own frame when the work fits there, the thread's pool
// otherwise.
class row_scratch {
 public:
  row_scratch() = default;
  row_scratch(const row_scratch&) = delete;
  row_scratch& operator=(const row_scratch&) = delete;
  ~row_scratch() {
    if (pooled_ != nullptr) nxr_serv_deallocate(pooled_);
  }
  // False when the pool cannot give it.
  bool place(int64_t bytes) {
    if (bytes <= 0) return true;
    const uintptr_t start = reinterpret_cast<uintptr_t>(local_);
    const uintptr_t offset = (4096 - start % 4096) % 4096;
    if (offset + uint64_t(bytes) < sizeof(local_)) {
      work_ = reinterpret_cast<uint8_t*>(local_ + offset);
      return true;
    }
    pooled_ = nxr_serv_allocate(uint64_t(bytes), 4096);
    work_ = static_cast<uint8_t*>(pooled_);
    return pooled_ != nullptr;
  }
  uint8_t* get() const { return work_; }

 private:
  alignas(64) unsigned char local_[16384];
  void* pooled_ = nullptr;
  uint8_t* work_ = nullptr;
};

template <class Real>
struct square_2d_backend {
  using tiles = square_tiles::tile_traits<Real>;
  static constexpr int32_t precision = sizeof(Real) == 8 ? DFTI_VAL_DOUBLE : DFTI_VAL_SINGLE;
  static constexpr int64_t element = 2 * int64_t(sizeof(Real));
  static constexpr int64_t q = tiles::side;

  using row_fn = int (*)(const Real* src, Real* dst, const void* spec, uint8_t* work);
  using free_fn = int (*)(void* spec);

  struct plan_t {
    Real* data;
    row_fn row;
    free_fn free_spec;
    void* spec;
    uint64_t n;
    int64_t ld;
    uint64_t threads;
    int32_t work;
  };

  static bool power_of_two(uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

  // ---- Task --------------------------------------------------------------

  // The rows of one thread in a row pass; the first failing row's status.
  template <bool prefetch>
  static int row_pass(const plan_t& p, uint8_t* work, int ithr, int nthr) {
    const int64_t n = int64_t(p.n);
    first_status status;
    auto transform = [&](int64_t r) {
      Real* row = p.data + 2 * r * p.ld;
      if constexpr (prefetch) {
        for (int64_t line = 0; line < n * element / 64; ++line)
          square_tiles::prefetch_line(reinterpret_cast<const char*>(row) + 64 * line);
      }
      status.keep(p.row(row, row, p.spec, work));
    };
    if (!power_of_two(p.n)) {
      const range mine = chunk_of(n, ithr, nthr);
      for (int64_t r = mine.first; r < mine.end; ++r) transform(r);
      return status.value;
    }
    const int64_t strips = n / q;
    if (strips >= nthr) {
      for (int64_t b = ithr; b < strips; b += nthr)
        for (int64_t r = q * b; r < q * b + q; ++r) transform(r);
      return status.value;
    }
    // A team larger than the strips: half or quarter strips, else rows
    // dealt round.
    for (const int64_t parts : {int64_t(2), int64_t(4)}) {
      if (nthr != parts * strips) continue;
      const int64_t k = (parts * ithr) % nthr + (parts * ithr) / nthr;
      for (int64_t r = (q / parts) * k; r < (q / parts) * (k + 1); ++r) transform(r);
      return status.value;
    }
    for (int64_t r = ithr; r < n; r += nthr) transform(r);
    return status.value;
  }

  template <bool prefetch>
  static void transposition(const plan_t& p, int ithr, int nthr) {
    const int64_t strips = int64_t(p.n) / q;
    if (power_of_two(p.n))
      square_tiles::transpose_rows<Real, prefetch>(p.data, p.ld, strips, ithr, nthr);
    else
      square_tiles::transpose_triangle<Real, prefetch>(p.data, p.ld, strips, ithr, nthr);
  }

  // One thread alone: the rows of tile strip s, then at once the pairs of
  // the triangle's row s, (s, c) with (c, s) for c <= s, whose strips are
  // all done. The same row transforms and tile moves as a row pass and a
  // transposition, so the same result; the strip just transformed is
  // exchanged while it is still in the cache (about a tenth of 1000 x 1000
  // double, where the triangle split walks the matrix a second time). No
  // gain showed for powers of two, whose strides keep their passes. Out of
  // line: inlined into the task it cost the power-of-two passes 2-5 %.
  template <bool prefetch>
  [[gnu::noinline]] static int rows_then_tiles(const plan_t& p, uint8_t* work) {
    const int64_t n = int64_t(p.n), strips = n / q;
    auto tile = [&](int64_t r, int64_t c) { return p.data + 2 * q * (r * p.ld + c); };
    first_status status;
    for (int64_t s = 0; s < strips; ++s) {
      for (int64_t r = q * s; r < q * s + q; ++r) {
        Real* row = p.data + 2 * r * p.ld;
        if constexpr (prefetch) {
          for (int64_t line = 0; line < n * element / 64; ++line)
            square_tiles::prefetch_line(reinterpret_cast<const char*>(row) + 64 * line);
        }
        status.keep(p.row(row, row, p.spec, work));
      }
      square_tiles::exchange<Real, prefetch>(tile(s, 0), tile(0, s), p.ld, s + 1);
    }
    return status.value;
  }

  template <bool prefetch>
  static int task(void* sync, int ithr, int nthr, void* context, void*, void*) {
    const plan_t& p = *static_cast<const plan_t*>(context);
    row_scratch scratch;
    if (!scratch.place(p.work)) {
      if (nthr != 1)
        for (int i = 0; i < 3; ++i) team_barrier(sync, ithr, nthr);
      return 1;
    }
    first_status status;
    if (nthr == 1 && !power_of_two(p.n)) {
      for (int pass = 0; pass < 2; ++pass) status.keep(rows_then_tiles<prefetch>(p, scratch.get()));
      return status.value;
    }
    status.keep(row_pass<prefetch>(p, scratch.get(), ithr, nthr));
    team_barrier(sync, ithr, nthr);
    transposition<prefetch>(p, ithr, nthr);
    team_barrier(sync, ithr, nthr);
    status.keep(row_pass<prefetch>(p, scratch.get(), ithr, nthr));
    team_barrier(sync, ithr, nthr);
    transposition<prefetch>(p, ithr, nthr);
    return status.value;
  }

  template <bool forward>
  static int compute(dfti_descriptor* d, void* data, void*, void*, void*) {
    const auto* plan = static_cast<const plan_t*>(d->backend_block);
    if (plan == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    if (data == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    alignas(64) plan_t context = *plan;
    const bool fft = power_of_two(plan->n);
    if constexpr (sizeof(Real) == 8) {
      context.row = forward ? (fft ? NXR_DFT(kvqsFFTFwd_CToC_64fc) : NXR_DFT(kvqsDFTFwd_CToC_64fc))
                            : (fft ? NXR_DFT(kvqsFFTInv_CToC_64fc) : NXR_DFT(kvqsDFTInv_CToC_64fc));
    } else {
      context.row = forward ? (fft ? NXR_DFT(kvqsFFTFwd_CToC_32fc) : NXR_DFT(kvqsDFTFwd_CToC_32fc))
                            : (fft ? NXR_DFT(kvqsFFTInv_CToC_32fc) : NXR_DFT(kvqsDFTInv_CToC_32fc));
    }
    context.data = static_cast<Real*>(data) + 2 * d->input_offset;
    const uint64_t team_limit = uint64_t(d->thread_count < 1 ? 1 : d->thread_count);
    const uint64_t threads = plan->threads < team_limit ? plan->threads : team_limit;
    const bool aligned = reinterpret_cast<uintptr_t>(data) % 64 == 0 && (plan->ld * element) % 64 == 0;
    nxr_syncable_team_body body = task<true>;
    if (aligned && int64_t(plan->n * plan->n) * element < 524288) body = task<false>;
    return run_syncable_dynamic_team(d, int(threads), body, &context);
  }

  // ---- Commit ------------------------------------------------------------

  static bool accepts(const dfti_descriptor* d) {
    if (d->precision != precision || d->forward_domain != DFTI_VAL_COMPLEX) return false;
    if (d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX || d->placement != DFTI_VAL_INPLACE)
      return false;
    if (!single_transform(d) || !unit_scales(d)) return false;
    if (d->committed_lengths.count != 2) return false;
    const iotensor_item* items = d->committed_lengths.items;
    if (items[0].is != 1 || items[0].n != items[1].n) return false;
    return items[0].n % q == 0;
  }

  // Never more threads than tile strips; a row that would not stay in a
  // thread's share of the cache keeps the team to whole sockets' worth. At
  // least one thread.
  static uint64_t team(const dfti_descriptor* d, uint64_t n) {
    const uint64_t strips = n / q;
    const uint64_t asked = uint64_t(int64_t(d->thread_count));
    if (strips <= asked) return strips;
    const uint64_t cores = uint64_t(int64_t(cores_per_socket(d)) * int64_t(sockets(d)));
    if (cores == 0) return asked;
    const uint64_t row = power_of_two(n) ? n * element : 2 * n * element;
    uint64_t t = asked;
    if (row * (cores + asked - 1) / cores > 32768) t = asked / cores * cores;
    return t == 0 ? 1 : t;
  }

  static void release(plan_t* p) {
    if (p->spec != nullptr) p->free_spec(p->spec);
    nxr_serv_free(p);
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    auto* p = static_cast<plan_t*>(nxr_serv_malloc(sizeof(plan_t), 64));
    if (p == nullptr) return abandon(d, release, 1);
    d->backend_block = p;
    const uint64_t n = uint64_t(d->committed_lengths.items[1].n);
    *p = plan_t{};
    p->n = n;
    p->ld = d->committed_lengths.items[1].is;
    p->threads = team(d, n);
    int status;
    int32_t work = 0;
    constexpr int no_scaling = 8;
    if (power_of_two(n)) {
      const int order = __builtin_ctzll(n);
      if constexpr (sizeof(Real) == 8) {
        p->free_spec = NXR_DFT(kvqsFFTFree_C_64fc);
        status = NXR_DFT(kvqsFFTInitAlloc_C_64fc)(&p->spec, order, no_scaling, 0);
        if (status == 0) status = NXR_DFT(kvqsFFTGetBufSize_C_64fc)(p->spec, &work);
      } else {
        p->free_spec = NXR_DFT(kvqsFFTFree_C_32fc);
        status = NXR_DFT(kvqsFFTInitAlloc_C_32fc)(&p->spec, order, no_scaling, 0);
        if (status == 0) status = NXR_DFT(kvqsFFTGetBufSize_C_32fc)(p->spec, &work);
      }
    } else {
      if constexpr (sizeof(Real) == 8) {
        p->free_spec = NXR_DFT(kvqsDFTFree_C_64fc);
        status = NXR_DFT(kvqsDFTInitAlloc_C_64fc)(&p->spec, int32_t(n), no_scaling, 0);
        if (status == 0) status = NXR_DFT(kvqsDFTGetBufSize_C_64fc)(p->spec, &work);
      } else {
        p->free_spec = NXR_DFT(kvqsDFTFree_C_32fc);
        status = NXR_DFT(kvqsDFTInitAlloc_C_32fc)(&p->spec, int32_t(n), no_scaling, 0);
        if (status == 0) status = NXR_DFT(kvqsDFTGetBufSize_C_32fc)(p->spec, &work);
      }
    }
    if (status != 0) return abandon(d, release, NXR_DFT(transfer_kvq_nxr_error)(status));
    p->work = work;
    install(d, compute<true>, compute<false>);
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return NXR_BUILD_NS::backend::detach(record, d, release);
  }
};

}  // namespace NXR_BUILD_NS::backend::square_2d

#endif
