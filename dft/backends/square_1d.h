// The square one-dimensional backends of the many-core build
// (square_1d_z2z, square_1d_c2c): one in-place complex transform of
// perfect-square length n = m x m on a team of two or more threads, by the
// four-step method on the m x m matrix view: transpose, m row transforms,
// transpose, twiddles and m more row transforms, transpose.
//
// The twiddle exp(-2 pi i r k / n) of row r, element k is formed as
// c(r + k) conj(c(k - r)) from a chirp c(t) = exp(-i pi t^2 / (2n)) of
// 3m + 1 entries, one triple product per element instead of an n-entry
// table; every angle stays within [0, 2 pi].
#ifndef NXR_DFT_BACKENDS_SQUARE_1D_H
#define NXR_DFT_BACKENDS_SQUARE_1D_H

#include <cmath>
#include <cstdint>

#include "common/build_tag.h"
#include "dft/backends/backend_frame.h"
#include "dft/backends/square_tiles_wide.h"
#include "dft/backends/teams.h"
#include "dft/backends/vmul.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/primitives.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::square_1d {

template <class Real>
struct square_1d_backend {
  using tiles = square_tiles::tile_traits<Real>;
  static constexpr int32_t precision = sizeof(Real) == 8 ? DFTI_VAL_DOUBLE : DFTI_VAL_SINGLE;
  static constexpr int64_t element = 2 * int64_t(sizeof(Real));
  static constexpr int64_t q = tiles::side;
  static constexpr int64_t shortest = sizeof(Real) == 8 ? 16384 : 65536;

  using row_fn = int (*)(const Real* src, Real* dst, const void* spec, uint8_t* work);

  struct plan_t {
    uint64_t m;
    uint64_t n;
    Real* chirp;  // 3m + 1 entries; the centre c(0) at entry m
    void* spec;
    int32_t work;
  };

  struct context_t {
    const plan_t* plan;
    Real* data;
    row_fn row;
    int32_t forward;
  };

  static void vmul(Real* dst, const Real* a, const Real* b, const Real* c, int64_t count) {
    if constexpr (sizeof(Real) == 8)
      NXR_DFT(dft_vmul_z)(dst, a, b, c, count);
    else
      NXR_DFT(dft_vmul_c)(dst, a, b, c, count);
  }

  static void prefetch_row(const Real* row, int64_t m) {
    for (int64_t line = 0; line < m * element / 64; ++line)
      square_tiles::prefetch_line(reinterpret_cast<const char*>(row) + 64 * line);
  }

  static void transpose(Real* data, int64_t m, int ithr, int nthr) {
    if (reinterpret_cast<uintptr_t>(data) % 64 == 0)
      square_tiles::transpose_rows<Real, true>(data, m, m / q, ithr, nthr);
    else
      square_tiles::transpose_rows<Real, false>(data, m, m / q, ithr, nthr);
  }

  static int task(void* sync, int ithr, int nthr, void* context, void*, void*) {
    const auto* c = static_cast<const context_t*>(context);
    const plan_t& p = *c->plan;
    const int64_t m = int64_t(p.m);
    // Work up to 32 KiB on the frame, more from the thread's pool (a failed
    // pool block leaves the row transform to find its own).
    alignas(128) uint8_t local[32768];
    void* pooled = p.work > 32768 ? nxr_serv_allocate(uint64_t(p.work), 128) : nullptr;
    uint8_t* work = p.work > 32768 ? static_cast<uint8_t*>(pooled) : local;
    const int64_t per = m / nthr, extra = m % nthr;
    const int64_t first = ithr < extra ? ithr * (per + 1) : ithr * per + extra;
    const int64_t rows = ithr < extra ? per + 1 : per;
    const Real* centre = p.chirp + 2 * m;
    first_status status;

    transpose(c->data, m, ithr, nthr);
    team_barrier(sync, ithr, nthr);
    for (int64_t r = first; r < first + rows; ++r) {
      Real* row = c->data + 2 * r * m;
      prefetch_row(row, m);
      status.keep(c->row(row, row, p.spec, work));
    }
    team_barrier(sync, ithr, nthr);
    transpose(c->data, m, ithr, nthr);
    team_barrier(sync, ithr, nthr);
    for (int64_t r = first; r < first + rows; ++r) {
      Real* row = c->data + 2 * r * m;
      prefetch_row(row, m);
      if (c->forward)
        vmul(row, row, centre + 2 * r, centre - 2 * r, m);
      else
        vmul(row, row, centre - 2 * r, centre + 2 * r, m);
      status.keep(c->row(row, row, p.spec, work));
    }
    team_barrier(sync, ithr, nthr);
    transpose(c->data, m, ithr, nthr);
    if (pooled != nullptr) nxr_serv_deallocate(pooled);
    return status.value;
  }

  template <bool forward>
  static int compute(dfti_descriptor* d, void* data, void*, void*, void*) {
    const auto* p = static_cast<const plan_t*>(d->backend_block);
    if (p == nullptr) return DFTI_STATUS_INTERNAL_ERROR;
    if (data == nullptr) return DFTI_STATUS_INCONSISTENT_CONFIGURATION;
    context_t c;
    c.plan = p;
    c.data = static_cast<Real*>(data) + 2 * d->input_offset;
    c.forward = forward ? 1 : 0;
    if constexpr (sizeof(Real) == 8)
      c.row = forward ? NXR_DFT(kvqsDFTFwd_CToC_64fc) : NXR_DFT(kvqsDFTInv_CToC_64fc);
    else
      c.row = forward ? NXR_DFT(kvqsDFTFwd_CToC_32fc) : NXR_DFT(kvqsDFTInv_CToC_32fc);
    return run_syncable_dynamic_team(d, d->thread_count, task, &c);
  }

