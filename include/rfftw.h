/* FFTW 2.x real interface of libnxrfft2, in double precision.

   Multi-dimensional real plans (rank 1 to 7) keep the non-redundant half of
   the spectrum as complex values: the last dimension of length n holds
   n/2 + 1 complex values. In place, each real row is padded to 2 * (n/2 + 1)
   reals so that it can hold its complex row. Strides and distances count
   elements of each side's own type (reals or complex values). Results are
   not scaled. One-dimensional half-complex plans (rfftw_create_plan) are not
   offered: their constructors answer NULL and their execution entries end
   the process through fftw_die(). */
#ifndef NXR_RFFTW_H
#define NXR_RFFTW_H

#include "fftw.h"

#ifdef __cplusplus
extern "C" {
#endif

#define FFTW_REAL_TO_COMPLEX FFTW_FORWARD
#define FFTW_COMPLEX_TO_REAL FFTW_BACKWARD

typedef struct rfftw_plan_record* rfftw_plan;
typedef struct rfftwnd_plan_record* rfftwnd_plan;

/* One-dimensional half-complex transforms: not supported. */
rfftw_plan rfftw_create_plan(int n, fftw_direction dir, int flags);
rfftw_plan rfftw_create_plan_specific(int n, fftw_direction dir, int flags, fftw_real* in,
                                      int istride, fftw_real* out, int ostride);
void rfftw_destroy_plan(rfftw_plan plan);
void rfftw(rfftw_plan plan, int howmany, fftw_real* in, int istride, int idist, fftw_real* out,
           int ostride, int odist);
void rfftw_one(rfftw_plan plan, fftw_real* in, fftw_real* out);
void rfftw_threads(int nthreads, rfftw_plan plan, int howmany, fftw_real* in, int istride,
                   int idist, fftw_real* out, int ostride, int odist);
void rfftw_threads_one(int nthreads, rfftw_plan plan, fftw_real* in, fftw_real* out);
void rfftw_executor_simple(int n, fftw_real* in, fftw_real* out, void* plan, int istride,
                           int ostride);
void rfftw_print_plan(rfftw_plan plan);
void rfftw_fprint_plan(FILE* file, rfftw_plan plan);

/* Multi-dimensional real plans. */
rfftwnd_plan rfftw2d_create_plan(int nx, int ny, fftw_direction dir, int flags);
rfftwnd_plan rfftw2d_create_plan_specific(int nx, int ny, fftw_direction dir, int flags,
                                          fftw_real* in, int istride, fftw_real* out,
                                          int ostride);
rfftwnd_plan rfftw3d_create_plan(int nx, int ny, int nz, fftw_direction dir, int flags);
rfftwnd_plan rfftw3d_create_plan_specific(int nx, int ny, int nz, fftw_direction dir, int flags,
                                          fftw_real* in, int istride, fftw_real* out,
                                          int ostride);
rfftwnd_plan rfftwnd_create_plan(int rank, const int* n, fftw_direction dir, int flags);
rfftwnd_plan rfftwnd_create_plan_specific(int rank, const int* n, fftw_direction dir, int flags,
                                          fftw_real* in, int istride, fftw_real* out,
                                          int ostride);
void rfftwnd_destroy_plan(rfftwnd_plan plan);

/* Execution: a real-to-complex plan through the real-to-complex entries, a
   complex-to-real plan through the complex-to-real entries. In place, only
   `in` is used. */
void rfftwnd_real_to_complex(rfftwnd_plan plan, int howmany, fftw_real* in, int istride,
                             int idist, fftw_complex* out, int ostride, int odist);
void rfftwnd_complex_to_real(rfftwnd_plan plan, int howmany, fftw_complex* in, int istride,
                             int idist, fftw_real* out, int ostride, int odist);
void rfftwnd_one_real_to_complex(rfftwnd_plan plan, fftw_real* in, fftw_complex* out);
void rfftwnd_one_complex_to_real(rfftwnd_plan plan, fftw_complex* in, fftw_real* out);

void rfftwnd_threads_real_to_complex(int nthreads, rfftwnd_plan plan, int howmany, fftw_real* in,
                                     int istride, int idist, fftw_complex* out, int ostride,
                                     int odist);
void rfftwnd_threads_complex_to_real(int nthreads, rfftwnd_plan plan, int howmany,
                                     fftw_complex* in, int istride, int idist, fftw_real* out,
                                     int ostride, int odist);
void rfftwnd_threads_one_real_to_complex(int nthreads, rfftwnd_plan plan, fftw_real* in,
                                         fftw_complex* out);
void rfftwnd_threads_one_complex_to_real(int nthreads, rfftwnd_plan plan, fftw_complex* in,
                                         fftw_real* out);

void rfftwnd_print_plan(rfftwnd_plan plan);
void rfftwnd_fprint_plan(FILE* file, rfftwnd_plan plan);

#ifdef __cplusplus
}
#endif

#endif
