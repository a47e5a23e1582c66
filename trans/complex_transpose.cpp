// Out-of-place transposition of complex matrices, B := alpha * A^T with two
// strides per matrix. Alpha one with unit strides takes the blocked path,
// whose block sizes follow the page and cache geometry of the two pitches;
// everything else, and every call in the SSE2 and SSSE3 builds, takes the
// recursive halving.
#include "trans/blocked.h"
#include "trans/recursive.h"

namespace NXR_BUILD_NS {
namespace trans {
namespace {

#if defined(NXR_BUILD_IS_sv3)

// SSE4.2: row blocks sized by the page rule alone, no column blocks, no
// alignment or pitch tests and no streaming.
template <class T>
block_plan complex_plan(uint64_t rows, uint64_t cols, uint64_t lda, uint64_t ldb) {
  (void)rows;
  const uint64_t pitch_a = sizeof(T) * lda;
  const uint64_t pitch_b = sizeof(T) * ldb;
  const uint64_t r = rows_per_page(pitch_a);
  const uint64_t narrow = std::is_same_v<T, nxr_complex_double> ? 4 : 8;
  const uint64_t wide = std::is_same_v<T, nxr_complex_double> ? 58 : 54;
  uint64_t height = (pitch_b <= 4096 ? narrow : wide) * r;
  // A rows a whole multiple of 32 KiB apart share first-level cache sets:
  // keep fewer of them live.
  if ((pitch_a * r) % 32768 == 0 && 8 * r < height) height = 8 * r;
  return {height, cols, tile_mode::direct};
}

#elif !defined(NXR_BUILD_IS_def) && !defined(NXR_BUILD_IS_sv)

// Double complex at a pitch product of exactly 2^24: as many A rows as a
// page spans, times 4 or 58, rounded down to a vector-friendly height.
uint64_t page_rule_height(uint64_t lda, uint64_t ldb) {
  const uint64_t pitch_a = 16 * lda;
  const uint64_t pitch_b = 16 * ldb;
  const uint64_t r = rows_per_page(pitch_a);
  uint64_t height = (pitch_b <= 4096 ? 4 : 58) * r;
  if (height > 8) height = height / 8 * 8;
  else if (height >= 5) height = height / 4 * 4;
  else if (height >= 3) height = height / 2 * 2;
  if ((pitch_a * r) % 32768 == 0 && 8 * r < height) height = 8 * r;
  return height;
}

template <class T>
block_plan complex_plan(uint64_t rows, uint64_t cols, uint64_t lda, uint64_t ldb) {
  (void)cols;
  constexpr uint32_t threshold = 1u << 24;
  const uint32_t product = pitch_product<T>(lda, ldb);
  block_plan plan{};
  plan.mode = tile_mode::direct;
  if constexpr (std::is_same_v<T, nxr_complex_double>) {
    plan.width = lda <= 128 ? 256 : 1024;
    if (product < threshold) {
      plan.height = 16;
    } else if (product == threshold) {
      plan.height = page_rule_height(lda, ldb);
    } else {
      // Large matrices: B would only evict A from the caches.
      plan.height = 16;
      if (rows >= 64) plan.mode = tile_mode::streaming;
    }
  } else {
    plan.width = lda <= 256 ? 512 : 2048;
    if (product < threshold) plan.height = 8;
    else if (product == threshold) plan.height = (ldb > 128 && rows >= 64) ? 16 : 8;
    else plan.height = 16;
  }
  return plan;
}

#endif

#if defined(NXR_BUILD_IS_sv3)
// Double complex with exactly four columns: four B rows filled from the
// four columns of A, one odd row first, then a pair, then groups of four.
void four_columns(const nxr_complex_double* a, nxr_complex_double* b, uint64_t lda, uint64_t ldb,
                  uint64_t rows) {
  uint64_t i = 0;
  auto move_rows = [&](uint64_t count) {
    for (uint64_t k = 0; k < count; ++k, ++i)
      for (uint64_t j = 0; j < 4; ++j) b[j * ldb + i] = a[i * lda + j];
  };
  if (rows & 1) move_rows(1);
  if (rows & 2) move_rows(2);
  while (i < rows) move_rows(4);
}
#endif

template <class T>
void complex_transpose(uint64_t rows, uint64_t cols, T alpha, const T* a, uint64_t lda,
                       uint64_t stridea, T* b, uint64_t ldb, uint64_t strideb) {
  if (rows == 0 || cols == 0) return;
#if defined(NXR_BUILD_IS_def) || defined(NXR_BUILD_IS_sv)
  transpose_by_halves<T, false>(rows, cols, alpha, a, lda, stridea, b, ldb, strideb);
#else
  if (!is_one(alpha) || stridea != 1 || strideb != 1 || lda == 0) {
    transpose_by_halves<T, false>(rows, cols, alpha, a, lda, stridea, b, ldb, strideb);
    return;
  }
  if (transpose_single_line(rows, cols, a, lda, b, ldb)) return;
#if defined(NXR_BUILD_IS_sv3)
  if constexpr (std::is_same_v<T, nxr_complex_double>) {
    if (cols == 4) {
      four_columns(a, b, lda, ldb, rows);
      return;
    }
  }
#else
  if (!aligned_to(b, 32) || rows <= 4) {
    if constexpr (std::is_same_v<T, nxr_complex_double>) transpose_columns(rows, cols, a, lda, b, ldb);
    else transpose_squares(rows, cols, a, lda, b, ldb);
    return;
  }
#endif
  transpose_blocked(rows, cols, a, lda, b, ldb, complex_plan<T>(rows, cols, lda, ldb));
#endif
}

}  // namespace
}  // namespace trans
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::trans;

extern "C" {

void NXR_TRANS(nxr_zomatcopy2_t)(uint64_t rows, uint64_t cols, nxr_complex_double alpha,
                                 const nxr_complex_double* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_double* b, uint64_t ldb, uint64_t strideb) {
  complex_transpose(rows, cols, alpha, a, lda, stridea, b, ldb, strideb);
}

void NXR_TRANS(nxr_comatcopy2_t)(uint64_t rows, uint64_t cols, nxr_complex_float alpha,
                                 const nxr_complex_float* a, uint64_t lda, uint64_t stridea,
                                 nxr_complex_float* b, uint64_t ldb, uint64_t strideb) {
  complex_transpose(rows, cols, alpha, a, lda, stridea, b, ldb, strideb);
}

}  // extern "C"
