// Processor queries of the primitive layer: the identification-instruction
// wrappers and feature tests, the largest-cache lookup that decides when a
// fill bypasses the caches, the floating-point environment routines (x87
// control and status words, MXCSR), and a seam through which tests answer
// in the processor's place. All of it is untagged: one copy, one
// remembered cache size per process.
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
// Walks {descriptor, size} pairs up to the first code word 0 (only a
// code's low byte is compared); the size of the first descriptor that
// leaf 2 reports, or -1.
NXR_EXPORT int nxr_dft_ownGetCacheSize(const int32_t table[][2]);
// Largest data or unified cache in bytes, found once per process:
// 0 found, -8 null argument, 36 no usable identification or another
// vendor, 37 no size found.
NXR_EXPORT int nxr_dft_kvqGetMaxCacheSizeB(int* sizeB);

// Feature tests, 0 or 1; every identification read goes through
// nxr_dft_ownGetReg.
NXR_EXPORT int nxr_dft_kvq_has_rdtsc(void);
NXR_EXPORT int nxr_dft_kvq_is_mmx_extension(void);
NXR_EXPORT int nxr_dft_kvq_is_ssx_extension(void);
NXR_EXPORT int nxr_dft_kvq_is_dva_extension(void);
NXR_EXPORT int nxr_dft_kvq_is_htt_extension(void);
NXR_EXPORT int nxr_dft_kvq_is_dvb_extension(void);
NXR_EXPORT int nxr_dft_kvq_is_zr64t_extension(void);
NXR_EXPORT int nxr_dft_kvq_is_dvc_extension(void);
NXR_EXPORT int nxr_dft_kvq_is_sse41_extension(void);
NXR_EXPORT int nxr_dft_kvq_is_sse42_extension(void);
NXR_EXPORT int nxr_dft_kvq_is_movbe(void);
// AVX instructions and the operating system's saving of their registers.
NXR_EXPORT int nxr_dft_kvq_is_avx_extension(void);
NXR_EXPORT int nxr_dft_kvq_get_cores_on_die(void);
// Fills 23 words: family, stepping, model, type, leaf-1 EDX, leaf-2 EAX and
// EDX, MMX, (word 9 left as given), SSE, SSE2, several logical processors,
// SSE3, 64-bit extension, SSSE3, cores on the die, SSE4.1, SSE4.2, extended
// family, extended model, MOVBE, AVX, OSXSAVE.
NXR_EXPORT void nxr_dft_kvq_get_tollix_ident(int32_t record[23]);
NXR_EXPORT uint64_t nxr_dft_kvq_get_tollix_counter(void);

// The x87 control and status words. Values and masks are 16-bit images;
// nxr_dft_kvq_control87, _status87 and _clear87 speak the portable words
// (exception bits 0x1 inexact, 0x2 underflow, 0x4 overflow, 0x8 zero
// divide, 0x10 invalid, 0x80000 denormal; rounding 0x300, precision
// 0x30000, infinity 0x40000).
NXR_EXPORT int nxr_dft_ps_get_cw_fpu(void);
NXR_EXPORT int nxr_dft_ps_set_cw_fpu(int value, int mask);
NXR_EXPORT int nxr_dft_ps_get_sw_fpu(void);
NXR_EXPORT int nxr_dft_ps_clear_fpu(void);
NXR_EXPORT void nxr_dft_kvq_set_cw_fpu(int value);
NXR_EXPORT int nxr_dft_kvq_set_rcpc_fpu(int value, int mask);
NXR_EXPORT uint32_t nxr_dft_kvq_control87(uint32_t value, uint32_t mask);
NXR_EXPORT uint32_t nxr_dft_kvq_status87(void);
NXR_EXPORT uint32_t nxr_dft_kvq_clear87(void);

// MXCSR. Bits the processor does not implement are dropped before a load,
// which would otherwise fault.
NXR_EXPORT uint32_t nxr_dft_ps_get_ssx(void);
NXR_EXPORT uint32_t nxr_dft_ps_set_ssx(uint32_t value, uint32_t mask);
NXR_EXPORT uint32_t nxr_dft_kvq_clear_ssx(void);
NXR_EXPORT void nxr_dft_kvq_set_cw_ssx(uint32_t value);
NXR_EXPORT uint32_t nxr_dft_kvq_set_rc_ssx(uint32_t rc);
NXR_EXPORT int nxr_dft_kvq_tst_daz_ssx(void);

NXR_EXPORT int nxr_dft_kvq_isnan(double x);
NXR_EXPORT int nxr_dft_kvq_finite(double x);

// Test seam. A non-null `registers` answers every identification query in
// place of the processor and `vendor` answers the vendor test; installing
// or removing either forgets the remembered cache size.
typedef void (*nxr_dft_registers_fn)(int regs[4], int leaf, int subleaf);
typedef int (*nxr_dft_vendor_fn)(void);
NXR_EXPORT void nxr_dft_kvqSetProcessorQuery(nxr_dft_registers_fn registers, nxr_dft_vendor_fn vendor);

}  // extern "C"

#endif
