// Plan constructors and destroy functions. A plan is created complete: its
// own descriptor is committed before the constructor returns, and every
// failure answers NULL after destroying the partly built record, without a
// message.
#include <cstring>

#include "fftw2/public.h"

namespace {

constexpr int complex_domain = DFTI_VAL_COMPLEX;
constexpr int real_domain = DFTI_VAL_REAL;
constexpr int plan_precision = DFTI_VAL_DOUBLE;  // fftw_real is double
constexpr int in_place_flag = FFTW_IN_PLACE;

// Everything a failure path may touch is written before the first step that
// can fail, so a partly built record can always be destroyed.
fftw2_plan* new_record(fftw2_plan_kind kind, int rank, fftw_direction dir, int flags,
                       int istride, int ostride) {
  // The block arrives uninitialised and no constructor runs, so each field must be assigned below;
  // a field added to the record needs its own line here. Only an installed malloc hook can make
  // this NULL.
  auto* plan = static_cast<fftw2_plan*>(fftw_malloc(sizeof(fftw2_plan)));
  if (plan == nullptr) return nullptr;
  plan->descriptor = nullptr;
  plan->direction = static_cast<std::int32_t>(dir);
  // Holds 8 or 0, not 1 or 0, so test it for nonzero: flags of 9 (FFTW_MEASURE with FFTW_IN_PLACE)
  // give 8.
  plan->in_place = flags & in_place_flag;
  plan->rank = rank;
  plan->istride = istride;
  // With howmany 1 and the distances at 0, these fields form the layout the cache compares first.
  // A single-transform call with distances 0 and the same strides and thread count therefore runs
  // on the plan's own descriptor and takes no slot.
  plan->idist = 0;
  plan->ostride = ostride;
  plan->odist = 0;
  plan->lengths = nullptr;
  plan->howmany = 1;
  // Part of the layout key as well: an execution asking for another thread count does not match
  // the plan's own descriptor and gets one from the cache.
  plan->nthreads = NXR_Domain_Get_Max_Threads(2);
  plan->kind = kind;
  nxr_memory_layout_init(plan);
  return plan;
}

// Shape checks and the lengths block. Ranks outside 1 to 7 are refused here,
// before the lengths block is sized from them; lengths below 1 are refused
// whatever creator the rank would reach.
bool copy_lengths(fftw2_plan* plan, const int* n) {
  // The same bound keeps the stride arrays of fftw2_max_rank + 1 entries large enough, and makes
  // lengths[rank - 1] a valid element wherever the last dimension is read.
  if (plan->rank < 1 || plan->rank > fftw2_max_rank) return false;
  for (int k = 0; k < plan->rank; ++k)
    if (n[k] < 1) return false;
  plan->lengths = static_cast<std::int64_t*>(
      fftw_malloc(static_cast<size_t>(plan->rank) * sizeof(std::int64_t)));
  if (plan->lengths == nullptr) return false;
  for (int k = 0; k < plan->rank; ++k) plan->lengths[k] = n[k];
  return true;
}

// Sets only what depends on the plan and leaves the commit to create_plan. An in-place plan sets
// neither placement nor output strides, so it relies on a new descriptor starting out in place.
bool configure_complex(fftw2_plan* plan) {
  dfti_descriptor* descriptor = plan->descriptor;
  if (!plan->in_place &&
      DftiSetValue(descriptor, DFTI_CFG_PLACEMENT, static_cast<int>(DFTI_VAL_NOT_INPLACE)) != 0)
    return false;
  long strides[fftw2_max_rank + 1];
  // Complex data keeps the full last length on both sides, so one value serves the input and
  // output strides.
  const std::int64_t last = plan->lengths[plan->rank - 1];
  if (!fftw2_stride_array(plan->rank, plan->lengths, last, plan->istride, strides) ||
      DftiSetValue(descriptor, DFTI_CFG_INPUT_STRIDES, strides) != 0)
    return false;
  if (!plan->in_place) {
    if (!fftw2_stride_array(plan->rank, plan->lengths, last, plan->ostride, strides) ||
        DftiSetValue(descriptor, DFTI_CFG_OUTPUT_STRIDES, strides) != 0)
      return false;
  }
  return true;
}

// Unlike the complex case, both stride arrays are set even in place, because the real and complex
// sides store rows of different lengths in the same buffer.
bool configure_real(fftw2_plan* plan) {
  dfti_descriptor* descriptor = plan->descriptor;
  if (!plan->in_place &&
      DftiSetValue(descriptor, DFTI_CFG_PLACEMENT, static_cast<int>(DFTI_VAL_NOT_INPLACE)) != 0)
    return false;
  if (DftiSetValue(descriptor, DFTI_CFG_CONJUGATE_EVEN_STORAGE,
                   static_cast<int>(DFTI_VAL_COMPLEX_COMPLEX)) != 0)
    return false;
  std::int64_t input_row = 0, output_row = 0;
  // For a forward in-place plan of lengths 4 and 6 this gives an input row of 8 reals and an
  // output row of 4 complex values; with stride 1 the stride arrays become {0, 8, 1} and {0, 4,
  // 1}.
  fftw2_stored_rows(plan, &input_row, &output_row);
  const std::int64_t output_stride = plan->in_place ? plan->istride : plan->ostride;
  long strides[fftw2_max_rank + 1];
  if (!fftw2_stride_array(plan->rank, plan->lengths, input_row, plan->istride, strides) ||
      DftiSetValue(descriptor, DFTI_CFG_INPUT_STRIDES, strides) != 0)
    return false;
  if (!fftw2_stride_array(plan->rank, plan->lengths, output_row, output_stride, strides) ||
      DftiSetValue(descriptor, DFTI_CFG_OUTPUT_STRIDES, strides) != 0)
    return false;
  return true;
}

fftw2_plan* create_plan(fftw2_plan_kind kind, int rank, const int* n, fftw_direction dir,
                        int flags, int istride, int ostride) {
  if (n == nullptr) return nullptr;
  fftw2_plan* plan = new_record(kind, rank, dir, flags, istride, ostride);
  if (plan == nullptr) return nullptr;
  const int domain = kind == fftw2_real_plan ? real_domain : complex_domain;
  // The order matters and && stops at the first failure: the creator needs checked rank and
  // lengths, configuration needs a descriptor, and the commit must come after every setting.
  const bool built =
      copy_lengths(plan, n) &&
      fftw2_create_descriptor(&plan->descriptor, plan_precision, domain, plan->rank,
                              plan->lengths) == 0 &&
      (kind == fftw2_real_plan ? configure_real(plan) : configure_complex(plan)) &&
      DftiCommitDescriptor(plan->descriptor) == 0;
  if (!built) {
    fftwnd_destroy_plan(handle_of<fftwnd_plan>(plan));
    return nullptr;
  }
  return plan;
}

}  // namespace

