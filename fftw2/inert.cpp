// Entries of the interface that this library does not carry out. Plans are
// decided by the descriptor interface at creation, so there is no wisdom to
// keep and nothing to measure or print. One-dimensional half-complex real
// transforms need a storage layout the descriptor interface does not offer:
// their constructors answer NULL and their execution entries are fatal.
#include "fftw2/public.h"

void fftw_export_wisdom(void (*)(char, void*), void*) {}
void fftw_export_wisdom_to_file(FILE*) {}
char* fftw_export_wisdom_to_string(void) { return nullptr; }
void fftw_forget_wisdom(void) {}
fftw_status fftw_import_wisdom(int (*)(void*), void*) { return FFTW_FAILURE; }
fftw_status fftw_import_wisdom_from_file(FILE*) { return FFTW_FAILURE; }
fftw_status fftw_import_wisdom_from_string(const char*) { return FFTW_FAILURE; }

void fftw_print_plan(fftw_plan) {}
void fftw_fprint_plan(FILE*, fftw_plan) {}
void fftwnd_print_plan(fftwnd_plan) {}
void fftwnd_fprint_plan(FILE*, fftwnd_plan) {}
void rfftw_print_plan(rfftw_plan) {}
void rfftw_fprint_plan(FILE*, rfftw_plan) {}
void rfftwnd_print_plan(rfftwnd_plan) {}
void rfftwnd_fprint_plan(FILE*, rfftwnd_plan) {}

void fftw_check_memory_leaks(void) {}
void fftw_print_max_memory_usage(void) {}

int fftw_threads_init(void) { return 0; }

int fftw_sizeof_fftw_real(void) { return static_cast<int>(sizeof(fftw_real)); }

rfftw_plan rfftw_create_plan_specific(int, fftw_direction, int, fftw_real*, int, fftw_real*, int) {
  return nullptr;
}

rfftw_plan rfftw_create_plan(int n, fftw_direction dir, int flags) {
  return rfftw_create_plan_specific(n, dir, flags, nullptr, 1, nullptr, 1);
}

void rfftw(rfftw_plan, int, fftw_real*, int, int, fftw_real*, int, int) {
  fftw_die(
      "rfftw() is not implemented because Corvane(R) NXR DFTI doesn't support half-complex data "
      "layout");
}

void rfftw_one(rfftw_plan plan, fftw_real* in, fftw_real* out) {
  rfftw(plan, 1, in, 1, 0, out, 1, 0);
}

void rfftw_threads(int, rfftw_plan plan, int howmany, fftw_real* in, int istride, int idist,
                   fftw_real* out, int ostride, int odist) {
  rfftw(plan, howmany, in, istride, idist, out, ostride, odist);
}

void rfftw_threads_one(int nthreads, rfftw_plan plan, fftw_real* in, fftw_real* out) {
  rfftw_threads(nthreads, plan, 1, in, 1, 0, out, 1, 0);
}

void rfftw_executor_simple(int, fftw_real*, fftw_real*, void*, int, int) {
  fftw_die("rfftw_executor_simple() unimplemented");
}
