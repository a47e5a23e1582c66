// The generated kernels and twiddle passes of the single-precision batch
// engine (tools/codegen/families/batchsingle.py) as the computes and the
// tests see them: per direction, a table by size.
#ifndef NXR_DFT_BATCH_SINGLE_KERNELS_H
#define NXR_DFT_BATCH_SINGLE_KERNELS_H

#include <cstdint>

#include "dft/batch/single.h"

namespace NXR_BUILD_NS::batch::single::kernels {

using Complex = nxrgComplex32;

// count transforms of n points: point j of transform t at
// src[t·in_dist + j·in_stride], output k at dst[t·out_dist + k·out_stride].
// All points of a transform are read before the first is written.
using Kernel = void (*)(const Complex* src, int64_t in_stride, int64_t in_dist, Complex* dst,
                        int64_t out_stride, int64_t out_dist, int64_t count);
// rows twiddled butterflies of radix r: leg j of row l at
// src[l·in_row + j·in_stride], output k at dst[l·out_row + k·out_stride];
// the factors in the engine's table layout (a slot's legs j, j' as
// (c, c, c', c') and (−s, s, −s', s'), 16-byte aligned, a block's slots one
// after another): a pass reads a block's row l from tw[f] + l·step[f], f
// the leg of the block's first slot's low half, and no other entry of tw
// or step.
using Pass = void (*)(const Complex* src, int64_t in_stride, int64_t in_row, Complex* dst,
                      int64_t out_stride, int64_t out_row, int64_t rows, const float* const* tw,
                      const int64_t* step);

inline constexpr int longest = 128;
struct Table {
  Kernel kernel[longest + 1];
  Pass pass[longest + 1];
};
extern const Table inverse;
extern const Table forward;

}  // namespace NXR_BUILD_NS::batch::single::kernels

#endif