long fftw2_create_descriptor(dfti_descriptor** handle, int precision, int domain,
                             std::int32_t rank, const std::int64_t* lengths) {
  const bool single = precision == DFTI_VAL_SINGLE;
  if (rank == 1)
    return single ? DftiCreateDescriptor_s_1d(handle, domain, lengths[0])
                  : DftiCreateDescriptor_d_1d(handle, domain, lengths[0]);
  // The cast needs long to be as wide as std::int64_t, because the creator steps through the
  // lengths as long values.
  const long* row_major = reinterpret_cast<const long*>(lengths);
  return single ? DftiCreateDescriptor_s_md(handle, domain, rank, row_major)
                : DftiCreateDescriptor_d_md(handle, domain, rank, row_major);
}

// Works from the last dimension backwards, each stride being the next one times the elements
// stored there. Lengths {4, 5, 6} with last_stored 8 and stride 1 give {0, 40, 8, 1}. The first
// length never enters a product, and rank 1 gives just {0, stride}.
bool fftw2_stride_array(std::int32_t rank, const std::int64_t* lengths, std::int64_t last_stored,
                        std::int64_t stride, long* strides) {
  strides[0] = 0;
  strides[rank] = stride;
  std::int64_t stored = last_stored;
  for (int k = rank - 1; k >= 1; --k) {
    // On overflow the array is left partly filled, so callers must not pass it on after a false
    // answer.
    if (__builtin_mul_overflow(strides[k + 1], stored, &strides[k])) return false;
    stored = lengths[k - 1];
  }
  return true;
}

// Only the non-redundant half of a conjugate-even row is stored: both 6 and 7 reals give 4 complex
// values.
std::int64_t fftw2_complex_row(const fftw2_plan* plan) {
  return plan->lengths[plan->rank - 1] / 2 + 1;
}

// In place, a row of 6 reals is padded to 8 and a row of 7 also to 8; out of place there is no
// padding.
std::int64_t fftw2_real_row(const fftw2_plan* plan) {
  return plan->in_place ? 2 * fftw2_complex_row(plan) : plan->lengths[plan->rank - 1];
}

void fftw2_stored_rows(const fftw2_plan* plan, std::int64_t* input_row, std::int64_t* output_row) {
  if (plan->kind == fftw2_complex_plan) {
    *input_row = *output_row = plan->lengths[plan->rank - 1];
    return;
  }
  // Any direction other than FFTW_FORWARD counts as complex-to-real.
  const bool real_input = plan->direction == FFTW_FORWARD;
  *input_row = real_input ? fftw2_real_row(plan) : fftw2_complex_row(plan);
  *output_row = real_input ? fftw2_complex_row(plan) : fftw2_real_row(plan);
}

// The array arguments are ignored: a plan remembers strides but no data addresses, so passing NULL
// is fine.
fftwnd_plan fftwnd_create_plan_specific(int rank, const int* n, fftw_direction dir, int flags,
                                        fftw_complex*, int istride, fftw_complex*, int ostride) {
  return handle_of<fftwnd_plan>(
      create_plan(fftw2_complex_plan, rank, n, dir, flags, istride, ostride));
}

