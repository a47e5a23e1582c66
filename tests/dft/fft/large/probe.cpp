// Per-build probe entry points over the large FFT's internal functions; see
// probe.h. Compiled only into the probe library, never into libnxrcore.
#include "tests/dft/fft/large/probe.h"

#include <cstring>

#include "common/build_tag.h"
#include "dft/fft/large_fft.h"

namespace {

using namespace NXR_BUILD_NS::large;

// The braces fill the internal geometry by position, so the six integers must stay in the order
// its members are declared. The two order arrays start as zeros, because an array member can't be
// initialised from another array, and are copied in afterwards.
geometry convert(const lgprobe_geometry* in) {
  geometry g{in->leaf_limit,      in->tile_order,       in->tiling_threshold, in->copy_threshold,
             in->copy_chunk_order, in->stream_threshold, {},                   {}};
  // The byte count is the size of the internal array, so the probe's 31-entry array must be at
  // least that long. The same holds for buffer_order.
  std::memcpy(g.block_order, in->block_order, sizeof g.block_order);
  std::memcpy(g.buffer_order, in->buffer_order, sizeof g.buffer_order);
  return g;
}

}  // namespace

extern "C" {

// Hands the build's own geometry to the test, which can change single fields and pass it back
// through the entries below.
NXR_EXPORT void NXR_TAGGED(lgprobe, geometry)(int single, lgprobe_geometry* out) {
  const geometry& g = default_geometry(single != 0);
  *out = {g.leaf_limit, g.tile_order, g.tiling_threshold, g.copy_threshold, g.copy_chunk_order, g.stream_threshold,
          {},           {}};
  // Here the size comes from the probe struct, so exactly 31 bytes are read from the internal
  // array.
  std::memcpy(out->block_order, g.block_order, sizeof out->block_order);
  std::memcpy(out->buffer_order, g.buffer_order, sizeof out->buffer_order);
}

// The geometry is converted anew in this call and nothing is kept between calls. A test that
// sizes, builds and transforms therefore passes its geometry to all three itself.
NXR_EXPORT void NXR_TAGGED(lgprobe, sizes)(int single, int order, const lgprobe_geometry* geometry_in,
                                           int32_t* table_bytes, int32_t* work_bytes) {
  large_sizes(single != 0, order, convert(geometry_in), table_bytes, work_bytes);
}

// The builder's return value goes back unchanged. Precision comes from the single flag here, since
// base is an untyped pointer.
NXR_EXPORT unsigned char* NXR_TAGGED(lgprobe, build)(int single, unsigned char* spec, int order, const void* base,
                                                     int base_order, unsigned char* destination,
                                                     const lgprobe_geometry* geometry_in) {
  return build_large_tables(single != 0, spec, order, base, base_order, destination, convert(geometry_in));
}

// No precision flag is needed: the float pointers select the overload of complex_transform, and
// the 64-bit entry selects the other with double pointers. A nonzero inverse means the inverse
// direction.
NXR_EXPORT void NXR_TAGGED(lgprobe, complex32)(const unsigned char* spec, const float* src, float* dst, int order,
                                               unsigned char* work, int inverse, const lgprobe_geometry* g) {
  complex_transform(spec, src, dst, order, work, inverse != 0, convert(g));
}
NXR_EXPORT void NXR_TAGGED(lgprobe, complex64)(const unsigned char* spec, const double* src, double* dst,
                                               int order, unsigned char* work, int inverse,
                                               const lgprobe_geometry* g) {
  complex_transform(spec, src, dst, order, work, inverse != 0, convert(g));
}
// Real and imaginary parts travel in separate arrays on both sides, and again the pointer type
// selects the precision.
NXR_EXPORT void NXR_TAGGED(lgprobe, split32)(const unsigned char* spec, const float* src_re, const float* src_im,
                                             float* dst_re, float* dst_im, int order, unsigned char* work,
                                             int inverse, const lgprobe_geometry* g) {
  split_transform(spec, src_re, src_im, dst_re, dst_im, order, work, inverse != 0, convert(g));
}
NXR_EXPORT void NXR_TAGGED(lgprobe, split64)(const unsigned char* spec, const double* src_re, const double* src_im,
                                             double* dst_re, double* dst_im, int order, unsigned char* work,
                                             int inverse, const lgprobe_geometry* g) {
  split_transform(spec, src_re, src_im, dst_re, dst_im, order, work, inverse != 0, convert(g));
}

}  // extern "C"
