/* FFTW 2.x complex interface of libnxrfft2, in double precision.

   A plan describes one transform shape (lengths, direction, placement and
   the strides given at creation); execution calls may pass other strides,
   distances, batch counts and thread counts. Results are not scaled: a
   forward then a backward transform multiplies the data by the product of
   the lengths. Constructors answer NULL on failure; execution errors and
   exhausted memory end the process through fftw_die().

   Link with -lnxrfft2 (it brings libnxrcore along). */
#ifndef NXR_FFTW_H
#define NXR_FFTW_H

#include <stddef.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef double fftw_real;

typedef struct {
  fftw_real re, im;
} fftw_complex;

#define c_re(c) ((c).re)
#define c_im(c) ((c).im)

typedef enum { FFTW_FORWARD = -1, FFTW_BACKWARD = 1 } fftw_direction;

typedef enum { FFTW_SUCCESS = 0, FFTW_FAILURE = -1 } fftw_status;

/* Plan flags. Only FFTW_IN_PLACE changes what a plan does; the others are
   accepted for source compatibility. */
#define FFTW_ESTIMATE (0)
#define FFTW_MEASURE (1)
#define FFTW_OUT_OF_PLACE (0)
#define FFTW_IN_PLACE (8)
#define FFTW_USE_WISDOM (16)
#define FFTW_THREADSAFE (128)

/* Opaque plan handles: complex plans of one and of several dimensions. */
typedef struct fftw_plan_record* fftw_plan;
typedef struct fftwnd_plan_record* fftwnd_plan;

/* Memory and error hooks: NULL until the application assigns them. All
   plan memory goes through fftw_malloc()/fftw_free(); a malloc hook that
   answers NULL makes the constructors answer NULL. fftw_die() calls the die
   hook, then prints "fftw_die: <message>" on standard error and exits with
   status 1. */
extern void* (*fftw_malloc_hook)(size_t size);
extern void (*fftw_free_hook)(void* block);
extern void (*fftw_die_hook)(const char* message);

void* fftw_malloc(size_t size);
void fftw_free(void* block);
#if defined(__GNUC__)
__attribute__((noreturn))
#endif
void fftw_die(const char* message);

/* One-dimensional complex plans. */
fftw_plan fftw_create_plan(int n, fftw_direction dir, int flags);
fftw_plan fftw_create_plan_specific(int n, fftw_direction dir, int flags, fftw_complex* in,
                                    int istride, fftw_complex* out, int ostride);
void fftw_destroy_plan(fftw_plan plan);

/* Multi-dimensional complex plans (rank 1 to 7, lengths row-major). */
fftwnd_plan fftw2d_create_plan(int nx, int ny, fftw_direction dir, int flags);
fftwnd_plan fftw2d_create_plan_specific(int nx, int ny, fftw_direction dir, int flags,
                                        fftw_complex* in, int istride, fftw_complex* out,
                                        int ostride);
fftwnd_plan fftw3d_create_plan(int nx, int ny, int nz, fftw_direction dir, int flags);
fftwnd_plan fftw3d_create_plan_specific(int nx, int ny, int nz, fftw_direction dir, int flags,
                                        fftw_complex* in, int istride, fftw_complex* out,
                                        int ostride);
fftwnd_plan fftwnd_create_plan(int rank, const int* n, fftw_direction dir, int flags);
fftwnd_plan fftwnd_create_plan_specific(int rank, const int* n, fftw_direction dir, int flags,
                                        fftw_complex* in, int istride, fftw_complex* out,
                                        int ostride);
void fftwnd_destroy_plan(fftwnd_plan plan);

/* Execution. In place, only `in` is used. */
void fftw(fftw_plan plan, int howmany, fftw_complex* in, int istride, int idist,
          fftw_complex* out, int ostride, int odist);
void fftw_one(fftw_plan plan, fftw_complex* in, fftw_complex* out);
void fftwnd(fftwnd_plan plan, int howmany, fftw_complex* in, int istride, int idist,
            fftw_complex* out, int ostride, int odist);
void fftwnd_one(fftwnd_plan plan, fftw_complex* in, fftw_complex* out);

/* Thread variants: the same transforms with a thread count. The library is
   sequential and runs every transform on the calling thread. */
int fftw_threads_init(void);
void fftw_threads(int nthreads, fftw_plan plan, int howmany, fftw_complex* in, int istride,
                  int idist, fftw_complex* out, int ostride, int odist);
void fftw_threads_one(int nthreads, fftw_plan plan, fftw_complex* in, fftw_complex* out);
void fftwnd_threads(int nthreads, fftwnd_plan plan, int howmany, fftw_complex* in, int istride,
                    int idist, fftw_complex* out, int ostride, int odist);
void fftwnd_threads_one(int nthreads, fftwnd_plan plan, fftw_complex* in, fftw_complex* out);

/* Wisdom is not kept: exports write nothing, imports fail. */
void fftw_export_wisdom(void (*emitter)(char c, void* data), void* data);
void fftw_export_wisdom_to_file(FILE* output_file);
char* fftw_export_wisdom_to_string(void);
void fftw_forget_wisdom(void);
fftw_status fftw_import_wisdom(int (*get_input)(void* data), void* data);
fftw_status fftw_import_wisdom_from_file(FILE* input_file);
fftw_status fftw_import_wisdom_from_string(const char* input_string);

/* Plan printing and memory statistics print nothing. */
void fftw_print_plan(fftw_plan plan);
void fftw_fprint_plan(FILE* file, fftw_plan plan);
void fftwnd_print_plan(fftwnd_plan plan);
void fftwnd_fprint_plan(FILE* file, fftwnd_plan plan);
void fftw_check_memory_leaks(void);
void fftw_print_max_memory_usage(void);

/* Size in bytes of fftw_real: 8. */
int fftw_sizeof_fftw_real(void);

#ifdef __cplusplus
}
#endif

#endif
