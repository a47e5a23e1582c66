// Processor queries of the primitive layer: the identification-instruction
// wrappers, the largest-cache lookup that decides when a fill bypasses the
// caches, and a seam through which tests answer in the processor's place.
// All of it is untagged: one copy, one remembered cache size per process.
#ifndef NXR_DFT_PRIMITIVES_PROCESSOR_QUERY_H
#define NXR_DFT_PRIMITIVES_PROCESSOR_QUERY_H

#include <cstdint>

#include "common/export.h"

extern "C" {

// Runs the identification instruction (leaf, subleaf) into EAX..EDX.
NXR_EXPORT void nxr_dft_ownGetReg(int regs[4], int leaf, int subleaf);
NXR_EXPORT int nxr_dft_kvq_has_cpuid(void);
NXR_EXPORT int nxr_dft_kvq_max_cpuid_input(void);
// The service layer's vendor test: one configured identification for the
// whole library.
NXR_EXPORT int nxr_dft_kvq_is_GenuineCorvane(void);
// Walks {descriptor, size} pairs up to {0, 0}; the size of the first
// descriptor that leaf 2 reports, or -1.
NXR_EXPORT int nxr_dft_ownGetCacheSize(const int32_t table[][2]);
// Largest data or unified cache in bytes, found once per process:
// 0 found, -8 null argument, 36 no usable identification or another
// vendor, 37 no size found.
NXR_EXPORT int nxr_dft_kvqGetMaxCacheSizeB(int* sizeB);

// Test seam. A non-null `registers` answers every identification query in
// place of the processor and `vendor` answers the vendor test; installing
// or removing either forgets the remembered cache size.
typedef void (*nxr_dft_registers_fn)(int regs[4], int leaf, int subleaf);
typedef int (*nxr_dft_vendor_fn)(void);
NXR_EXPORT void nxr_dft_kvqSetProcessorQuery(nxr_dft_registers_fn registers, nxr_dft_vendor_fn vendor);

}  // extern "C"

#endif
