// The tiny backends (tiny_2d_*, tiny_3d_*): batches of n x n and n x n x n
// transforms, n up to 16 or 32, complex or real with the conjugate-even half
// in complex values. No sub-descriptors, specs or tables are built: rows go
// through the primitive layer's one-vector kernels of n points, the other
// dimensions through the small-size batch codelets, a whole vector of
// adjacent columns per call. The plan is a handful of integers; threads
// share out whole transforms.
//
// Real rows: the one-vector real kernels write their Perm order, which is
// moved in place into a conjugate-even row of n/2 + 1 complex values (odd
// n: written one real further on, so that the first value slides back).
#ifndef NXR_DFT_BACKENDS_TINY_H
#define NXR_DFT_BACKENDS_TINY_H

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/build_tag.h"
#include "common/build_traits.h"
#include "common/simd.h"
#include "dft/backends/backend_frame.h"
#include "dft/codelets/batch.h"
#include "dft/primitives/element_access.h"
#include "dft/primitives/small_fft.h"
#include "primitives/small_dft_32f.h"
#include "primitives/small_dft_64f.h"
#include "primitives/small_real_dft_32f.h"
#include "primitives/small_real_dft_64f.h"
#include "service/memory.h"

namespace NXR_BUILD_NS::backend::tiny {

// Slot of length n in a [direction][32] codelet table.
inline int slot(int64_t n, bool forward) { return (forward ? 0 : 32) + (n == 32 ? 31 : int(n - 1)); }

// The kernels of one precision: one-vector rows and batch columns.
template <class Real>
struct kernels;

template <>
struct kernels<double> {
  using row = void (*)(const double*, double*);
  using columns = batch_cdft_codelet_64f;
  using vector_columns = batch_cdft_vl_codelet_64f;
  static constexpr int32_t precision = DFTI_VAL_DOUBLE;
  static row complex_row(int64_t n, bool forward) {
    if (n == 32) return (forward ? small_fft_64f::tbl_cFFTfwd_small : small_fft_64f::tbl_cFFTinv_small)[5];
    return (forward ? small_dft_64f::tbl_cDFTfwd_small : small_dft_64f::tbl_cDFTinv_small)[n - 1];
  }
  static row real_row(int64_t n, bool forward) {
    if (n == 32) return (forward ? small_fft_64f::tbl_rFFTfwd_small : small_fft_64f::tbl_rFFTinv_small)[5];
    return (forward ? small_real_dft_64f::tbl_rDFTfwd_small
                    : small_real_dft_64f::tbl_rDFTinv_small)[n - 1];
  }
  static row real_rows(int64_t n, bool forward) {
#if NXR_BUILD_VECTOR_BITS <= 256
    if (n == 32)
      return forward ? NXR_DFT(kvqs_rFFTfwd_32_rows_64f) : NXR_DFT(kvqs_rFFTinv_32_rows_64f);
#endif
    return nullptr;
  }
  static columns batch(int64_t n, bool forward) { return NXR_DFT(batch_cdft_64f)[slot(n, forward)]; }
  static vector_columns batch_vl(int64_t n, bool forward) {
    return NXR_DFT(batch_cdft_vl_64f)[slot(n, forward)];
  }
};

template <>
struct kernels<float> {
  using row = void (*)(const float*, float*);
  using columns = batch_cdft_codelet_32f;
  using vector_columns = batch_cdft_vl_codelet_32f;
  static constexpr int32_t precision = DFTI_VAL_SINGLE;
  static row complex_row(int64_t n, bool forward) {
    if (n == 32) return (forward ? small_fft_32f::tbl_cFFTfwd_small : small_fft_32f::tbl_cFFTinv_small)[5];
    return (forward ? small_dft_32f::tbl_cDFTfwd_small : small_dft_32f::tbl_cDFTinv_small)[n - 1];
  }
  static row real_row(int64_t n, bool forward) {
    if (n == 32) return (forward ? small_fft_32f::tbl_rFFTfwd_small : small_fft_32f::tbl_rFFTinv_small)[5];
    return (forward ? small_real_dft_32f::tbl_rDFTfwd_small
                    : small_real_dft_32f::tbl_rDFTinv_small)[n - 1];
  }
  static row real_rows(int64_t n, bool forward) {
#if NXR_BUILD_VECTOR_BITS <= 256
    if (n == 32)
      return forward ? NXR_DFT(kvqs_rFFTfwd_32_rows_32f) : NXR_DFT(kvqs_rFFTinv_32_rows_32f);
#endif
    return nullptr;
  }
  static columns batch(int64_t n, bool forward) { return NXR_DFT(batch_cdft_32f)[slot(n, forward)]; }
  static vector_columns batch_vl(int64_t n, bool forward) {
    return NXR_DFT(batch_cdft_vl_32f)[slot(n, forward)];
  }
};

// Complex values per vector register of the build.
template <class Real>
inline constexpr int64_t lanes = build::vector_bits / (16 * int64_t(sizeof(Real)));

struct plan_2d {
  int64_t howmany, idist, odist, n, is1, os1;
};
struct plan_3d {
  int64_t howmany, idist, odist, n, is1, is2, os1, os2, threads;
};
struct task_context {
  dfti_descriptor* descriptor;
  void* input;
  void* output;
};

// The balanced split: the first r tasks take q transforms, the others
// q - 1.
inline range balanced(int64_t howmany, int ithr, int nthr) {
  if (nthr <= 1 || howmany == 0) return {0, howmany};
  const int64_t q = (nthr + howmany - 1) / nthr;
  const int64_t r = howmany - nthr * (q - 1);
  if (ithr < r) return {ithr * q, ithr * q + q};
  const int64_t first = r * q + (ithr - r) * (q - 1);
  return {first, first + q - 1};
}

// Lengths admitted at all: 1 to 16 and 32.
inline bool admitted_length(uint64_t n) { return (n >= 1 && n <= 16) || n == 32; }

// Where the one transform of a task step reads and writes, and the work
// area of the real cube; everything counted in reals.
template <class Real>
struct cube_work {
  // The local area serves cubes up to 16 KiB; larger ones come from the
  // thread's pool, taken once per task.
  alignas(64) unsigned char local[16384];
  Real* pooled = nullptr;
  Real* get(int64_t reals) {
    const uint64_t bytes = uint64_t(reals) * sizeof(Real);
    if (bytes <= sizeof(local)) return reinterpret_cast<Real*>(local);
    if (pooled == nullptr) pooled = static_cast<Real*>(nxr_serv_allocate(bytes, 64));
    return pooled;
  }
  ~cube_work() {
    if (pooled != nullptr) nxr_serv_deallocate(pooled);
  }
};

template <class Real, bool real_data, int rank>
struct records {
  using K = kernels<Real>;
  using plan_t = std::conditional_t<rank == 2, plan_2d, plan_3d>;
  static constexpr int64_t L = lanes<Real>;