fftwnd_plan fftwnd_create_plan(int rank, const int* n, fftw_direction dir, int flags) {
  return fftwnd_create_plan_specific(rank, n, dir, flags, nullptr, 1, nullptr, 1);
}

fftw_plan fftw_create_plan_specific(int n, fftw_direction dir, int flags, fftw_complex* in,
                                    int istride, fftw_complex* out, int ostride) {
  // Taking the address of the parameter is enough, since the lengths are copied into the plan
  // before the call returns.
  return handle_of<fftw_plan>(
      plan_of(fftwnd_create_plan_specific(1, &n, dir, flags, in, istride, out, ostride)));
}

fftw_plan fftw_create_plan(int n, fftw_direction dir, int flags) {
  return fftw_create_plan_specific(n, dir, flags, nullptr, 1, nullptr, 1);
}

fftwnd_plan fftw2d_create_plan_specific(int nx, int ny, fftw_direction dir, int flags,
                                        fftw_complex* in, int istride, fftw_complex* out,
                                        int ostride) {
  // Row-major order: ny is the contiguous dimension, and nx varies slowest.
  const int n[2] = {nx, ny};
  return fftwnd_create_plan_specific(2, n, dir, flags, in, istride, out, ostride);
}

fftwnd_plan fftw2d_create_plan(int nx, int ny, fftw_direction dir, int flags) {
  return fftw2d_create_plan_specific(nx, ny, dir, flags, nullptr, 1, nullptr, 1);
}

fftwnd_plan fftw3d_create_plan_specific(int nx, int ny, int nz, fftw_direction dir, int flags,
                                        fftw_complex* in, int istride, fftw_complex* out,
                                        int ostride) {
  const int n[3] = {nx, ny, nz};
  return fftwnd_create_plan_specific(3, n, dir, flags, in, istride, out, ostride);
}

fftwnd_plan fftw3d_create_plan(int nx, int ny, int nz, fftw_direction dir, int flags) {
  return fftw3d_create_plan_specific(nx, ny, nz, dir, flags, nullptr, 1, nullptr, 1);
}

rfftwnd_plan rfftwnd_create_plan_specific(int rank, const int* n, fftw_direction dir, int flags,
                                          fftw_real*, int istride, fftw_real*, int ostride) {
  // The kind recorded here selects the real domain and the half-length complex rows; otherwise
  // creation follows the complex path.
  return handle_of<rfftwnd_plan>(
      create_plan(fftw2_real_plan, rank, n, dir, flags, istride, ostride));
}

rfftwnd_plan rfftwnd_create_plan(int rank, const int* n, fftw_direction dir, int flags) {
  return rfftwnd_create_plan_specific(rank, n, dir, flags, nullptr, 1, nullptr, 1);
}

rfftwnd_plan rfftw2d_create_plan_specific(int nx, int ny, fftw_direction dir, int flags,
                                          fftw_real* in, int istride, fftw_real* out,
                                          int ostride) {
  const int n[2] = {nx, ny};
  return rfftwnd_create_plan_specific(2, n, dir, flags, in, istride, out, ostride);
}

rfftwnd_plan rfftw2d_create_plan(int nx, int ny, fftw_direction dir, int flags) {
  return rfftw2d_create_plan_specific(nx, ny, dir, flags, nullptr, 1, nullptr, 1);
}

rfftwnd_plan rfftw3d_create_plan_specific(int nx, int ny, int nz, fftw_direction dir, int flags,
                                          fftw_real* in, int istride, fftw_real* out,
                                          int ostride) {
  // The last length, nz, is the one halved on the complex side: 6 becomes 4 complex values per
  // row.
  const int n[3] = {nx, ny, nz};
  return rfftwnd_create_plan_specific(3, n, dir, flags, in, istride, out, ostride);
}

rfftwnd_plan rfftw3d_create_plan(int nx, int ny, int nz, fftw_direction dir, int flags) {
  return rfftw3d_create_plan_specific(nx, ny, nz, dir, flags, nullptr, 1, nullptr, 1);
}

// Every plan kind is the same record, so one destroy serves them all.
void fftwnd_destroy_plan(fftwnd_plan handle) {
  // No lock is taken, so no other thread may still be executing the plan.
  fftw2_plan* plan = plan_of(handle);
  if (plan == nullptr) return;
  DftiFreeDescriptor(&plan->descriptor);
  // The slots and the lengths pointer live inside the record, so the record itself has to be
  // released last.
  nxr_memory_layout_free(plan);
  fftw_free(plan->lengths);
  fftw_free(plan);
}

void fftw_destroy_plan(fftw_plan plan) { fftwnd_destroy_plan(handle_of<fftwnd_plan>(plan_of(plan))); }

void rfftwnd_destroy_plan(rfftwnd_plan plan) {
  fftwnd_destroy_plan(handle_of<fftwnd_plan>(plan_of(plan)));
}

// The rfftw constructors answer NULL, so their result passes through here to the NULL test in
// fftwnd_destroy_plan and nothing is released.
void rfftw_destroy_plan(rfftw_plan plan) { fftw_destroy_plan(handle_of<fftw_plan>(plan_of(plan))); }
