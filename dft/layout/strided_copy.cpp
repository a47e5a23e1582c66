// Strided vector copies, y[i * inc_y] = x[i * inc_x] in increasing i, bit
// for bit. When one side is contiguous its elements move two at a time
// through one vector register; above a length that pays for it, one single
// element first brings that side to the register's alignment so that every
// later vector access is aligned. A side not even aligned to its element
// size goes element by element, where unaligned vector accesses would split
// cache lines on every step.
#include <cstdint>

#include "dft/layout/lane_moves.h"
#include "dft/layout/real_layout.h"

namespace NXR_BUILD_NS {
namespace real_layout {
namespace {

// Per element size: the alignment the contiguous side is brought to, and
// the lengths from which that is worth a peeled element (contiguous source,
// contiguous destination).
struct copy_shape {
  int element_alignment;
  int vector_alignment;
  int64_t source_threshold;
  int64_t destination_threshold;
};

template <int Bytes>
void copy_elementwise(int64_t from, int64_t n, const char* x, int64_t step_x, char* y,
                      int64_t step_y) {
  for (int64_t i = from; i < n; ++i) move_one<Bytes>(y + i * step_y, x + i * step_x);
}

// Pairs read by one vector load from the contiguous source, put down one
// element at a time at the destination increment.
template <int Bytes, bool Aligned>
int64_t copy_from_contiguous(int64_t i, int64_t n, const char* x, char* y, int64_t step_y) {
  using pair = typename pair_of<Bytes>::type;
  for (; i + 2 <= n; i += 2) {
    const pair values = Aligned ? pair::load_aligned(x + i * Bytes) : pair::load(x + i * Bytes);
    values.store_first(y + i * step_y);
    values.store_second(y + (i + 1) * step_y);
  }
  return i;
}

// Pairs assembled from the strided source, stored by one vector store on
// the contiguous destination.
template <int Bytes, bool Aligned>
int64_t copy_to_contiguous(int64_t i, int64_t n, const char* x, int64_t step_x, char* y) {
  using pair = typename pair_of<Bytes>::type;
  for (; i + 2 <= n; i += 2) {
    const pair values = pair::gather(x + i * step_x, x + (i + 1) * step_x);
    if constexpr (Aligned)
      values.store_aligned(y + i * Bytes);
    else
      values.store(y + i * Bytes);
  }
  return i;
}

template <int Bytes>
void copy_strided(int64_t n, const void* source, int64_t inc_x, void* destination, int64_t inc_y,
                  const copy_shape& shape) {
  if (n <= 0 || inc_x == 0 || inc_y == 0) return;
  const char* x = static_cast<const char*>(source);
  char* y = static_cast<char*>(destination);
  const int64_t step_x = inc_x * Bytes;
  const int64_t step_y = inc_y * Bytes;
  int64_t i = 0;
  if (inc_x == 1) {
    if (n < shape.source_threshold) {
      i = copy_from_contiguous<Bytes, false>(0, n, x, y, step_y);
    } else if (aligned_to(x, shape.element_alignment)) {
      if (!aligned_to(x, shape.vector_alignment)) {
        move_one<Bytes>(y, x);
        i = 1;
      }
      i = copy_from_contiguous<Bytes, true>(i, n, x, y, step_y);
    }
  } else if (inc_y == 1) {
    if (n < shape.destination_threshold) {
      i = copy_to_contiguous<Bytes, false>(0, n, x, step_x, y);
    } else if (aligned_to(y, shape.element_alignment)) {
      if (!aligned_to(y, shape.vector_alignment)) {
        move_one<Bytes>(y, x);
        i = 1;
      }
      i = copy_to_contiguous<Bytes, true>(i, n, x, step_x, y);
    }
  } else {
    for (; i + 2 <= n; i += 2) {
      move_one<Bytes>(y + i * step_y, x + i * step_x);
      move_one<Bytes>(y + (i + 1) * step_y, x + (i + 1) * step_x);
    }
  }
  // The last odd element, or the whole vector when its contiguous side is
  // not aligned to the element size.
  copy_elementwise<Bytes>(i, n, x, step_x, y, step_y);
}

// A pair of 16-byte elements fills a 256-bit register, which the builds
// without one split into two aligned halves: 32 bytes keeps both aligned.
constexpr copy_shape double_real_shape{8, 16, 18, 12};
constexpr copy_shape single_complex_shape{8, 16, 18, 12};
constexpr copy_shape double_complex_shape{16, 32, 35, 18};

}  // namespace
}  // namespace real_layout
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::real_layout;

extern "C" {

void NXR_DFT(dft_dcopy)(const int64_t* n, const double* x, const int64_t* inc_x, double* y,
                        const int64_t* inc_y) {
  copy_strided<8>(*n, x, *inc_x, y, *inc_y, double_real_shape);
}

void NXR_DFT(dft_ccopy)(const int64_t* n, const void* x, const int64_t* inc_x, void* y,
                        const int64_t* inc_y) {
  copy_strided<8>(*n, x, *inc_x, y, *inc_y, single_complex_shape);
}

void NXR_DFT(dft_zcopy)(const int64_t* n, const void* x, const int64_t* inc_x, void* y,
                        const int64_t* inc_y) {
  copy_strided<16>(*n, x, *inc_x, y, *inc_y, double_complex_shape);
}

}  // extern "C"