  static void release(plan_t* plan) { nxr_serv_free(plan); }

  static bool accepts(const dfti_descriptor* d) {
    if (d->forward_domain != (real_data ? DFTI_VAL_REAL : DFTI_VAL_COMPLEX)) return false;
    if (d->precision != K::precision) return false;
    const int32_t storage = real_data ? d->conjugate_even_storage : d->complex_storage;
    if (storage != DFTI_VAL_COMPLEX_COMPLEX) return false;
    // Written as equalities so that a NaN scale fails them.
    if (!(d->forward_scale == 1.0) || !(d->backward_scale == 1.0)) return false;
    if (d->committed_lengths.count != rank) return false;
    const iotensor_item* items = d->committed_lengths.items;
    if (items[0].is != 1 || items[0].os != 1) return false;
    const uint64_t n = uint64_t(items[0].n);
    for (int i = 1; i < rank; ++i)
      if (uint64_t(items[i].n) != n) return false;
    if (!admitted_length(n)) return false;
    // One transform on several threads: the larger sizes go where the
    // threads can share a single transform.
    const bool one_shared = d->thread_count >= 2 && d->number_of_transforms == 1;
    if constexpr (rank == 2) {
      if (n >= 9 && one_shared) return false;
    } else {
      if (n == 16 && d->thread_count >= 4 && d->number_of_transforms == 1) return false;
      if (n == 32 && one_shared) return false;
    }
    return true;
  }

  static int commit(const bkd_record* record, dfti_descriptor* d) {
    if (!accepts(d)) return dfti_backend_declines;
    take_over(d, record, earlier_plan::release);
    auto* p = static_cast<plan_t*>(nxr_serv_malloc(sizeof(plan_t), 64));
    if (p == nullptr) return abandon(d, release, DFTI_STATUS_OUT_OF_MEMORY);
    d->backend_block = p;
    const iotensor_item* items = d->committed_lengths.items;
    p->howmany = d->number_of_transforms;
    p->idist = d->input_distance;
    p->odist = d->output_distance;
    p->n = items[0].n;
    if constexpr (rank == 2) {
      p->is1 = items[1].is;
      p->os1 = items[1].os;
    } else {
      p->is1 = items[1].is;
      p->is2 = items[2].is;
      p->os1 = items[1].os;
      p->os2 = items[2].os;
      const int64_t threads = int64_t(d->thread_count);
      p->threads = threads < p->howmany ? threads : p->howmany;
    }
    install(d, compute<true>, compute<false>);
    return 0;
  }

