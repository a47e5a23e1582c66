// Short columns of the two-dimensional passes through a frame on the
// stack instead of the blocked batch routine (xzdft1d_copy and its kin):
// for transforms as short as 8 x 8 that routine's work buffer from the
// pool and its layers cost about as much as the transforms (def double
// complex 8 x 8: about 1,100 of 3,700 instructions). The frame pass keeps
// the routine's blocks (whole blocks, then one for each set bit of the
// rest, largest first) and its row transform, so that results and
// failures are the routine's own: a failing column leaves its block
// unwritten.
#ifndef NXR_DFT_COMPUTE_COLUMN_FRAME_H
#define NXR_DFT_COMPUTE_COLUMN_FRAME_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/compute/row_transform.h"
#include "dft/interface/commit_core_steps.h"
#include "dft/interface/descriptor.h"

namespace NXR_BUILD_NS {
namespace batch {

// Columns of at most this many points, in blocks of at most this many.
inline constexpr std::int64_t frame_points = 16;
inline constexpr std::int32_t frame_log2_block = 4;

// Whether `count` columns of n points at distance 1, `stride` apart, with
// blocks of 2^log2_block, take the frame: short columns that share no
// element (where they do, the blocked routine's order of work decides what
// each reads), on a node the batch engine does not run whole.
template <class S>
bool columns_in_frame(const dfti_descriptor* node, std::int64_t stride, std::int64_t count,
                      std::int32_t log2_block) {
#if defined(NXR_BUILD_IS_sv3)
  if (node->active_backend == NXR_DFT(batchfft_hook)(sizeof(S) == sizeof(double) ? 1 : 0))
    return false;
#endif
  return node->length <= frame_points && log2_block >= 0 && log2_block <= frame_log2_block &&
         (stride >= count || -stride >= count);
}

// The pass itself: column j (point i at data + 2 (i stride + j) reals)
// gathered into a frame row, transformed there by the node's row
// transform and scattered back. gather and scatter are the blocked
// routine's (gather_z_z, scatter_z_z or their single twins).
template <class S, auto gather, auto scatter>
int frame_columns(void* data, std::int64_t stride, node_kernel_fn kernel, dfti_descriptor* node,
                  std::int64_t count, std::int32_t log2_block, void* scratch) {
  alignas(64) S frame[2 * frame_points << frame_log2_block];
  const std::int64_t n = node->length;
  const std::int64_t block = std::int64_t{1} << log2_block;
  S* base = static_cast<S*>(data);
  const RowTransform<S, row_kind::complex> columns(kernel, node, scratch);
  const auto process = [&](std::int64_t first, std::int64_t size) -> int {
    gather(n, size, frame, n, base + 2 * first, stride, 1);
    for (std::int64_t j = 0; j < size; ++j)
      if (const int status = columns(frame + 2 * j * n)) return status;
    scatter(n, size, frame, n, base + 2 * first, stride, 1);
    return 0;
  };
  std::int64_t done = 0;
  for (; count - done >= block; done += block)
    if (const int status = process(done, block)) return status;
  for (std::int32_t k = log2_block - 1; k >= 0; --k) {
    const std::int64_t size = std::int64_t{1} << k;
    if (count - done >= size) {
      if (const int status = process(done, size)) return status;
      done += size;
    }
  }
  return 0;
}

}  // namespace batch
}  // namespace NXR_BUILD_NS

#endif
