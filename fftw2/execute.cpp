// Execution entries. Each call finds or builds the committed descriptor for
// its memory layout through the plan's cache, computes on it and hands it
// back; every failure is fatal through fftw_die. A plan of the wrong kind or
// direction is refused before anything is computed: its descriptor's layout
// would read and write the caller's arrays as the other side's element type.
#include "fftw2/public.h"

namespace {

using ComputeFunction = long (*)(dfti_descriptor*, void*, ...);

// The texts one entry passes to fftw_die. The entry itself uses the first two while it checks the
// plan, and run uses the last two, which lets the three entries share run and still name
// themselves in the message.
struct EntryMessages {
  const char* null_plan;
  const char* wrong_plan;
  const char* cannot_commit;
  const char* compute_failed;
};

// The complex wrappers further down end in fftwnd_threads, so a failure in fftw_one, for example,
// is reported under that name as well.
constexpr EntryMessages complex_messages = {
    "fftwnd_threads() called with a NULL plan",
    "fftwnd_threads() called with a real plan; use the rfftwnd functions",
    "Cannot commit plan in fftwnd_threads()",
    "DftiCompute returned error in fftwnd_threads()"};

constexpr EntryMessages real_to_complex_messages = {
    "rfftwnd_threads_real_to_complex() called with a NULL plan",
    "rfftwnd_threads_real_to_complex() needs a real plan created real-to-complex",
    "Cannot commit plan in rfftwnd_threads_real_to_complex()",
    "DftiComputeForward returned error in rfftwnd_threads_real_to_complex()"};

constexpr EntryMessages complex_to_real_messages = {
    "rfftwnd_threads_complex_to_real() called with a NULL plan",
    "rfftwnd_threads_complex_to_real() needs a real plan created complex-to-real",
    "Cannot commit plan in rfftwnd_threads_complex_to_real()",
    "DftiComputeBackward returned error in rfftwnd_threads_complex_to_real()"};

// Shared last step of the three threaded entries. The plan must already be checked for null, kind
// and direction, because in and out arrive here as untyped pointers and nothing below can notice a
// mismatch.
void run(fftw2_plan* plan, ComputeFunction compute, const EntryMessages& messages, int nthreads,
         int howmany, void* in, int istride, int idist, void* out, int ostride, int odist) {
  // The initializer is positional: input stride and distance, output stride and distance, then the
  // transform count and the thread count. All are plain integers, so a swapped pair would still
  // compile and describe the wrong memory.
  const nxr_memory_layout layout = {istride, idist, ostride, odist, howmany, nthreads};
  dfti_descriptor* descriptor = nxr_memory_layout_get(plan, layout);
  if (descriptor == nullptr) fftw_die(messages.cannot_commit);
  // The compute functions take the output array through their variable arguments, so the compiler
  // does not check its type.
  const long status = compute(descriptor, in, out);
  // The descriptor goes back before the status is looked at, so it is returned on the failing path
  // too; status was saved for the check that follows.
  nxr_memory_layout_recycle(plan, descriptor);
  if (status != 0) fftw_die(messages.compute_failed);
}

}  // namespace

// Strides and distances count elements: element j of transform t is at in[j * istride + t *
// idist]. With istride 1 and idist 60, the second transform starts at in + 60. The output
// arguments are passed on unchanged for in-place plans as well.
void fftwnd_threads(int nthreads, fftwnd_plan handle, int howmany, fftw_complex* in, int istride,
                    int idist, fftw_complex* out, int ostride, int odist) {
  fftw2_plan* plan = plan_of(handle);
  if (plan == nullptr) fftw_die(complex_messages.null_plan);
  // Only the kind is checked, since both directions read and write complex elements; the direction
  // stored in the plan then picks the compute function. The null test has to come first because
  // this line reads through the pointer.
  if (plan->kind != fftw2_complex_plan) fftw_die(complex_messages.wrong_plan);
  const ComputeFunction compute =
      plan->direction == FFTW_FORWARD ? DftiComputeForward : DftiComputeBackward;
  run(plan, compute, complex_messages, nthreads, howmany, in, istride, idist, out, ostride, odist);
}

void rfftwnd_threads_real_to_complex(int nthreads, rfftwnd_plan handle, int howmany, fftw_real* in,
                                     int istride, int idist, fftw_complex* out, int ostride,
                                     int odist) {
  fftw2_plan* plan = plan_of(handle);
  if (plan == nullptr) fftw_die(real_to_complex_messages.null_plan);
  // Both conditions are needed: a complex forward plan has the right direction but the wrong
  // element type, and a complex-to-real plan has the right kind but its input and output sides
  // exchanged.
  if (plan->kind != fftw2_real_plan || plan->direction != FFTW_FORWARD)
    fftw_die(real_to_complex_messages.wrong_plan);
  run(plan, DftiComputeForward, real_to_complex_messages, nthreads, howmany, in, istride, idist,
      out, ostride, odist);
}