  static int detach(const bkd_record* record, dfti_descriptor* d) {
    return NXR_BUILD_NS::backend::detach(record, d, release);
  }

  // ---- Passes --------------------------------------------------------------

  // The 3-D grouping: whole vectors of L columns, then one call with the
  // remaining count. Complex pointers as reals, strides in complex values.
  static void grouped(int64_t n, bool forward, int64_t columns, const Real* src, int64_t src_stride,
                      Real* dst, int64_t dst_stride) {
    const auto whole = K::batch_vl(n, forward);
    int64_t c = 0;
    for (; c + L <= columns; c += L) whole(src + 2 * c, src_stride, dst + 2 * c, dst_stride);
    if (c < columns) K::batch(n, forward)(src + 2 * c, src_stride, dst + 2 * c, dst_stride, columns - c);
  }

  // The 2-D real grouping: count L, then one call with the rest.
  static void grouped_2d(int64_t n, bool forward, int64_t columns, const Real* src, int64_t src_stride,
                         Real* dst, int64_t dst_stride) {
    const auto batch = K::batch(n, forward);
    int64_t c = 0;
    for (; c + L <= columns; c += L) batch(src + 2 * c, src_stride, dst + 2 * c, dst_stride, L);
    if (c < columns) batch(src + 2 * c, src_stride, dst + 2 * c, dst_stride, columns - c);
  }

  // Real columns in whole vectors (256-bit builds). The h + 1 columns of a
  // half spectrum are odd in number at every even n, and a codelet call with
  // a count below L runs masked loads and stores, which cost these
  // processors several times the whole vector's plain ones (the masked call
  // took two fifths of a batched 8^3 real cube). A pass from one array into
  // another ends with a whole vector moved back to the last column (the
  // columns it covers twice get the same values twice); a pass in place, in
  // the backend's own work area only, runs over rows padded to whole
  // vectors, whose padding columns start zero and so stay zero.
  static constexpr bool whole_real_columns = build::vector_bits == 256;

  // Complex values per work-area row of `columns` columns.
  static int64_t work_row(int64_t columns) {
    if constexpr (whole_real_columns) return (columns + L - 1) / L * L;
    else return columns;
  }

  // Complex values from one work-area plane of the out-of-place real cube
  // to the next. The depth pass runs down n rows a plane apart; at 4 KiB
  // and more (double and single 32^3: 9 and 5 KiB) whole planes put those
  // rows into four L1 sets, eight rows each, so the other side's lines
  // evicted them before the next call used the rest of each line (double
  // 32^3 backward about 74 to 69 us, single 57 to 53). One line of padding
  // per plane spreads them over the sets. The other builds keep whole
  // planes, written out at the callers.
  static int64_t work_plane(int64_t n, int64_t w1) {
    if constexpr (whole_real_columns)
      if (n * w1 * 2 * int64_t(sizeof(Real)) >= 4096) return n * w1 + 64 / (2 * int64_t(sizeof(Real)));
    return n * w1;
  }

  // From src into a different array dst; needs columns >= L.
  static void whole_apart(int64_t n, bool forward, int64_t columns, const Real* src, int64_t src_stride,
                          Real* dst, int64_t dst_stride) {
    const auto whole = K::batch_vl(n, forward);
    int64_t c = 0;
    for (; c + L <= columns; c += L) whole(src + 2 * c, src_stride, dst + 2 * c, dst_stride);
    if (c < columns) whole(src + 2 * (columns - L), src_stride, dst + 2 * (columns - L), dst_stride);
  }

  // In place over rows padded to whole vectors.
  static void whole_in_place(int64_t n, bool forward, int64_t padded_columns, Real* data, int64_t stride) {
    const auto whole = K::batch_vl(n, forward);
    for (int64_t c = 0; c < padded_columns; c += L) whole(data + 2 * c, stride, data + 2 * c, stride);
  }

  // Moves `rows` rows of `columns` complex values between strides, value by
  // value (a few per row: a library call per row would cost more). With n
  // fixed (columns is then h + 1), a row is one move of a size the compiler
  // knows.
  template <int64_t fixed = 0>
  static void copy_rows(int64_t rows, int64_t columns, const Real* src, int64_t src_stride, Real* dst,
                        int64_t dst_stride) {
    if constexpr (fixed != 0) {
      for (int64_t r = 0; r < rows; ++r)
        std::memcpy(dst + 2 * r * dst_stride, src + 2 * r * src_stride, 2 * (fixed / 2 + 1) * sizeof(Real));
      return;
    }
    for (int64_t r = 0; r < rows; ++r)
      for (int64_t c = 0; c < columns; ++c)
        std::memcpy(dst + 2 * (r * dst_stride + c), src + 2 * (r * src_stride + c), 2 * sizeof(Real));
  }

