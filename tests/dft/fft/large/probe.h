// The large FFT on a geometry chosen by the test. The probe library compiles
// the large-FFT sources once per processor build, as the core library does,
// and exports for each build nxr_lgprobe_<tag>_<name> entry points that run
// the same code on a geometry passed in, so that nested levels, the
// out-of-place copy and the whole-array reversal are reached at small sizes.
#ifndef NXR_TESTS_FFTLARGE_PROBE_H
#define NXR_TESTS_FFTLARGE_PROBE_H

#include <cstdint>

extern "C" {

struct lgprobe_geometry {
  int leaf_limit;
  int tile_order;
  int tiling_threshold;
  int copy_threshold;
  int copy_chunk_order;
  int stream_threshold;
  int8_t block_order[31];
  int8_t buffer_order[31];
};

// Names of the probe entry points, each "nxr_lgprobe_<tag>_<name>":
//   geometry    void (int single, lgprobe_geometry* out)       the build's own
//   sizes       void (int single, int order, const lgprobe_geometry*,
//                     int32_t* table_bytes, int32_t* work_bytes)
//   build       unsigned char* (int single, unsigned char* spec, int order,
//                     const void* base, int base_order, unsigned char* dst,
//                     const lgprobe_geometry*)
//   complex32 / complex64   void (spec, src, dst, order, work, int inverse,
//                     const lgprobe_geometry*)
//   split32 / split64       void (spec, src_re, src_im, dst_re, dst_im, order,
//                     work, int inverse, const lgprobe_geometry*)
using lgprobe_geometry_fn = void(int, lgprobe_geometry*);
using lgprobe_sizes_fn = void(int, int, const lgprobe_geometry*, int32_t*, int32_t*);
using lgprobe_build_fn = unsigned char*(int, unsigned char*, int, const void*, int, unsigned char*,
                                        const lgprobe_geometry*);
}

template <class T>
using lgprobe_complex_fn = void(const unsigned char*, const T*, T*, int, unsigned char*, int,
                                const lgprobe_geometry*);
template <class T>
using lgprobe_split_fn = void(const unsigned char*, const T*, const T*, T*, T*, int, unsigned char*, int,
                              const lgprobe_geometry*);

#endif
