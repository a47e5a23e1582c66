// Column passes of two-dimensional real transforms: the complex columns of
// row spectra (pairs of real columns in packed real storage, or columns of
// complex elements in conjugate-even storage) are moved into the work block
// as contiguous vectors, transformed in place by the column kernel and moved
// to their output positions. Nothing here does arithmetic.
//
// With unit element strides on both sides the columns go in blocks, so that
// every row is read and written in runs of 128 bytes and the kernel still
// sees unit-stride vectors; otherwise one column at a time.
#include <cstdint>
#include <type_traits>

#include "common/build_tag.h"
#include "common/simd.h"
#include "dft/compute/real_columns_copies.h"
#include "dft/compute/real_two_dim.h"
#include "dft/layout/layout.h"
#include "dft/layout/real_layout.h"

using std::int64_t;

namespace NXR_BUILD_NS::real_columns {
namespace {

#if defined(NXR_BUILD_IS_avx512_vor)
namespace simd = NXR_BUILD_NS::simd;

// Eight rows of a strided column at a time: vector gathers of the real and
// the imaginary parts at row offsets 0, r, ..., 7r, interleaved into eight
// contiguous complex values. Returns the rows done.
inline int64_t gather_rows(const double* real_part, const double* imaginary_part, int64_t r,
                           int64_t m, double* work) {
  __m512i rows = _mm512_set_epi64(7 * r, 6 * r, 5 * r, 4 * r, 3 * r, 2 * r, r, 0);
  const __m512i step = _mm512_set1_epi64(8 * r);
  int64_t i = 0;
  for (; i + 8 <= m; i += 8) {
    simd::f64x8 lo, hi;
    simd::interleave(_mm512_i64gather_pd(rows, real_part, 8),
                     _mm512_i64gather_pd(rows, imaginary_part, 8), lo, hi);
    simd::store(work + 2 * i, lo);
    simd::store(work + 2 * i + 8, hi);
    rows = _mm512_add_epi64(rows, step);
  }
  return i;
}

inline int64_t gather_rows(const float* real_part, const float* imaginary_part, int64_t r,
                           int64_t m, float* work) {
  __m512i rows = _mm512_set_epi64(7 * r, 6 * r, 5 * r, 4 * r, 3 * r, 2 * r, r, 0);
  const __m512i step = _mm512_set1_epi64(8 * r);
  int64_t i = 0;
  for (; i + 8 <= m; i += 8) {
    simd::f32x8 lo, hi;
    simd::interleave(_mm512_i64gather_ps(rows, real_part, 4),
                     _mm512_i64gather_ps(rows, imaginary_part, 4), lo, hi);
    simd::store(work + 2 * i, lo);
    simd::store(work + 2 * i + 8, hi);
    rows = _mm512_add_epi64(rows, step);
  }
  return i;
}
#endif

// Packed real storage on both sides: the input is reals, a column is a pair
// of neighbouring real columns.
template <class S>
struct RealStorage {
  using scalar = S;
  static constexpr bool double_precision = sizeof(S) == sizeof(double);
  static constexpr int full_block = double_precision ? 8 : 16;

  // The remainder goes in one block of its exact width.
  static int next_width(int64_t left) { return left >= full_block ? full_block : int(left); }

  static void copy_in(const void* input, int64_t a, int64_t j0, int width, const int64_t* r,
                      const int64_t* m, S* work) {
    const S* source = static_cast<const S*>(input) + a + 2 * j0;
    if constexpr (double_precision)
      double_copies[width - 1](source, r, m, work);
    else
      single_copies[width - 1](source, r, m, work);
  }

  static void gather_column(const void* input, int64_t a, int64_t j, int64_t e, int64_t r,
                            int64_t m, S* work) {
    const S* real_part = static_cast<const S*>(input) + (a + 2 * j) * e;
    const S* imaginary_part = real_part + e;
    int64_t i = 0;
#if defined(NXR_BUILD_IS_avx512_vor)
    i = gather_rows(real_part, imaginary_part, r, m, work);
#endif
    // The caller's reals may start at any byte: untyped scalar loads.
    for (; i < m; ++i) {
      work[2 * i] = simd::load<S>(real_part + i * r);
      work[2 * i + 1] = simd::load<S>(imaginary_part + i * r);
    }
  }
};

// Conjugate-even input: a column is one column of complex elements.
template <class S>
struct ConjugateEven {
  using scalar = S;
  static constexpr bool double_precision = sizeof(S) == sizeof(double);
  static constexpr int full_block = double_precision ? 8 : 16;

  // The remainder goes in power-of-two blocks, largest first.
  static int next_width(int64_t left) {
    int width = full_block;
    while (width > left) width /= 2;
    return width;
  }

  static void copy_in(const void* input, int64_t a, int64_t j0, int width, const int64_t* r,
                      const int64_t* m, S* work) {
    const S* source = static_cast<const S*>(input) + 2 * (a + j0);
    static const int64_t one = 1;
    if constexpr (double_precision) {
      switch (width) {
        case 8: NXR_DFT(dft_row_zcopy_8_r_mod8)(source, r, m, work); break;
        case 4: NXR_DFT(dft_row_zcopy_4_r_mod8)(source, r, m, work); break;
        case 2: NXR_DFT(dft_row_zcopy_2)(source, r, m, work); break;
        default: NXR_DFT(dft_zcopy)(m, source, r, work, &one); break;
      }
    } else {
      // The hand-written panels need the source on an 8-byte boundary;
      // every block start shares the alignment of the input base.
      const bool on_eight = reinterpret_cast<std::uintptr_t>(input) % 8 == 0;
      switch (width) {
        case 16:
          if (on_eight)
            NXR_DFT(dft_row_ccopy_16_r_mod8)(source, r, m, work);
          else
            NXR_DFT(dft_row_ccopy_16)(source, r, m, work);
          break;
        case 8:
          if (on_eight)
            NXR_DFT(dft_row_ccopy_8_r_mod8)(source, r, m, work);
          else
            NXR_DFT(dft_row_ccopy_8)(source, r, m, work);
          break;
        case 4: NXR_DFT(dft_row_ccopy_4)(source, r, m, work); break;
        case 2: NXR_DFT(dft_row_ccopy_2)(source, r, m, work); break;
        default: NXR_DFT(dft_ccopy)(m, source, r, work, &one); break;
      }
    }
  }

