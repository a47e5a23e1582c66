// Prefetch requests for passes over arrays larger than the second-level
// cache, where each transform waits for lines the hardware prefetchers do
// not foresee: a row kernel's first reads follow its input permutation, and
// a block of columns or depth rows reads a line or two from each row or
// plane, every one on a page of its own. Asking for the next transform's
// lines while the current one runs hides most of that wait. They go to the
// second-level cache: the first level is busy with the current transform,
// and the lines are wanted a whole transform later. A prefetch changes no
// result.
#ifndef NXR_DFT_LAYOUT_PREFETCH_H
#define NXR_DFT_LAYOUT_PREFETCH_H

#include <cstdint>
#include <numeric>

#include "common/build_tag.h"
#include "service/machine.h"

namespace NXR_BUILD_NS::layout {

// Whether an array of `bytes` is beyond the second-level cache.
inline bool beyond_second_level(std::uint64_t bytes) { return bytes > nxr_serv_get_cache_size(2); }

// Whether rows of `points` points are worth asking for: rows of 64 points
// or fewer run in a few hundred instructions, beside which the requests
// showed (64 x 64 x 64 real and complex ran 2-3 % slower with them).
inline bool row_worth_asking(std::int64_t points) { return points > 64; }

// Whether `count` lines `pitch` bytes apart spread over enough sets of the
// second-level cache to stay there beside as many again, taking eight ways
// (the fewest of the processors served): rows a multiple of 8 KiB apart
// put a 512-row block in 16 sets, where the next block's lines would evict
// the current one's before its results are written back (512 x 512 double
// in place ran 4 % slower).
inline bool lines_spread(std::int64_t pitch, std::int64_t count) {
  const std::uint64_t way = nxr_serv_get_cache_size(2) / 8;
  if (way < 64) return false;
  // The lines visit way / max(gcd(pitch, way), 64) sets.
  const std::uint64_t b = std::gcd(static_cast<std::uint64_t>(pitch < 0 ? -pitch : pitch), way);
  const std::uint64_t sets = way / (b < 64 ? 64 : b);
  return 4 * sets >= static_cast<std::uint64_t>(count);
}

// The lines of [start, start + bytes).
inline void prefetch_run(const void* start, std::int64_t bytes) {
  const auto first = reinterpret_cast<std::uintptr_t>(start) & ~std::uintptr_t{63};
  const auto end = reinterpret_cast<std::uintptr_t>(start) + static_cast<std::uintptr_t>(bytes);
  for (std::uintptr_t line = first; line < end; line += 64)
    __builtin_prefetch(reinterpret_cast<const void*>(line), 0, 2);
}

// The lines of `count` runs of `bytes`, `pitch` bytes apart.
inline void prefetch_runs(const void* start, std::int64_t count, std::int64_t pitch,
                          std::int64_t bytes) {
  const char* run = static_cast<const char*>(start);
  for (std::int64_t k = 0; k < count; ++k, run += pitch) prefetch_run(run, bytes);
}

}  // namespace NXR_BUILD_NS::layout

#endif
