// Power-of-two FFT spec, double precision: sizes, initialisation, release.
// The logic is shared with single precision in fft_spec_setup.h; the
// routing by order of this build is fft_routing<double>.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/fft64_spec.h"
#include "dft/primitives/fft_spec_setup.h"

using namespace NXR_BUILD_NS;
using namespace NXR_BUILD_NS::fft_spec_setup;

extern "C" {

// Exports the sizing, initialisation, release and buffer-size calls of the double-precision spec
// as C functions, each ending in a shared template instantiated for double. A caller either asks
// for the sizes and hands its own memory to an Init call, or uses an InitAlloc call that takes no
// memory. The spec then travels as a void pointer, so the function called, not an argument, says
// which kind it is. The sizing calls ignore the hint, so sizes follow from order and flag alone.
int NXR_DFT(kvqsFFTGetSize_C_64fc)(int order, int flag, int, int32_t* spec_bytes,
                                   int32_t* init_bytes, int32_t* work_bytes) {
  return complex_size<double>(order, flag, spec_bytes, init_bytes, work_bytes);
}
// Split data takes the same three sizes as interleaved data, so a change to the interleaved sizing
// reaches both kinds.
int NXR_DFT(kvqsFFTGetSize_C_64f)(int order, int flag, int hint, int32_t* spec_bytes,
                                  int32_t* init_bytes, int32_t* work_bytes) {
  return NXR_DFT(kvqsFFTGetSize_C_64fc)(order, flag, hint, spec_bytes, init_bytes, work_bytes);
}
int NXR_DFT(kvqsFFTGetSize_R_64f)(int order, int flag, int, int32_t* spec_bytes,
                                  int32_t* init_bytes, int32_t* work_bytes) {
  return real_size<double>(order, flag, spec_bytes, init_bytes, work_bytes);
}

// Unlike the sizing calls, the Init calls do pass hint on, so it may differ from the one given
// when sizing without making the sizes wrong.
int NXR_DFT(kvqsFFTInit_C_64fc)(void** result, int order, int flag, int hint, uint8_t* spec_memory,
                                uint8_t* init_buffer) {
  return init_interleaved<double>(result, order, flag, hint, spec_memory, init_buffer);
}
int NXR_DFT(kvqsFFTInit_C_64f)(void** result, int order, int flag, int hint, uint8_t* spec_memory,
                               uint8_t* init_buffer) {
  return init_split<double>(result, order, flag, hint, spec_memory, init_buffer);
}
int NXR_DFT(kvqsFFTInit_R_64f)(void** result, int order, int flag, int hint, uint8_t* spec_memory,
                               uint8_t* init_buffer) {
  return init_real<double>(result, order, flag, hint, spec_memory, init_buffer);
}

// The sizing and init functions go in as a pair and must belong together: the first sets how much
// memory the second may fill.
int NXR_DFT(kvqsFFTInitAlloc_C_64fc)(void** result, int order, int flag, int hint) {
  return init_allocated<double>(result, order, flag, hint, NXR_DFT(kvqsFFTGetSize_C_64fc),
                               init_interleaved<double>);
}
// Naming the interleaved sizing here is equivalent to naming the split one, which only forwards to
// it.
int NXR_DFT(kvqsFFTInitAlloc_C_64f)(void** result, int order, int flag, int hint) {
  return init_allocated<double>(result, order, flag, hint, NXR_DFT(kvqsFFTGetSize_C_64fc),
                               init_split<double>);
}
int NXR_DFT(kvqsFFTInitAlloc_R_64f)(void** result, int order, int flag, int hint) {
  return init_allocated<double>(result, order, flag, hint, NXR_DFT(kvqsFFTGetSize_R_64f),
                               init_real<double>);
}

// The untyped pointer does not show its kind to the compiler, so the constant passed must be the
// one for the Init family that made the spec.
int NXR_DFT(kvqsFFTFree_C_64fc)(void* spec) { return release<double>(spec, fft_kind_complex_64f); }
int NXR_DFT(kvqsFFTFree_C_64f)(void* spec) { return release<double>(spec, fft_kind_split_64f); }
int NXR_DFT(kvqsFFTFree_R_64f)(void* spec) { return release<double>(spec, fft_kind_real_64f); }

// Works from a finished spec instead of order and flag, so it can only follow initialisation.
int NXR_DFT(kvqsFFTGetBufSize_C_64fc)(const void* spec, int32_t* bytes) {
  return buffer_size<double>(spec, bytes, fft_kind_complex_64f);
}
int NXR_DFT(kvqsFFTGetBufSize_C_64f)(const void* spec, int32_t* bytes) {
  return buffer_size<double>(spec, bytes, fft_kind_split_64f);
}
int NXR_DFT(kvqsFFTGetBufSize_R_64f)(const void* spec, int32_t* bytes) {
  return buffer_size<double>(spec, bytes, fft_kind_real_64f);
}

}  // extern "C"
