// The thread-count settings read from the environment. The sequential
// library keeps them but never acts on them; they are visible inside the
// library only (the export list does not carry these names).
#ifndef NXR_SERVICE_THREAD_SETTINGS_H
#define NXR_SERVICE_THREAD_SETTINGS_H

#include <cstdint>

// -1 means "not set".
extern "C" {
extern int32_t __nxr_num_threads;
extern int32_t __nxr_num_stripes;
extern int32_t __nxr_dynamic;
extern int32_t __omp_num_threads;
extern int32_t __nxr_mpi_ppn;
extern int32_t __nxr_mpi_thread_level;
extern int32_t __nxr_blas_num_threads;
extern int32_t __nxr_fft_num_threads;
extern int32_t __nxr_vector_math_num_threads;
extern int32_t __nxr_sparse_num_threads;
}

#endif