  // The real rows of one plane and their moves between the kernels' Perm
  // order and the half-row order. The 256-bit builds run every row's kernel
  // and then every move (forward), or every move and then the kernels
  // (backward): a move straight after its kernel waited on the row's stores
  // (a quarter of a 4 x 4 real transform), and a kernel straight after its
  // move read a row whose store had not left. Rows do not overlap, so the
  // order changes no value.
  static constexpr bool moves_apart = build::vector_bits == 256;
  using row_kernel = typename K::row;

  // Rows of 32 reals with a lane form of their kernel (K::real_rows) run a
  // vector of rows per call: the rows are transposed into one sample per
  // lane, transformed, and transposed back. The scalar 32-point kernel was
  // more than half of a real 32^3 cube's instructions (avx2 double: 402 a
  // row of 720; the lane form with its transposes about 140).
  using lane_vector = typename batch::native<Real>::type;
  static constexpr int64_t row_lanes = simd::lanes_of<lane_vector>;
  static constexpr bool lane_rows = build::vector_bits <= 256;

  // Between `row_lanes` rows of 32 reals `stride` apart and sample k of row
  // r at lanes[k * row_lanes + r]; the transpose is its own inverse.
  // Unrolled whole, so that the vectors stay in registers.
  static void rows_to_lanes(const Real* rows, int64_t stride, Real* lanes) {
#pragma GCC unroll 16
    for (int64_t k = 0; k < 32; k += row_lanes) {
      lane_vector v[row_lanes];
#pragma GCC unroll 16
      for (int64_t r = 0; r < row_lanes; ++r) v[r] = simd::load<lane_vector>(rows + r * stride + k);
      simd::transpose(v);
#pragma GCC unroll 16
      for (int64_t c = 0; c < row_lanes; ++c)
        simd::store_aligned(lanes + (k + c) * row_lanes, v[c]);
    }
  }
  static void lanes_to_rows(const Real* lanes, Real* rows, int64_t stride) {
#pragma GCC unroll 16
    for (int64_t k = 0; k < 32; k += row_lanes) {
      lane_vector v[row_lanes];
#pragma GCC unroll 16
      for (int64_t c = 0; c < row_lanes; ++c)
        v[c] = simd::load_aligned<lane_vector>(lanes + (k + c) * row_lanes);
      simd::transpose(v);
#pragma GCC unroll 16
      for (int64_t r = 0; r < row_lanes; ++r) simd::store(rows + r * stride + k, v[r]);
    }
  }

  static void forward_rows(int64_t n, row_kernel row, const Real* src, int64_t src_stride, Real* work,
                           int64_t w) {
    if constexpr (lane_rows) {
      if (const row_kernel lanes = K::real_rows(n, true)) {
        // Every row of a group is read before any is written: in place, a
        // row's input and output share its place and rows do not overlap.
        alignas(64) Real in[32 * row_lanes], out[32 * row_lanes];
        for (int64_t j = 0; j < 32; j += row_lanes) {
          rows_to_lanes(src + j * src_stride, src_stride, in);
          lanes(in, out);
          lanes_to_rows(out, work + 2 * j * w, 2 * w);
        }
        for (int64_t j = 0; j < 32; ++j) perm_to_half(32, work + 2 * j * w);
        return;
      }
    }
    for (int64_t j = 0; j < n; ++j) {
      row(src + j * src_stride, work + 2 * j * w + n % 2);
      if constexpr (!moves_apart) perm_to_half(n, work + 2 * j * w);
    }
    if constexpr (moves_apart)
      for (int64_t j = 0; j < n; ++j) perm_to_half(n, work + 2 * j * w);
  }

  static void backward_rows(int64_t n, row_kernel row, Real* work, int64_t w, Real* dst, int64_t dst_stride) {
    if constexpr (lane_rows) {
      if (const row_kernel lanes = K::real_rows(n, false)) {
        for (int64_t j = 0; j < 32; ++j) half_to_perm(32, work + 2 * j * w);
        alignas(64) Real in[32 * row_lanes], out[32 * row_lanes];
        for (int64_t j = 0; j < 32; j += row_lanes) {
          rows_to_lanes(work + 2 * j * w, 2 * w, in);
          lanes(in, out);
          lanes_to_rows(out, dst + j * dst_stride, dst_stride);
        }
        return;
      }
    }
    if constexpr (moves_apart)
      for (int64_t j = 0; j < n; ++j) half_to_perm(n, work + 2 * j * w);
    for (int64_t j = 0; j < n; ++j) {
      if constexpr (!moves_apart) half_to_perm(n, work + 2 * j * w);
      row(work + 2 * j * w + n % 2, dst + j * dst_stride);
    }
  }

