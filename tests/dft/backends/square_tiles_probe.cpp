// The square tile transposition of the large real backends, compiled with
// one build's macros into the square tile test and reached there under the
// build's namespace.
#include <complex>
#include <cstdint>

#include "dft/backends/square_tiles.h"

namespace NXR_BUILD_NS::square_tiles_probe {

int transpose_single(int64_t n, std::complex<float>* a, int nthr, int ithr) {
  return backend::square_tiles::transpose_share(n, a, nthr, ithr);
}

int transpose_double(int64_t n, std::complex<double>* a, int nthr, int ithr) {
  return backend::square_tiles::transpose_share(n, a, nthr, ithr);
}

}  // namespace NXR_BUILD_NS::square_tiles_probe