  // ---- Commit ------------------------------------------------------------

  // The side of a perfect square n, or 0.
  static int64_t side_of(int64_t n) {
    int64_t m = int64_t(std::sqrt(double(n)));
    while (m * m > n) --m;
    while ((m + 1) * (m + 1) <= n) ++m;
    return m * m == n ? m : 0;
  }

  static bool accepts(const dfti_descriptor* d) {
    if (d->precision != precision || d->forward_domain != DFTI_VAL_COMPLEX) return false;
    if (d->complex_storage != DFTI_VAL_COMPLEX_COMPLEX || d->placement != DFTI_VAL_INPLACE)
      return false;
    if (d->number_of_transforms != 1 || !unit_scales(d)) return false;
    if (d->committed_lengths.count != 1) return false;
    const iotensor_item& dimension = d->committed_lengths.items[0];
    if (dimension.is != 1 || dimension.os != 1) return false;
    if (inner_of_four_step(d) || d->thread_count < 2) return false;
    if (dimension.n < shortest) return false;
    const int64_t m = side_of(dimension.n);
    return m != 0 && m % q == 0;
  }

  // c(t) = exp(-i pi t^2 / (2n)), t^2 in integers.
  static void chirp_entry(Real* entry, uint64_t t, uint64_t n) {
    const double angle = ((6.283185307179586 * double(t * t)) / double(n)) * 0.25;
    if constexpr (sizeof(Real) == 8) {
      entry[0] = std::cos(angle);
      entry[1] = -std::sin(angle);
    } else {
      const float a = float(angle);
      entry[0] = std::cos(a);
      entry[1] = -std::sin(a);
    }
  }

  // The team: at most one thread per tile row; a row that would not stay
  // in a thread's share of the cache keeps it to whole groups of four
  // cores.
  static int32_t team(const dfti_descriptor* d, int64_t m) {
    int64_t t = d->thread_count;
    const int32_t groups = int32_t(cores_per_socket(d) * sockets(d)) / 4;
    if (m / q <= t) return int32_t(m / q);
    const bool power = (m & (m - 1)) == 0;
    const int64_t row = power ? m * element : 2 * m * element;
    if (groups >= 2 && t >= groups && row * ((t + groups - 1) / groups) > 32768)
      t = t / groups * groups;
    return int32_t(t);
  }

  static void release(plan_t* p) {
    if (p->chirp != nullptr) nxr_serv_free(p->chirp);
    if (p->spec != nullptr) {
      if constexpr (sizeof(Real) == 8)
        NXR_DFT(kvqsDFTFree_C_64fc)(p->spec);
      else
        NXR_DFT(kvqsDFTFree_C_32fc)(p->spec);
    }
    nxr_serv_free(p);
  }

  static int init(dfti_descriptor* d) {
    const uint64_t n = uint64_t(d->committed_lengths.items[0].n);
    const uint64_t m = uint64_t(side_of(int64_t(n)));
    auto* p = static_cast<plan_t*>(nxr_serv_malloc(sizeof(plan_t), 128));
    if (p == nullptr) return 1;
    *p = plan_t{};
    d->backend_block = p;
    p->m = m;
    p->n = n;
    p->chirp = static_cast<Real*>(nxr_serv_malloc((3 * m + 1) * element, 128));
    if (p->chirp == nullptr) return 1;
    Real* centre = p->chirp + 2 * m;
    centre[0] = 1;
    centre[1] = 0;
    for (uint64_t t = 1; t < m; ++t) {
      chirp_entry(centre + 2 * t, t, n);
      centre[-2 * int64_t(t)] = centre[2 * t];
      centre[-2 * int64_t(t) + 1] = centre[2 * t + 1];
    }
    for (uint64_t t = m; t < 2 * m; ++t) chirp_entry(centre + 2 * t, t, n);
    constexpr int no_scaling = 8;
    int32_t work = 0;
    int status;
    if constexpr (sizeof(Real) == 8) {
      status = NXR_DFT(kvqsDFTInitAlloc_C_64fc)(&p->spec, int32_t(m), no_scaling, 0);
      if (status == 0) status = NXR_DFT(kvqsDFTGetBufSize_C_64fc)(p->spec, &work);
    } else {
      status = NXR_DFT(kvqsDFTInitAlloc_C_32fc)(&p->spec, int32_t(m), no_scaling, 0);
      if (status == 0) status = NXR_DFT(kvqsDFTGetBufSize_C_32fc)(p->spec, &work);
    }
    if (status != 0) return NXR_DFT(transfer_kvq_nxr_error)(status);
    p->work = work;
    d->thread_count = team(d, int64_t(m));
    return 0;
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    d->backend_block = nullptr;
    const int status = init(d);
    if (status != 0) return abandon(d, release, status);
    install(d, compute<true>, compute<false>);
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return NXR_BUILD_NS::backend::detach(record, d, release);
  }
};

}  // namespace NXR_BUILD_NS::backend::square_1d

#endif