  // Zeroes the padding columns of `rows` work rows of w complex values.
  // The 256-bit builds store one vector of zeros over the last L values
  // of each row: the area holds nothing yet, and a row's padding is less
  // than a vector (a scalar loop was a tenth of a single 8^3 real cube).
  static void zero_padding(int64_t rows, int64_t columns, int64_t w, Real* work) {
    if constexpr (whole_real_columns) {
      using V = typename batch::native<Real>::type;
      if (columns == w) return;
      const V zero = simd::splat<V>(Real(0));
      for (int64_t r = 0; r < rows; ++r) simd::store(work + 2 * (r * w + w - L), zero);
      return;
    }
    for (int64_t r = 0; r < rows; ++r)
      for (int64_t c = 2 * columns; c < 2 * w; ++c) work[2 * r * w + c] = Real(0);
  }

  // The 4 x 4 plane of the 256-bit builds runs its columns first, from the
  // input, and then its rows in place: the scalar 4-point row kernel stores
  // one real at a time, and every whole-vector load of the column codelet
  // after it waited for four of those stores to leave (about a tenth of a
  // batch of 4 x 4). Larger n keep rows first, where the order made no
  // difference or cost (12 x 12). The same sums in the other order: the
  // result rounds differently, within the same bound.
  template <int64_t fixed>
  static constexpr bool columns_first = build::vector_bits == 256 && fixed == 4;

  template <int64_t fixed = 0>
  static void complex_2d(const plan_2d& p, bool forward, const Real* src, Real* dst) {
    const int64_t n = fixed != 0 ? fixed : p.n;
    const auto row = K::complex_row(n, forward);
    if constexpr (columns_first<fixed>) {
      const auto batch = K::batch(n, forward);
      int64_t c = 0;
      for (; c + L <= n; c += L) batch(src + 2 * c, p.is1, dst + 2 * c, p.os1, L);
      for (; c < n; ++c) batch(src + 2 * c, p.is1, dst + 2 * c, p.os1, 1);
      for (int64_t j = 0; j < n; ++j) row(dst + 2 * j * p.os1, dst + 2 * j * p.os1);
      return;
    }
    for (int64_t j = 0; j < n; ++j) row(src + 2 * j * p.is1, dst + 2 * j * p.os1);
    const auto batch = K::batch(n, forward);
    int64_t c = 0;
    for (; c + L <= n; c += L) batch(dst + 2 * c, p.os1, dst + 2 * c, p.os1, L);
    for (; c < n; ++c) batch(dst + 2 * c, p.os1, dst + 2 * c, p.os1, 1);
  }

  template <int64_t fixed = 0>
  static void complex_3d(const plan_3d& p, bool forward, const Real* src, Real* dst) {
    const int64_t n = fixed != 0 ? fixed : p.n;
    const auto row = K::complex_row(n, forward);
    for (int64_t k = 0; k < n; ++k)
      for (int64_t j = 0; j < n; ++j)
        row(src + 2 * (j * p.is1 + k * p.is2), dst + 2 * (j * p.os1 + k * p.os2));
    for (int64_t k = 0; k < n; ++k) {
      Real* b = dst + 2 * k * p.os2;
      grouped(n, forward, n, b, p.os1, b, p.os1);
    }
    if constexpr (depth_through_slab) {
      if (p.os2 * 2 * int64_t(sizeof(Real)) >= 4096) {
        if (n == 16) return depth_by_slabs<16>(forward, dst, p.os1, p.os2);
        if (n == 32) return depth_by_slabs<32>(forward, dst, p.os1, p.os2);
      }
    }
    for (int64_t j = 0; j < n; ++j) {
      Real* b = dst + 2 * j * p.os1;
      grouped(n, forward, n, b, p.os2, b, p.os2);
    }
  }

  // The third dimension of a 16- or 32-point cube runs down columns a plane
  // apart; from 4 KiB on (double 16 and 32, single 32 when dense) the n rows
  // one codelet call reads share one or two L1 sets, the cube no longer fits
  // the L1, and a call covers half a line of each row, so the next call
  // fetches every line again. The 256-bit builds move one slab (the n x n
  // values of one j) at a time into a contiguous area, whole lines per row,
  // transform its columns there and move it back (double 16^3 about 22 to
  // 16 us, single 32^3 x 100 17 to 9 ms; the single 16^3 cube, 32 KiB at a
  // 2 KiB plane, runs twice as fast in place). The 512-bit builds keep the
  // in-place pass: their call covers a whole line.
  static constexpr bool depth_through_slab = build::vector_bits == 256;