// Mirror of the real-to-complex entry: here the input stride and distance count complex elements
// and the output ones count reals.
void rfftwnd_threads_complex_to_real(int nthreads, rfftwnd_plan handle, int howmany,
                                     fftw_complex* in, int istride, int idist, fftw_real* out,
                                     int ostride, int odist) {
  fftw2_plan* plan = plan_of(handle);
  if (plan == nullptr) fftw_die(complex_to_real_messages.null_plan);
  if (plan->kind != fftw2_real_plan || plan->direction == FFTW_FORWARD)
    fftw_die(complex_to_real_messages.wrong_plan);
  run(plan, DftiComputeBackward, complex_to_real_messages, nthreads, howmany, in, istride, idist,
      out, ostride, odist);
}

void fftwnd(fftwnd_plan plan, int howmany, fftw_complex* in, int istride, int idist,
            fftw_complex* out, int ostride, int odist) {
  fftwnd_threads(1, plan, howmany, in, istride, idist, out, ostride, odist);
}

// One contiguous transform: count 1 and strides 1. The distances are 0 because there is no second
// transform to step to.
void fftwnd_one(fftwnd_plan plan, fftw_complex* in, fftw_complex* out) {
  fftwnd(plan, 1, in, 1, 0, out, 1, 0);
}

void fftwnd_threads_one(int nthreads, fftwnd_plan plan, fftw_complex* in, fftw_complex* out) {
  fftwnd_threads(nthreads, plan, 1, in, 1, 0, out, 1, 0);
}

// One- and multi-dimensional complex plans are the same record.
void fftw(fftw_plan plan, int howmany, fftw_complex* in, int istride, int idist,
          fftw_complex* out, int ostride, int odist) {
  fftwnd(handle_of<fftwnd_plan>(plan_of(plan)), howmany, in, istride, idist, out, ostride, odist);
}

// Passes through fftw and fftwnd to fftwnd_threads with one thread, so the plan checks are made
// there and not repeated on the way.
void fftw_one(fftw_plan plan, fftw_complex* in, fftw_complex* out) {
  fftw(plan, 1, in, 1, 0, out, 1, 0);
}

void fftw_threads(int nthreads, fftw_plan plan, int howmany, fftw_complex* in, int istride,
                  int idist, fftw_complex* out, int ostride, int odist) {
  fftwnd_threads(nthreads, handle_of<fftwnd_plan>(plan_of(plan)), howmany, in, istride, idist, out,
                 ostride, odist);
}

void fftw_threads_one(int nthreads, fftw_plan plan, fftw_complex* in, fftw_complex* out) {
  fftw_threads(nthreads, plan, 1, in, 1, 0, out, 1, 0);
}

void rfftwnd_real_to_complex(rfftwnd_plan plan, int howmany, fftw_real* in, int istride,
                             int idist, fftw_complex* out, int ostride, int odist) {
  rfftwnd_threads_real_to_complex(1, plan, howmany, in, istride, idist, out, ostride, odist);
}

void rfftwnd_complex_to_real(rfftwnd_plan plan, int howmany, fftw_complex* in, int istride,
                             int idist, fftw_real* out, int ostride, int odist) {
  rfftwnd_threads_complex_to_real(1, plan, howmany, in, istride, idist, out, ostride, odist);
}

void rfftwnd_one_real_to_complex(rfftwnd_plan plan, fftw_real* in, fftw_complex* out) {
  rfftwnd_real_to_complex(plan, 1, in, 1, 0, out, 1, 0);
}

void rfftwnd_one_complex_to_real(rfftwnd_plan plan, fftw_complex* in, fftw_real* out) {
  rfftwnd_complex_to_real(plan, 1, in, 1, 0, out, 1, 0);
}

void rfftwnd_threads_one_real_to_complex(int nthreads, rfftwnd_plan plan, fftw_real* in,
                                         fftw_complex* out) {
  rfftwnd_threads_real_to_complex(nthreads, plan, 1, in, 1, 0, out, 1, 0);
}

// Goes straight to the threaded entry, as the single-threaded wrapper would fix the thread count
// at 1.
void rfftwnd_threads_one_complex_to_real(int nthreads, rfftwnd_plan plan, fftw_complex* in,
                                         fftw_real* out) {
  rfftwnd_threads_complex_to_real(nthreads, plan, 1, in, 1, 0, out, 1, 0);
}
