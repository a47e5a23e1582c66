// Gathers and scatters of interleaved complex sequences between a caller's
// strided layout and contiguous work rows. Sequences at distance 1 (the
// blocked batches and column passes) are transposed through vector tiles;
// a unit stride makes every sequence one contiguous run; anything else is
// moved element by element.
#include "common/build_tag.h"
#include "dft/layout/complex_moves.h"
#include "dft/layout/layout.h"

using std::int64_t;
namespace moves = NXR_BUILD_NS::layout;

extern "C" {

void NXR_DFT(gather_z_z)(int64_t n, int64_t m, void* work, int64_t ld, const void* source,
                         int64_t stride, int64_t dist) {
  moves::gather(n, m, static_cast<double*>(work), ld, static_cast<const double*>(source), stride,
                dist);
}

void NXR_DFT(scatter_z_z)(int64_t n, int64_t m, const void* work, int64_t ld, void* destination,
                          int64_t stride, int64_t dist) {
  moves::scatter(n, m, static_cast<const double*>(work), ld, static_cast<double*>(destination),
                 stride, dist);
}

void NXR_DFT(gather_c_c)(int64_t n, int64_t m, void* work, int64_t ld, const void* source,
                         int64_t stride, int64_t dist) {
  moves::gather(n, m, static_cast<float*>(work), ld, static_cast<const float*>(source), stride,
                dist);
}

void NXR_DFT(scatter_c_c)(int64_t n, int64_t m, const void* work, int64_t ld, void* destination,
                          int64_t stride, int64_t dist) {
  moves::scatter(n, m, static_cast<const float*>(work), ld, static_cast<float*>(destination),
                 stride, dist);
}

}  // extern "C"
