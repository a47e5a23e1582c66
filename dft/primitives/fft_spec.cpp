// Power-of-two FFT spec, single precision: sizes, initialisation, release,
// and the bit-reversal index table of the in-cache cores. The logic is
// shared with double precision in fft_spec_setup.h.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/fft_spec.h"
#include "dft/primitives/fft_spec_setup.h"

using namespace NXR_BUILD_NS;
using namespace NXR_BUILD_NS::fft_spec_setup;

extern "C" {

uint8_t* NXR_DFT(kvqs_initTabBitRevNorm)(int order, int32_t* table) {
  if (order < 2) return reinterpret_cast<uint8_t*>(table);
  const int bits = order - 2;
  const int64_t count = int64_t{1} << bits;
  // Reversed counter: the running reversed value drops its set bits from
  // the top down while they are set, then gains the first clear one.
  int64_t reversed = 0;
  for (int64_t k = 0; k < count; ++k) {
    table[k] = static_cast<int32_t>(2 * reversed);
    int64_t bit = count >> 1;
    while (bit > 0 && (reversed & bit)) {
      reversed ^= bit;
      bit >>= 1;
    }
    reversed |= bit;
  }
  table[count] = 0;
  return reinterpret_cast<uint8_t*>(align_64(table + count + 1));
}

int NXR_DFT(kvqsFFTGetSize_C_32fc)(int order, int flag, int, int32_t* spec_bytes,
                                   int32_t* init_bytes, int32_t* work_bytes) {
  return complex_size<float>(order, flag, spec_bytes, init_bytes, work_bytes);
}
int NXR_DFT(kvqsFFTGetSize_C_32f)(int order, int flag, int hint, int32_t* spec_bytes,
                                  int32_t* init_bytes, int32_t* work_bytes) {
  return NXR_DFT(kvqsFFTGetSize_C_32fc)(order, flag, hint, spec_bytes, init_bytes, work_bytes);
}
int NXR_DFT(kvqsFFTGetSize_R_32f)(int order, int flag, int, int32_t* spec_bytes,
                                  int32_t* init_bytes, int32_t* work_bytes) {
  return real_size<float>(order, flag, spec_bytes, init_bytes, work_bytes);
}

int NXR_DFT(kvqsFFTInit_C_32fc)(void** result, int order, int flag, int hint, uint8_t* spec_memory,
                                uint8_t* init_buffer) {
  return init_interleaved<float>(result, order, flag, hint, spec_memory, init_buffer);
}
int NXR_DFT(kvqsFFTInit_C_32f)(void** result, int order, int flag, int hint, uint8_t* spec_memory,
                               uint8_t* init_buffer) {
  return init_split<float>(result, order, flag, hint, spec_memory, init_buffer);
}
int NXR_DFT(kvqsFFTInit_R_32f)(void** result, int order, int flag, int hint, uint8_t* spec_memory,
                               uint8_t* init_buffer) {
  return init_real<float>(result, order, flag, hint, spec_memory, init_buffer);
}

int NXR_DFT(kvqsFFTInitAlloc_C_32fc)(void** result, int order, int flag, int hint) {
  return init_allocated<float>(result, order, flag, hint, NXR_DFT(kvqsFFTGetSize_C_32fc),
                               init_interleaved<float>);
}
int NXR_DFT(kvqsFFTInitAlloc_C_32f)(void** result, int order, int flag, int hint) {
  return init_allocated<float>(result, order, flag, hint, NXR_DFT(kvqsFFTGetSize_C_32fc),
                               init_split<float>);
}
int NXR_DFT(kvqsFFTInitAlloc_R_32f)(void** result, int order, int flag, int hint) {
  return init_allocated<float>(result, order, flag, hint, NXR_DFT(kvqsFFTGetSize_R_32f),
                               init_real<float>);
}

int NXR_DFT(kvqsFFTFree_C_32fc)(void* spec) { return release<float>(spec, fft_kind_complex_32f); }
int NXR_DFT(kvqsFFTFree_C_32f)(void* spec) { return release<float>(spec, fft_kind_split_32f); }
int NXR_DFT(kvqsFFTFree_R_32f)(void* spec) { return release<float>(spec, fft_kind_real_32f); }

int NXR_DFT(kvqsFFTGetBufSize_C_32fc)(const void* spec, int32_t* bytes) {
  return buffer_size<float>(spec, bytes, fft_kind_complex_32f);
}
int NXR_DFT(kvqsFFTGetBufSize_C_32f)(const void* spec, int32_t* bytes) {
  return buffer_size<float>(spec, bytes, fft_kind_split_32f);
}
int NXR_DFT(kvqsFFTGetBufSize_R_32f)(const void* spec, int32_t* bytes) {
  return buffer_size<float>(spec, bytes, fft_kind_real_32f);
}

}  // extern "C"