  // One slab row of n complex values in whole vectors. The empty statement
  // hides each value's origin from the compiler, which would otherwise make
  // the loop a block copy of 16-byte pieces through the stack.
  template <int64_t n>
  static void move_row(const Real* from, Real* to) {
    using V = typename batch::native<Real>::type;
    constexpr int64_t width = build::vector_bits / (8 * int64_t(sizeof(Real)));
    for (int64_t i = 0; i < 2 * n; i += width) {
      V v = simd::load<V>(from + i);
      asm("" : "+x"(v));
      simd::store(to + i, v);
    }
  }

  template <int64_t n>
  static void depth_by_slabs(bool forward, Real* dst, int64_t os1, int64_t os2) {
    alignas(64) Real slab[2 * n * n];
    for (int64_t j = 0; j < n; ++j) {
      Real* b = dst + 2 * j * os1;
      for (int64_t k = 0; k < n; ++k) move_row<n>(b + 2 * k * os2, slab + 2 * k * n);
      grouped(n, forward, n, slab, n, slab, n);
      for (int64_t k = 0; k < n; ++k) move_row<n>(slab + 2 * k * n, b + 2 * k * os2);
    }
  }

  // A real row of n reals at `row` (reals) after the forward kernel wrote
  // its Perm order there (odd n: one real further on), made into h + 1
  // complex values.
  static void perm_to_half(int64_t n, Real* row) {
    const int64_t at = n % 2 == 0 ? n : 0;
    write_element(row + at, read_element(row + 1));
    write_element(row + at + 1, Real(0));
    write_element(row + 1, Real(0));
  }
  // The reverse: the Perm order of the row starts (n mod 2) reals in.
  static void half_to_perm(int64_t n, Real* row) { write_element(row + 1, read_element(row + (n % 2 == 0 ? n : 0))); }

  // A plane of a fixed n whose h + 1 columns are fewer than a vector (single
  // 4 x 4) runs its columns in whole vectors over rows padded to one vector
  // in the work area, then moves the h + 1 columns: the masked accesses of a
  // counted call cost these processors more than the moves, once the loops
  // are unrolled.
  template <int64_t fixed>
  static constexpr bool narrow_fixed = whole_real_columns && fixed != 0 && fixed / 2 + 1 < L;

  // Hides that the work pointer is a local array: the row kernels write it
  // through pointers the compiler cannot follow, and it would warn that the
  // codelets read it uninitialised.
  static void launder(Real*& work) { asm("" : "+r"(work)); }

  // Real forward, one 2-D transform: src reals, dst complex values.
  template <int64_t fixed = 0>
  static void real_2d_forward(const plan_2d& p, const Real* src, Real* dst) {
    const int64_t n = fixed != 0 ? fixed : p.n, h = n / 2;
    alignas(64) Real stack[2 * 32 * 17];
    const bool same = static_cast<const void*>(src) == static_cast<const void*>(dst);
    Real* work = same ? dst : stack;
    if constexpr (narrow_fixed<fixed>) {
      if (!same) {
        launder(work);
        zero_padding(n, h + 1, L, work);
        forward_rows(n, K::real_row(n, true), src, p.is1, work, L);
        whole_in_place(n, true, L, work, L);
        return copy_rows<fixed>(n, h + 1, work, L, dst, p.os1);
      }
    }
    const int64_t w = same ? p.os1 : h + 1;
    forward_rows(n, K::real_row(n, true), src, p.is1, work, w);
    // Fewer columns than a vector (single n <= 5) keep the counted call: a
    // padded copy of so small a plane cost more than the masked accesses.
    if (whole_real_columns && !same && h + 1 >= L) return whole_apart(n, true, h + 1, work, w, dst, p.os1);
    grouped_2d(n, true, h + 1, work, w, dst, p.os1);
  }

  // Real backward, one 2-D transform: src complex values, dst reals.
  template <int64_t fixed = 0>
  static void real_2d_backward(const plan_2d& p, const Real* src, Real* dst) {
    const int64_t n = fixed != 0 ? fixed : p.n, h = n / 2;
    alignas(64) Real stack[2 * 32 * 17];
    const bool same = static_cast<const void*>(src) == static_cast<const void*>(dst);
    Real* work = same ? dst : stack;
    if constexpr (narrow_fixed<fixed>) {
      if (!same) {
        launder(work);
        zero_padding(n, h + 1, L, work);
        copy_rows<fixed>(n, h + 1, src, p.is1, work, L);
        whole_in_place(n, false, L, work, L);
        return backward_rows(n, K::real_row(n, false), work, L, dst, p.os1);
      }
    }
    const int64_t w = same ? p.os1 / 2 : h + 1;
    if (whole_real_columns && !same && h + 1 >= L) whole_apart(n, false, h + 1, src, p.is1, work, w);
    else grouped_2d(n, false, h + 1, src, p.is1, work, w);
    backward_rows(n, K::real_row(n, false), work, w, dst, p.os1);
  }

