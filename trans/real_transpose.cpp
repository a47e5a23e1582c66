// Out-of-place transposition of real matrices, B := alpha * A^T with two
// strides per matrix; for real data 'T' and 'C' are the same operation.
// Alpha one with unit strides takes the blocked path; everything else, and
// every call in the SSE2 and SSSE3 builds, takes the recursive halving.
// Real transpositions never use non-temporal stores.
#include "trans/blocked.h"
#include "trans/recursive.h"

namespace NXR_BUILD_NS {
namespace trans {
namespace {

// Single precision: A rows a whole multiple of 32 KiB apart (or 32 or 480
// bytes past one) fall into the same first-level cache sets; such blocks
// go through the buffered tile.
[[maybe_unused]] bool rows_alias(uint64_t pitch_a, uint64_t r) {
  const uint64_t set = ((pitch_a * r) % 32768) / 8;
  return set == 0 || set == 4 || set == 60;
}

#if defined(NXR_BUILD_IS_sv3)

template <class T>
block_plan real_plan(uint64_t rows, uint64_t cols, uint64_t lda, uint64_t ldb) {
  (void)rows;
  const uint64_t pitch_a = sizeof(T) * lda;
  const uint64_t pitch_b = sizeof(T) * ldb;
  const uint64_t r = rows_per_page(pitch_a);
  block_plan plan{0, cols, tile_mode::direct};
  if constexpr (std::is_same_v<T, float>) {
    plan.height = (pitch_b <= 4096 ? 16 : 46) * r;
    if (rows_alias(pitch_a, r)) plan.mode = tile_mode::buffered;
  } else {
    plan.height = (pitch_b <= 4096 ? 8 : 54) * r;
    if ((pitch_a * r) % 32768 == 0 && 8 * r < plan.height) plan.height = 8 * r;
  }
  return plan;
}

#elif !defined(NXR_BUILD_IS_def) && !defined(NXR_BUILD_IS_sv)

template <class T>
block_plan real_plan(uint64_t rows, uint64_t cols, uint64_t lda, uint64_t ldb) {
  (void)cols;
  constexpr uint32_t threshold = 1u << 24;
  const uint32_t product = pitch_product<T>(lda, ldb);
  block_plan plan{0, 0, tile_mode::direct};
  if constexpr (std::is_same_v<T, float>) {
    plan.width = lda <= 512 ? 1024 : 4096;
    if (product < threshold) {
      plan.height = 16;
    } else if (product == threshold) {
      plan.height = 8;
    } else {
      // The page rule: as many A rows as a page spans, times 16 or 46.
      const uint64_t pitch_a = 4 * lda;
      const uint64_t r = rows_per_page(pitch_a);
      plan.height = ((4 * ldb <= 4096 ? 16 : 46) * r) / 8 * 8;
      if (rows_alias(pitch_a, r)) plan.mode = tile_mode::buffered;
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

template <class T>
void real_transpose(uint64_t rows, uint64_t cols, T alpha, const T* a, uint64_t lda,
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
#if !defined(NXR_BUILD_IS_sv3)
  if (!aligned_to(b, 32) || rows <= 4) {
    if constexpr (std::is_same_v<T, float>) transpose_columns(rows, cols, a, lda, b, ldb);
    else transpose_squares(rows, cols, a, lda, b, ldb);
    return;
  }
#endif
  transpose_blocked(rows, cols, a, lda, b, ldb, real_plan<T>(rows, cols, lda, ldb));
#endif
}

}  // namespace
}  // namespace trans
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::trans;

extern "C" {

void NXR_TRANS(nxr_somatcopy2_t)(uint64_t rows, uint64_t cols, float alpha, const float* a,
                                 uint64_t lda, uint64_t stridea, float* b, uint64_t ldb,
                                 uint64_t strideb) {
  real_transpose(rows, cols, alpha, a, lda, stridea, b, ldb, strideb);
}

void NXR_TRANS(nxr_domatcopy2_t)(uint64_t rows, uint64_t cols, double alpha, const double* a,
                                 uint64_t lda, uint64_t stridea, double* b, uint64_t ldb,
                                 uint64_t strideb) {
  real_transpose(rows, cols, alpha, a, lda, stridea, b, ldb, strideb);
}

}  // extern "C"
