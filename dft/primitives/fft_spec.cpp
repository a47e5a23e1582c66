// Power-of-two FFT spec: sizes, initialisation, release, in both
// precisions, and the bit-reversal index table of the in-cache cores. The
// logic is written once over the precision in fft_spec_setup.h; the entry
// points below only bind each precision's names to it.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/fft_spec.h"
#include "dft/primitives/fft_spec_setup.h"

using namespace NXR_BUILD_NS;
using namespace NXR_BUILD_NS::fft_spec_setup;

extern "C" {

// Builds the index table that the in-cache cores use for bit reversal, and stamps the C entry
// points for sizing, initialising and releasing specs in both precisions. The table is filled by a
// counter that runs in reversed bit order, so no index is reversed from scratch. The entry points
// hold no logic: each picks a precision, a data layout and, where needed, a kind tag, then returns
// the result of a template from fft_spec_setup.h. A caller either asks for sizes and supplies the
// memory, or uses the allocating form, which is given the matching size and initialisation
// functions.
uint8_t* NXR_DFT(kvqs_initTabBitRevNorm)(int order, int32_t* table) {
  // Returns the pointer as it came, without rounding it up to 64 bytes. The early exit also keeps
  // the shift below from getting a negative count, as order 1 would give -1.
  if (order < 2) return reinterpret_cast<uint8_t*>(table);
  const int bits = order - 2;
  // A quarter of the transform's points. Order 5 has 32 points, 3 bits and 8 entries: 0, 8, 4, 12,
  // 2, 10, 6, 14.
  const int64_t count = int64_t{1} << bits;
  // Reversed counter: the running reversed value drops its set bits from
  // the top down while they are set, then gains the first clear one.
  int64_t reversed = 0;
  // On entry to each round, reversed holds the reversal of k in the given number of bits; the rest
  // of the body moves it on to that of k + 1.
  for (int64_t k = 0; k < count; ++k) {
    // Entries are doubled, so they are always even. The largest is 2 * (count - 1), which is 65534
    // at order 17 and well within 32 bits.
    table[k] = static_cast<int32_t>(2 * reversed);
    // The top bit of the reversed value plays the part of the lowest bit of k. At order 2 count is
    // 1, so bit starts at 0, the loop is skipped and the table is 0, 0.
    int64_t bit = count >> 1;
    // This is a carry that runs downwards. With 3 bits, going from k = 3 to 4, reversed is 6: bit
    // 4 is cleared, then bit 2, and the loop stops at bit 1, which gives 1. The test for bit > 0
    // ends the walk when every bit was set.
    while (bit > 0 && (reversed & bit)) {
      reversed ^= bit;
      bit >>= 1;
    }
    // After the last k all bits have been cleared and bit is 0, so this leaves reversed at 0 and
    // sets nothing out of range.
    reversed |= bit;
  }
  // The closing zero needs room for count + 1 entries. Entry 0 is also zero, so the first zero met
  // from the start is not the end.
  table[count] = 0;
  // The closing entry counts towards the rounding. From an aligned table, order 5 uses 36 bytes
  // and returns 64 bytes on; order 6 uses 68 bytes and returns 128 bytes on.
  return reinterpret_cast<uint8_t*>(align_64(table + count + 1));
}

// P names the split and real entries, PC the interleaved ones. Split and interleaved specs share
// one size: the split query forwards to the interleaved one, and the split allocating form passes
// that same query on, so a change to either layout's needs has to be made in complex_size. The
// size queries for interleaved and real data leave the hint unnamed and unused, while
// initialisation passes it on. Release and buffer size differ between layouts only in the kind
// they pass.
#define NXR_FFT_SPEC_SETUP(Real, P, PC)                                                              \
  int NXR_DFT(kvqsFFTGetSize_C_##PC)(int order, int flag, int, int32_t* spec_bytes,                \
                                     int32_t* init_bytes, int32_t* work_bytes) {                   \
    return complex_size<Real>(order, flag, spec_bytes, init_bytes, work_bytes);                    \
  }                                                                                                \
  int NXR_DFT(kvqsFFTGetSize_C_##P)(int order, int flag, int hint, int32_t* spec_bytes,            \
                                    int32_t* init_bytes, int32_t* work_bytes) {                    \
    return NXR_DFT(kvqsFFTGetSize_C_##PC)(order, flag, hint, spec_bytes, init_bytes, work_bytes);  \
  }                                                                                                \
  int NXR_DFT(kvqsFFTGetSize_R_##P)(int order, int flag, int, int32_t* spec_bytes,                 \
                                    int32_t* init_bytes, int32_t* work_bytes) {                    \
    return real_size<Real>(order, flag, spec_bytes, init_bytes, work_bytes);                       \
  }                                                                                                \
                                                                                                   \
  int NXR_DFT(kvqsFFTInit_C_##PC)(void** result, int order, int flag, int hint,                    \
                                  uint8_t* spec_memory, uint8_t* init_buffer) {                    \
    return init_interleaved<Real>(result, order, flag, hint, spec_memory, init_buffer);            \
  }                                                                                                \
  int NXR_DFT(kvqsFFTInit_C_##P)(void** result, int order, int flag, int hint,                     \
                                 uint8_t* spec_memory, uint8_t* init_buffer) {                     \
    return init_split<Real>(result, order, flag, hint, spec_memory, init_buffer);                  \
  }                                                                                                \
  int NXR_DFT(kvqsFFTInit_R_##P)(void** result, int order, int flag, int hint,                     \
                                 uint8_t* spec_memory, uint8_t* init_buffer) {                     \
    return init_real<Real>(result, order, flag, hint, spec_memory, init_buffer);                   \
  }                                                                                                \
                                                                                                   \
  int NXR_DFT(kvqsFFTInitAlloc_C_##PC)(void** result, int order, int flag, int hint) {             \
    return init_allocated<Real>(result, order, flag, hint, NXR_DFT(kvqsFFTGetSize_C_##PC),         \
                                init_interleaved<Real>);                                           \
  }                                                                                                \
  int NXR_DFT(kvqsFFTInitAlloc_C_##P)(void** result, int order, int flag, int hint) {              \
    return init_allocated<Real>(result, order, flag, hint, NXR_DFT(kvqsFFTGetSize_C_##PC),         \
                                init_split<Real>);                                                 \
  }                                                                                                \
  int NXR_DFT(kvqsFFTInitAlloc_R_##P)(void** result, int order, int flag, int hint) {              \
    return init_allocated<Real>(result, order, flag, hint, NXR_DFT(kvqsFFTGetSize_R_##P),          \
                                init_real<Real>);                                                  \
  }                                                                                                \
                                                                                                   \
  int NXR_DFT(kvqsFFTFree_C_##PC)(void* spec) {                                                    \
    return release<Real>(spec, fft_engine<Real>::complex_kind);                                    \
  }                                                                                                \
  int NXR_DFT(kvqsFFTFree_C_##P)(void* spec) {                                                     \
    return release<Real>(spec, fft_engine<Real>::split_kind);                                      \
  }                                                                                                \
  int NXR_DFT(kvqsFFTFree_R_##P)(void* spec) {                                                     \
    return release<Real>(spec, fft_engine<Real>::real_kind);                                       \
  }                                                                                                \
                                                                                                   \
  int NXR_DFT(kvqsFFTGetBufSize_C_##PC)(const void* spec, int32_t* bytes) {                        \
    return buffer_size<Real>(spec, bytes, fft_engine<Real>::complex_kind);                         \
  }                                                                                                \
  int NXR_DFT(kvqsFFTGetBufSize_C_##P)(const void* spec, int32_t* bytes) {                         \
    return buffer_size<Real>(spec, bytes, fft_engine<Real>::split_kind);                           \
  }                                                                                                \
  int NXR_DFT(kvqsFFTGetBufSize_R_##P)(const void* spec, int32_t* bytes) {                         \
    return buffer_size<Real>(spec, bytes, fft_engine<Real>::real_kind);                            \
  }

// No signature in this list mentions Real, so pairing float with the 64f names would still compile
// and would set up specs of the wrong precision. The names and parameters must also match the list
// in fft_spec.h.
NXR_FFT_SPEC_SETUP(float, 32f, 32fc)
NXR_FFT_SPEC_SETUP(double, 64f, 64fc)
#undef NXR_FFT_SPEC_SETUP

}  // extern "C"
