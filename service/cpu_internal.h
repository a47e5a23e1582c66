// What the processor-detection files share inside the service folder: the
// level masks of the feature word and the helpers that read it.
#ifndef NXR_SERVICE_CPU_INTERNAL_H
#define NXR_SERVICE_CPU_INTERNAL_H

#include <cpuid.h>

#include <cstdint>

namespace nxr::service::cpu {

struct leaf {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0;
};

inline leaf cpuid(uint32_t function, uint32_t subleaf = 0) {
  leaf r;
  __cpuid_count(function, subleaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

inline constexpr uint64_t sse2_bit = uint64_t(1) << 6;
inline constexpr uint64_t ssse3_bit = uint64_t(1) << 8;
inline constexpr uint64_t sse4_1_bit = uint64_t(1) << 9;
inline constexpr uint64_t sse4_2_bit = uint64_t(1) << 10;
inline constexpr uint64_t aes_bit = uint64_t(1) << 14;
inline constexpr uint64_t avx_bit = uint64_t(1) << 16;
inline constexpr uint64_t avx512dq_bit = uint64_t(1) << 24;
inline constexpr uint64_t mpx_bit = uint64_t(1) << 36;
// PCLMULQDQ, FMA, BMI1+BMI2, LZCNT and AVX2.
inline constexpr uint64_t avx2_level = 0x9C2000;
// AVX-512 F, ER, PF and CD: the coprocessor-class level.
inline constexpr uint64_t coprocessor_avx512_level = 0x708000000;
// AVX-512 DQ, F, BW and VL: the server level.
inline constexpr uint64_t server_avx512_level = 0x6009000000;

// True when every bit of mask is in the feature word, probing it first if
// it has not been probed yet.
bool has_features(uint64_t mask);
// The feature word, probed if needed.
uint64_t feature_word();
// cpuid leaf 7 reports both the 4FMAPS and 4VNNIW groups; computed once.
bool has_level8_groups();
// The type automatic detection gives with the current enabled-level flags;
// -1 after printing the minimum-requirements messages (the caller ends the
// process).
int automatic_detection();
// The forced type from NXR_DEBUG_CPU_TYPE, read once; false when absent.
bool debug_cpu_type(int& value);

}  // namespace nxr::service::cpu

#endif