  static void gather_column(const void* input, int64_t a, int64_t j, int64_t e, int64_t r,
                            int64_t m, S* work) {
    static const int64_t one = 1;
    const S* source = static_cast<const S*>(input) + 2 * (a + j) * e;
    if constexpr (double_precision)
      NXR_DFT(dft_zcopy)(&m, source, &r, work, &one);
    else
      NXR_DFT(dft_ccopy)(&m, source, &r, work, &one);
  }
};

template <class S>
void copy_out(S* output, int64_t b, int64_t j0, int width, const int64_t* g, const int64_t* m,
              const S* work, dfti_descriptor* column_node) {
  S* destination = output + b + 2 * j0;
  if constexpr (sizeof(S) == sizeof(double))
    double_back_copies[width - 1](destination, g, m, work, column_node);
  else
    single_back_copies[width - 1](destination, g, m, work, column_node);
}

template <class Kind>
int column_pass(const void* input, void* output, const int64_t* e_ptr, const int64_t* r_ptr,
                const int64_t* f_ptr, const int64_t* g_ptr, dfti_descriptor* node,
                node_kernel_fn kernel, void* work_area, void* scratch, int64_t a, int64_t b,
                int64_t c) {
  using S = typename Kind::scalar;
  const int64_t e = *e_ptr, r = *r_ptr, f = *f_ptr, g = *g_ptr;
  const int64_t n = node->length;
  dfti_descriptor* column_node = node->next;
  const int64_t m = column_node ? column_node->length : 1;
  // A row of one or two reals has no complex element.
  if (n < 3) return 0;
  S* work = static_cast<S*>(work_area);
  S* out = static_cast<S*>(output);

  if (e == 1 && f == 1) {
    for (int64_t j0 = 0; j0 < c;) {
      const int width = Kind::next_width(c - j0);
      Kind::copy_in(input, a, j0, width, &r, &m, work);
      for (int t = 0; t < width; ++t) {
        S* column = work + 2 * m * t;
        if (const int status = kernel(column, column, column_node, scratch)) return status;
      }
      copy_out(out, b, j0, width, &g, &m, work, column_node);
      j0 += width;
    }
    return 0;
  }

  // Conjugate-even rows written in place keep their complex elements whole:
  // column j lands on the element b*f*(j + 1) reals into the row.
  const bool complex_positions =
      !std::is_same_v<Kind, RealStorage<S>> && node->placement == DFTI_VAL_INPLACE;
  for (int64_t j = 0; j < c; ++j) {
    Kind::gather_column(input, a, j, e, r, m, work);
    if (const int status = kernel(work, work, column_node, scratch)) return status;
    S* real_part = complex_positions ? out + b * f * (j + 1) : out + (b + 2 * j) * f;
    S* imaginary_part = complex_positions ? real_part + 1 : real_part + f;
    for (int64_t i = 0; i < m; ++i) {
      simd::store(real_part + i * g, work[2 * i]);
      simd::store(imaginary_part + i * g, work[2 * i + 1]);
    }
  }
  return 0;
}

}  // namespace
}  // namespace NXR_BUILD_NS::real_columns

namespace columns = NXR_BUILD_NS::real_columns;

extern "C" {

int NXR_DFT(d_complex_for_real_by_row)(const void* input, void* output, const int64_t* e,
                                       const int64_t* r, const int64_t* f, const int64_t* g,
                                       dfti_descriptor* node, node_kernel_fn kernel, void* work,
                                       void* scratch, int64_t a, int64_t b, int64_t c) {
  return columns::column_pass<columns::RealStorage<double>>(input, output, e, r, f, g, node,
                                                            kernel, work, scratch, a, b, c);
}

int NXR_DFT(c_complex_for_real_by_row)(const void* input, void* output, const int64_t* e,
                                       const int64_t* r, const int64_t* f, const int64_t* g,
                                       dfti_descriptor* node, node_kernel_fn kernel, void* work,
                                       void* scratch, int64_t a, int64_t b, int64_t c) {
  return columns::column_pass<columns::RealStorage<float>>(input, output, e, r, f, g, node,
                                                           kernel, work, scratch, a, b, c);
}

int NXR_DFT(zd_complex_for_real_by_row)(const void* input, void* output, const int64_t* e,
                                        const int64_t* r, const int64_t* f, const int64_t* g,
                                        dfti_descriptor* node, node_kernel_fn kernel, void* work,
                                        void* scratch, int64_t a, int64_t b, int64_t c) {
  return columns::column_pass<columns::ConjugateEven<double>>(input, output, e, r, f, g, node,
                                                              kernel, work, scratch, a, b, c);
}

int NXR_DFT(cs_complex_for_real_by_row)(const void* input, void* output, const int64_t* e,
                                        const int64_t* r, const int64_t* f, const int64_t* g,
                                        dfti_descriptor* node, node_kernel_fn kernel, void* work,
                                        void* scratch, int64_t a, int64_t b, int64_t c) {
  return columns::column_pass<columns::ConjugateEven<float>>(input, output, e, r, f, g, node,
                                                             kernel, work, scratch, a, b, c);
}

}  // extern "C"
