// What the rest of the library may use of the service layer's view of the
// machine: sine-cosine pairs for table builders, processor topology, cache
// sizes, the time-stamp counter timers and the clock frequency.
#ifndef NXR_SERVICE_MACHINE_H
#define NXR_SERVICE_MACHINE_H

#include <cstdint>

#include "common/export.h"

extern "C" {

// Both values of one angle from one call; every finite argument is accepted
// and the results are within one unit in the last place.
NXR_EXPORT void nxr_serv_libm_sincosf(float x, float* sine, float* cosine);
NXR_EXPORT void nxr_serv_libm_sincos(double x, double* sine, double* cosine);

// Reduces |x| modulo pi/4: *reduced = |x| - k*pi/4 in [-pi/4, pi/4] with k
// even, and the answer is the octant count (floor(|x|*4/pi) + 1) mod 8, whose
// even part is k mod 8.
NXR_EXPORT int nxr_serv_libm_sincosf_reduce(double* reduced, float x);
// The same for a double argument (|x| is taken), the reduced argument as an
// unevaluated sum head + tail carrying about 100 significant bits.
NXR_EXPORT int nxr_serv_libm_sincos_reduce(double x, double* head, double* tail);

// Processor topology, detected once per process.
NXR_EXPORT int nxr_serv_get_ncpus();
NXR_EXPORT int nxr_serv_get_ncorespercpu();
NXR_EXPORT int nxr_serv_get_nlogicalcores();
NXR_EXPORT int nxr_serv_get_ht();

// Cache table: number of levels known, then the sizes in bytes of levels 1
// to 4 (data or unified caches only).
NXR_EXPORT void nxr_serv_cache_info(int64_t* table);
// Level 0 asks for the last known level; levels outside the table answer
// all bits set.
NXR_EXPORT uint64_t nxr_serv_get_cache_size(int level);

// Time-stamp counter, read after a serialising instruction.
NXR_EXPORT uint64_t nxr_serv_get_cpu_clocks(uint64_t* clocks);
// Counter frequency in GHz, calibrated once against the wall clock.
NXR_EXPORT double nxr_serv_get_clocks_frequency();
// Seconds from an arbitrary origin; only differences are meaningful.
NXR_EXPORT double nxr_serv_dsecnd();
NXR_EXPORT float nxr_serv_second();
// Nominal clock from the brand string or "/proc/cpuinfo", in GHz.
NXR_EXPORT double nxr_serv_get_max_cpu_frequency();
// Measured rate of dependent decrements, in GHz.
NXR_EXPORT double nxr_serv_get_cpu_frequency();

}  // extern "C"

#endif