  // The forward 4^3 cube of the 256-bit builds runs the rows of every
  // plane before the first plane's columns: a plane's column codelet
  // straight after its rows waited on the rows' single-real stores under
  // its whole-vector loads (about a fifth of a double 4^3 cube). Planes do
  // not overlap, so the order changes no value. The 8^3 cube (double ran
  // a tenth slower) and the backward cubes (no clear gain) keep the
  // plane-by-plane order.
  template <int64_t fixed>
  static constexpr bool all_rows_first = whole_real_columns && fixed == 4;

  // The real cube drivers. `cube` is the work area of an out-of-place
  // transform (n x n rows of work_row(h + 1) complex values).
  template <int64_t fixed = 0>
  static void r2c(const plan_3d& p, const Real* src, Real* dst, Real* cube) {
    const int64_t n = fixed != 0 ? fixed : p.n, h = n / 2;
    const bool same = static_cast<const void*>(src) == static_cast<const void*>(dst);
    Real* work = same ? dst : cube;
    const bool whole = whole_real_columns && !same;
    const int64_t w1 = same ? p.os1 : work_row(h + 1);
    const int64_t w2 = same ? p.os2 : whole_real_columns ? work_plane(n, w1) : n * w1;
    const auto row = K::real_row(n, true);
    if constexpr (all_rows_first<fixed>) {
      if (whole) {
        for (int64_t k = 0; k < n; ++k) forward_rows(n, row, src + k * p.is2, p.is1, work + 2 * k * w2, w1);
        for (int64_t k = 0; k < n; ++k) whole_in_place(n, true, w1, work + 2 * k * w2, w1);
      } else {
        for (int64_t k = 0; k < n; ++k) {
          Real* plane = work + 2 * k * w2;
          forward_rows(n, row, src + k * p.is2, p.is1, plane, w1);
          grouped(n, true, h + 1, plane, w1, plane, w1);
        }
      }
    } else {
      for (int64_t k = 0; k < n; ++k) {
        Real* plane = work + 2 * k * w2;
        forward_rows(n, row, src + k * p.is2, p.is1, plane, w1);
        if (whole) whole_in_place(n, true, w1, plane, w1);
        else grouped(n, true, h + 1, plane, w1, plane, w1);
      }
    }
    if (whole && h + 1 < L) {
      // Fewer columns than a vector: the last pass in place too, then out.
      for (int64_t j = 0; j < n; ++j) whole_in_place(n, true, w1, work + 2 * j * w1, w2);
      for (int64_t k = 0; k < n; ++k) copy_rows<fixed>(n, h + 1, work + 2 * k * w2, w1, dst + 2 * k * p.os2, p.os1);
      return;
    }
    for (int64_t j = 0; j < n; ++j) {
      if (whole) whole_apart(n, true, h + 1, work + 2 * j * w1, w2, dst + 2 * j * p.os1, p.os2);
      else grouped(n, true, h + 1, work + 2 * j * w1, w2, dst + 2 * j * p.os1, p.os2);
    }
  }

  template <int64_t fixed = 0>
  static void c2r(const plan_3d& p, const Real* src, Real* dst, Real* cube) {
    const int64_t n = fixed != 0 ? fixed : p.n, h = n / 2;
    const bool same = static_cast<const void*>(src) == static_cast<const void*>(dst);
    Real* work = same ? dst : cube;
    const bool whole = whole_real_columns && !same;
    const int64_t w1 = same ? p.os1 / 2 : work_row(h + 1);
    const int64_t w2 = same ? p.os2 / 2 : whole_real_columns ? work_plane(n, w1) : n * w1;
    if (whole && h + 1 < L) {
      for (int64_t k = 0; k < n; ++k) copy_rows<fixed>(n, h + 1, src + 2 * k * p.is2, p.is1, work + 2 * k * w2, w1);
      for (int64_t j = 0; j < n; ++j) whole_in_place(n, false, w1, work + 2 * j * w1, w2);
    } else {
      for (int64_t j = 0; j < n; ++j) {
        if (whole) whole_apart(n, false, h + 1, src + 2 * j * p.is1, p.is2, work + 2 * j * w1, w2);
        else grouped(n, false, h + 1, src + 2 * j * p.is1, p.is2, work + 2 * j * w1, w2);
      }
    }
    const auto row = K::real_row(n, false);
    for (int64_t k = 0; k < n; ++k) {
      Real* plane = work + 2 * k * w2;
      if (whole) whole_in_place(n, false, w1, plane, w1);
      else grouped(n, false, h + 1, plane, w1, plane, w1);
      backward_rows(n, row, plane, w1, dst + k * p.os2, p.os1);
    }
  }

