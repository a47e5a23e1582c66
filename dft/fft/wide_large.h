// The large power-of-two FFT of the avx512 builds, for the files of this
// family and the test probe, which compiles them again to run the same code
// on a smaller geometry. What the rest of the library calls is the extern
// "C" block of large_fft.h, which these builds define here.
//
// Method: the data are bit-reversed once, then viewed as C = 2^c rows of R
// = 2^m values. Each row (a decimated sequence in bit-reversed order) is
// transformed in place by the bit-reversed-input core, or split again when
// it is still too long; then the columns are taken four at a time into a
// small buffer, multiplied by their twiddles on the way, transformed there
// by the same core of length C and put back, which leaves the DFT in
// natural order.
#ifndef NXR_DFT_FFT_WIDE_LARGE_H
#define NXR_DFT_FFT_WIDE_LARGE_H

#include <cstdint>

#include "common/build_tag.h"

namespace NXR_BUILD_NS {
namespace fft {
namespace wide_large {

// How a precision cuts its levels: rows of order leaf_limit or less go to
// the in-cache core; a level of order L has 2^block_order[L] rows.
struct Geometry {
  int leaf_limit;
  std::int8_t block_order[32];
};

const Geometry& default_geometry(bool single);

// Byte counts of the table area, the initialisation scratch and the work
// buffer, in 64 bits (the largest, single order 27, is about 1.2 GiB).
struct Bytes {
  std::int64_t table = 0, init = 0, work = 0;
};

template <class T>
Bytes sizes(int order, const Geometry& geometry);

// Builds the tables at `area` (the FFT record's bit-reversal table pointer must
// already point there) and fills the record's large-FFT fields; returns the
// address after the last table.
template <class T>
unsigned char* build(unsigned char* spec, int order, const T* base, int base_order,
                     unsigned char* area, unsigned char* scratch, const Geometry& geometry);

template <class T>
void complex_transform(const unsigned char* spec, const T* src, T* dst, int order,
                       unsigned char* work, bool inverse, const Geometry& geometry);
template <class T>
void split_transform(const unsigned char* spec, const T* src_re, const T* src_im, T* dst_re,
                     T* dst_im, int order, unsigned char* work, bool inverse,
                     const Geometry& geometry);

}  // namespace wide_large
}  // namespace fft
}  // namespace NXR_BUILD_NS

#endif
