// Block copies of the large FFT: a rectangle of rows of a big array is
// gathered into the contiguous work block and scattered back, either byte
// for byte (interleaved rows are already block-split), converting block-split
// groups to interleaved pairs on the final write, or between two split arrays
// and the block-split work block. All accesses are unaligned moves, the
// odd elements of a tail included, so the arrays may start at any byte.
#include <cstring>

#include "dft/fft/large_fft.h"
#include "dft/fft/large_lanes.h"

namespace NXR_BUILD_NS {
namespace large {
namespace {

using namespace simd;

// Copies count scalars, four registers per step; a tail shorter than a step
// is still copied, so any column count is handled exactly.
template <class T>
inline void copy_run(const T* src, T* dst, int64_t count) {
  using V = lane_vector<T>;
  constexpr int w = group_lanes<T>;
  int64_t i = 0;
  for (; i + 4 * w <= count; i += 4 * w) {
    const V a = load<V>(src + i), b = load<V>(src + i + w);
    const V c = load<V>(src + i + 2 * w), d = load<V>(src + i + 3 * w);
    store(dst + i, a);
    store(dst + i + w, b);
    store(dst + i + 2 * w, c);
    store(dst + i + 3 * w, d);
  }
  for (; i + w <= count; i += w) store(dst + i, load<V>(src + i));
  for (; i < count; ++i) store(dst + i, load<T>(src + i));
}

template <class T>
void merge_rows(const T* src, T* dst, int stride, int rows, int columns) {
  for (int r = 0; r < rows; ++r) copy_run(src + 2 * static_cast<int64_t>(r) * stride, dst + 2 * static_cast<int64_t>(r) * columns, 2 * static_cast<int64_t>(columns));
}

// Interleaving needs whole groups; the large FFT's blocks are always whole
// groups wide.
template <class T>
void split_rows(T* dst, const T* src, int stride, int rows, int columns, int interleave_flag) {
  using V = lane_vector<T>;
  constexpr int w = group_lanes<T>;
  for (int r = 0; r < rows; ++r) {
    const T* from = src + 2 * static_cast<int64_t>(r) * columns;
    T* to = dst + 2 * static_cast<int64_t>(r) * stride;
    if (interleave_flag == 0) {
      copy_run(from, to, 2 * static_cast<int64_t>(columns));
      continue;
    }
    for (int g = 0; g < columns; g += w) {
      V low, high;
      interleave(load<V>(from + 2 * g), load<V>(from + 2 * g + w), low, high);
      store(to + 2 * g, low);
      store(to + 2 * g + w, high);
    }
  }
}

template <class T>
void merge_split_rows(const T* re, const T* im, T* dst, int stride, int rows, int columns) {
  using V = lane_vector<T>;
  constexpr int w = group_lanes<T>;
  for (int r = 0; r < rows; ++r) {
    const T* row_re = re + static_cast<int64_t>(r) * stride;
    const T* row_im = im + static_cast<int64_t>(r) * stride;
    T* to = dst + 2 * static_cast<int64_t>(r) * columns;
    for (int g = 0; g < columns; g += w) {
      store(to + 2 * g, load<V>(row_re + g));
      store(to + 2 * g + w, load<V>(row_im + g));
    }
  }
}

template <class T>
void split_split_rows(T* re, T* im, const T* src, int stride, int rows, int columns) {
  using V = lane_vector<T>;
  constexpr int w = group_lanes<T>;
  for (int r = 0; r < rows; ++r) {
    T* row_re = re + static_cast<int64_t>(r) * stride;
    T* row_im = im + static_cast<int64_t>(r) * stride;
    const T* from = src + 2 * static_cast<int64_t>(r) * columns;
    for (int g = 0; g < columns; g += w) {
      store(row_re + g, load<V>(from + 2 * g));
      store(row_im + g, load<V>(from + 2 * g + w));
    }
  }
}

}  // namespace
}  // namespace large
}  // namespace NXR_BUILD_NS

using namespace NXR_BUILD_NS::large;

extern "C" {

void NXR_DFT(kvqs_cFft_BlkMerge_32fc)(const float* src, float* dst, int stride, int rows, int columns) {
  merge_rows(src, dst, stride, rows, columns);
}
void NXR_DFT(kvqs_cFft_BlkMerge_64fc)(const double* src, double* dst, int stride, int rows, int columns) {
  merge_rows(src, dst, stride, rows, columns);
}
void NXR_DFT(kvqs_cFft_BlkSplit_32fc)(float* dst, const float* src, int stride, int rows, int columns,
                                      int interleave_flag) {
  split_rows(dst, src, stride, rows, columns, interleave_flag);
}
void NXR_DFT(kvqs_cFft_BlkSplit_64fc)(double* dst, const double* src, int stride, int rows, int columns,
                                      int interleave_flag) {
  split_rows(dst, src, stride, rows, columns, interleave_flag);
}
void NXR_DFT(kvqs_crFft_BlkMerge_32f)(const float* re, const float* im, float* dst, int stride, int rows,
                                      int columns) {
  merge_split_rows(re, im, dst, stride, rows, columns);
}
void NXR_DFT(kvqs_crFft_BlkMerge_64f)(const double* re, const double* im, double* dst, int stride, int rows,
                                      int columns) {
  merge_split_rows(re, im, dst, stride, rows, columns);
}
void NXR_DFT(kvqs_crFft_BlkSplit_32f)(float* re, float* im, const float* src, int stride, int rows, int columns) {
  split_split_rows(re, im, src, stride, rows, columns);
}
void NXR_DFT(kvqs_crFft_BlkSplit_64f)(double* re, double* im, const double* src, int stride, int rows,
                                      int columns) {
  split_split_rows(re, im, src, stride, rows, columns);
}

}  // extern "C"