  // ---- Tasks and compute -----------------------------------------------------

  // The 256-bit builds run the 4 x 4 and complex 8 x 8 planes, the 4^3
  // cubes and the 8^3 real cubes with n known to the compiler: so small a
  // transform spent as many instructions in the drivers' loops, lookups and
  // moves as in its kernels.
  static constexpr bool fixed_lengths = build::vector_bits == 256;

  // run(std::integral_constant<int64_t, N>) for n among the Fixed lengths
  // in those builds, else run(std::integral_constant<int64_t, 0>), n then
  // read from the plan.
  template <int64_t... Fixed, class Run>
  [[gnu::always_inline]] static void with_length(int64_t n, Run&& run) {
    if constexpr (fixed_lengths)
      if (((n == Fixed && (run(std::integral_constant<int64_t, Fixed>{}), true)) || ...)) return;
    run(std::integral_constant<int64_t, 0>{});
  }

  template <bool forward>
  static int task(int ithr, int nthr, void* context, void*, void*, void*) {
    const auto& ctx = *static_cast<const task_context*>(context);
    const dfti_descriptor* d = ctx.descriptor;
    const auto& p = *static_cast<const plan_t*>(d->backend_block);
    const bool in_place = d->placement == DFTI_VAL_INPLACE;
    // Offsets, distances: reals on a real side, complex values otherwise.
    const int64_t in_unit = real_data && forward ? 1 : 2;
    const int64_t out_unit = real_data && !forward ? 1 : 2;
    Real* in0 = static_cast<Real*>(ctx.input) + in_unit * d->input_offset;
    Real* out0 = in_place ? in0 : static_cast<Real*>(ctx.output) + out_unit * d->output_offset;
    const range mine = balanced(p.howmany, ithr, nthr);
    // Only the real cube needs a work area beyond the stack.
    [[maybe_unused]] std::conditional_t<real_data && rank == 3, cube_work<Real>, char> area;
    [[maybe_unused]] Real* cube = nullptr;
    for (int64_t t = mine.first; t < mine.end; ++t) {
      const Real* src = in0 + t * p.idist * in_unit;
      Real* dst = out0 + t * p.odist * out_unit;
      if constexpr (!real_data) {
        if constexpr (rank == 2)
          with_length<4, 8>(p.n, [&](auto n) { complex_2d<decltype(n)::value>(p, forward, src, dst); });
        else
          with_length<4>(p.n, [&](auto n) { complex_3d<decltype(n)::value>(p, forward, src, dst); });
      } else if constexpr (rank == 2) {
        with_length<4>(p.n, [&](auto n) {
          if constexpr (forward) real_2d_forward<decltype(n)::value>(p, src, dst);
          else real_2d_backward<decltype(n)::value>(p, src, dst);
        });
      } else {
        if (cube == nullptr && static_cast<const void*>(src) != static_cast<const void*>(dst)) {
          const int64_t w1 = work_row(p.n / 2 + 1);
          if constexpr (whole_real_columns) {
            const int64_t w2 = work_plane(p.n, w1);
            cube = area.get(2 * p.n * w2);
            if (cube == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
            for (int64_t k = 0; k < p.n; ++k) zero_padding(p.n, p.n / 2 + 1, w1, cube + 2 * k * w2);
          } else {
            cube = area.get(2 * p.n * p.n * w1);
            if (cube == nullptr) return DFTI_STATUS_OUT_OF_MEMORY;
          }
        }
        with_length<4, 8>(p.n, [&](auto n) {
          if constexpr (forward) r2c<decltype(n)::value>(p, src, dst, cube);
          else c2r<decltype(n)::value>(p, src, dst, cube);
        });
      }
    }
    return 0;
  }

  template <bool forward>
  static int compute(dfti_descriptor* d, void* input, void* output, void*, void*) {
    task_context ctx{d, input, output};
    if constexpr (rank == 3) {
      const auto& p = *static_cast<const plan_3d*>(d->backend_block);
      // One thread (or one transform): no team at all.
      if (p.threads <= 1) return task<forward>(0, 1, &ctx, nullptr, nullptr, nullptr);
      return run_team(d, int(p.threads), task<forward>, &ctx);
    } else {
      return run_team(d, d->thread_count, task<forward>, &ctx);
    }
  }
};

}  // namespace NXR_BUILD_NS::backend::tiny

#endif
