// How each build cuts a large transform into rows and columns. The 256-bit
// builds keep rows of up to 2^18 single or 2^17 double values in the
// in-cache core and use 16 rows (256 from the orders where 16 rows would
// exceed the core); the SSE builds, whose core is slower out of the first
// cache levels, stop one order earlier and reverse their lowest large order
// as a whole array. Column blocks are 64 (single) or 32 (double) columns
// wide except where noted.
#include <initializer_list>

#include "dft/fft/large_fft.h"

namespace NXR_BUILD_NS {
namespace large {
namespace {

struct order_range {
  int first, last, block_order, buffer_order;
};

constexpr geometry make_geometry(int leaf_limit, int tile_order, int tiling_threshold,
                                 std::initializer_list<order_range> ranges) {
  // Streaming from 16 MiB: about this machine class's last-level cache
  // share; smaller arrays are left in it for the rows.
  geometry g{leaf_limit, tile_order, tiling_threshold, 23, 23, 24, {}, {}};
  for (const order_range& range : ranges)
    for (int order = range.first; order <= range.last; ++order) {
      g.block_order[order] = static_cast<int8_t>(range.block_order);
      g.buffer_order[order] = static_cast<int8_t>(range.buffer_order);
    }
  return g;
}

#if defined(__AVX__)
constexpr geometry single_geometry = make_geometry(18, 6, 0, {{19, 22, 4, 10}, {23, 30, 8, 14}});
constexpr geometry double_geometry = make_geometry(17, 5, 0, {{18, 21, 4, 9}, {22, 30, 8, 13}});
#elif defined(NXR_BUILD_IS_sv3)
constexpr geometry single_geometry = make_geometry(17, 6, 19, {{18, 19, 4, 10}, {20, 30, 8, 14}});
constexpr geometry double_geometry = make_geometry(16, 5, 18, {{17, 18, 6, 10}, {19, 30, 8, 13}});
#else
// sv and def: double orders 19 and 20 keep 16-column blocks.
constexpr geometry single_geometry = make_geometry(17, 6, 19, {{18, 19, 4, 10}, {20, 30, 8, 14}});
constexpr geometry double_geometry =
    make_geometry(16, 5, 18, {{17, 18, 6, 10}, {19, 19, 6, 10}, {20, 20, 7, 11}, {21, 30, 8, 13}});
#endif

}  // namespace

const geometry& default_geometry(bool single) { return single ? single_geometry : double_geometry; }

int column_plan(int block_order, int (&radices)[8]) {
  // Radix 4 when 2, 4 or 6 orders remain, else radix 8; the plan is valid
  // only when it lands exactly on the block order with a radix-4 stage. The
  // last stage derives its second half's twiddles from the first half's
  // (K + Lambda/8), which holds only when it combines at least 8 rows' worth
  // of earlier stages: at least 2^4 rows.
  if (block_order < 4) return 0;
  int done = 0, stages = 0;
  while (done < block_order && stages < 8) {
    const int remaining = block_order - done;
    const int radix = (remaining == 2 || remaining == 4 || remaining == 6) ? 4 : 8;
    radices[stages++] = radix;
    done += radix == 4 ? 2 : 3;
  }
  if (done != block_order || stages == 0 || radices[stages - 1] != 4) return 0;
  return stages;
}

}  // namespace large
}  // namespace NXR_BUILD_NS
