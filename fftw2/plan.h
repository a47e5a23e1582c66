// The plan record shared by every FFTW 2.x plan kind and the helpers that
// plan creation, the descriptor cache and execution have in common. Nothing
// here is exported: the library shows only the names of fftw.h and rfftw.h.
#ifndef NXR_FFTW2_PLAN_H
#define NXR_FFTW2_PLAN_H

#include <cstdint>

#include "nxr_dfti.h"

// Memory layout of one execution call: the key of the descriptor cache.
struct nxr_memory_layout {
  std::int64_t istride;
  std::int64_t idist;
  std::int64_t ostride;
  std::int64_t odist;
  std::int64_t howmany;
  std::int32_t nthreads;
};

// A cached descriptor and the layout it was committed for. The handle is
// published last (release) and read first (acquire): a reader that sees it
// non-NULL sees the whole layout.
struct nxr_memory_layout_slot {
  dfti_descriptor* descriptor;
  nxr_memory_layout layout;
};

inline constexpr int fftw2_cache_slots = 16;
inline constexpr int fftw2_max_rank = 7;

// Which execution entries may run a plan; the direction field alone cannot
// tell a complex backward plan from a real complex-to-real one.
enum fftw2_plan_kind : std::int32_t { fftw2_complex_plan = 0, fftw2_real_plan = 1 };

struct fftw2_plan {
  dfti_descriptor* descriptor;  // the plan's own committed descriptor
  std::int32_t direction;       // as given: -1 forward (real-to-complex), else backward
  std::int32_t in_place;        // the caller's flags AND 8
  std::int32_t rank;
  std::int64_t istride;
  std::int64_t idist;
  std::int64_t ostride;
  std::int64_t odist;
  std::int64_t* lengths;  // rank lengths, row-major, from fftw_malloc
  std::int64_t howmany;
  std::int32_t nthreads;
  nxr_memory_layout_slot slots[fftw2_cache_slots];
  std::int32_t lock;
  fftw2_plan_kind kind;
};

// Descriptor cache of one plan.
int nxr_memory_layout_match(const nxr_memory_layout& a, const nxr_memory_layout& b,
                            std::int32_t in_place);
dfti_descriptor* nxr_memory_layout_get(fftw2_plan* plan, const nxr_memory_layout& layout);
void nxr_memory_layout_recycle(fftw2_plan* plan, dfti_descriptor* descriptor);
void nxr_memory_layout_init(fftw2_plan* plan);
void nxr_memory_layout_free(fftw2_plan* plan);
void naive_mutex_lock(std::int32_t* lock);
void naive_mutex_unlock(std::int32_t* lock);

// Creates a descriptor of the plan's shape: the one-dimensional creator with
// the single length for rank 1, the multi-dimensional one otherwise.
long fftw2_create_descriptor(dfti_descriptor** handle, int precision, int domain,
                             std::int32_t rank, const std::int64_t* lengths);

// Stride array (rank + 1 entries, offset 0 first) of a dense row-major array
// whose last dimension is stored with `last_stored` elements and whose
// elements are `stride` apart; every other dimension k is stored with
// lengths[k] elements. False when a stride does not fit in 64 bits.
bool fftw2_stride_array(std::int32_t rank, const std::int64_t* lengths, std::int64_t last_stored,
                        std::int64_t stride, long* strides);

// Stored last-dimension lengths of the two sides of a real plan: nc complex
// values; on the real side 2 * nc in place (the row must hold its complex
// row), n out of place.
std::int64_t fftw2_complex_row(const fftw2_plan* plan);
std::int64_t fftw2_real_row(const fftw2_plan* plan);

// Input and output stored last lengths of a plan of either kind, following
// the direction it was created with.
void fftw2_stored_rows(const fftw2_plan* plan, std::int64_t* input_row, std::int64_t* output_row);

#endif
