// Test support for the large FFT: spec blocks built the way the FFT
// interface builds them (header, bit-reversal table pointer, base sine
// table, the large-FFT builder), either through the library's exported
// builder on the build's own geometry or through the probe on a test
// geometry; and one call of the transform through either path.
#ifndef NXR_TESTS_FFTLARGE_LARGE_SUPPORT_H
#define NXR_TESTS_FFTLARGE_LARGE_SUPPORT_H

#include <array>
#include <complex>
#include <initializer_list>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/builds.h"
#include "kit/guarded_buffer.h"
#include "tests/dft/fft/large/probe.h"

namespace nxr::test {

inline constexpr int spec_header_bytes = 144;

// The build's own geometry of a precision, as the probe reports it.
lgprobe_geometry build_geometry(const Build& build, bool single);

// A geometry of one precision made of levels (order, block order, buffer
// order) on top of the build's leaf limit and tile order.
lgprobe_geometry make_geometry(const Build& build, bool single, int leaf_limit,
                               std::initializer_list<std::array<int, 3>> levels);

// Whether a build's large FFT is the 512-bit one (its own tables, sizes
// and initialisation scratch).
inline bool build_has_512_large(const Build& build) { return build.vector_bits == 512; }

template <class T>
struct LargeSpec {
  std::unique_ptr<GuardedBuffer<unsigned char>> memory;
  int32_t table_bytes = 0;
  int32_t init_bytes = 0;
  int32_t work_bytes = 0;
  unsigned char* end = nullptr;  // what the builder returned
  unsigned char* spec() { return memory->data(); }
};

// Builds a spec of the given order with scale flags and factor; through the
// probe when `geometry` is given, through the exported builder otherwise.
template <class T>
LargeSpec<T> make_spec(const Build& build, int order, int forward_flag, int inverse_flag, T factor,
                       const std::optional<lgprobe_geometry>& geometry);

// One transform; src and dst are interleaved (re, im) arrays.
template <class T>
void run_complex(const Build& build, LargeSpec<T>& spec, const T* src, T* dst, int order, bool inverse,
                 const std::optional<lgprobe_geometry>& geometry);
template <class T>
void run_split(const Build& build, LargeSpec<T>& spec, const T* src_re, const T* src_im, T* dst_re, T* dst_im,
               int order, bool inverse, const std::optional<lgprobe_geometry>& geometry);

std::string geometry_text(const lgprobe_geometry& g, int order);

}  // namespace nxr::test

#endif
