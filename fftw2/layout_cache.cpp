// Per-plan cache of committed descriptors, one per memory layout a plan is
// executed with. Creating and committing a descriptor is the expensive step,
// so it happens once per layout while slots remain, always outside the lock.
// Slots only ever go from empty to filled (until the plan is destroyed), so
// lookups read them without a lock: a slot's layout is written before its
// handle is published, and readers see the handle first.
#include <atomic>
#include <cstring>

#include "fftw2/public.h"

namespace {

dfti_descriptor* load_handle(nxr_memory_layout_slot& slot) {
  return std::atomic_ref<dfti_descriptor*>(slot.descriptor).load(std::memory_order_acquire);
}

// The plan's own layout: the strides it was created with, one transform,
// its own thread count.
nxr_memory_layout own_layout(const fftw2_plan* plan) {
  return {plan->istride, plan->idist, plan->ostride, plan->odist, plan->howmany, plan->nthreads};
}

// Input and output distances of a new descriptor. For an in-place real plan
// the two sides count different element types in one buffer: a distance of
// idist reals is idist / 2 complex values, and the other way round; a batch
// interleaved element by element (distance 1, stride above 1) keeps 1.
void distances_for(const fftw2_plan* plan, const nxr_memory_layout& layout, long* input,
                   long* output) {
  if (plan->kind == fftw2_complex_plan) {
    *input = layout.idist;
    *output = plan->in_place ? layout.idist : layout.odist;
    return;
  }
  if (layout.howmany <= 1) {
    *input = *output = 0;
    return;
  }
  *input = layout.idist;
  if (!plan->in_place)
    *output = layout.odist;
  else if (layout.idist == 1 && layout.istride > 1)
    *output = 1;
  else
    *output = plan->direction == FFTW_FORWARD ? layout.idist / 2 : layout.idist * 2;
}

// Creates and commits a descriptor of the plan's shape for `layout`, in the
// precision and domain of the plan's own descriptor; NULL when any step
// fails, with nothing left behind.
dfti_descriptor* build_descriptor(const fftw2_plan* plan, const nxr_memory_layout& layout) {
  int precision = 0, domain = 0;
  if (DftiGetValue(plan->descriptor, DFTI_CFG_PRECISION, &precision) != 0 ||
      DftiGetValue(plan->descriptor, DFTI_CFG_FORWARD_DOMAIN, &domain) != 0)
    return nullptr;
  dfti_descriptor* descriptor = nullptr;
  if (fftw2_create_descriptor(&descriptor, precision, domain, plan->rank, plan->lengths) != 0)
    return nullptr;

  std::int64_t input_row = 0, output_row = 0;
  fftw2_stored_rows(plan, &input_row, &output_row);
  const std::int64_t output_stride = plan->in_place ? layout.istride : layout.ostride;
  long input_strides[fftw2_max_rank + 1], output_strides[fftw2_max_rank + 1];
  long input_distance = 0, output_distance = 0;
  distances_for(plan, layout, &input_distance, &output_distance);

  const bool built =
      (domain != DFTI_VAL_REAL ||
       DftiSetValue(descriptor, DFTI_CFG_CONJUGATE_EVEN_STORAGE,
                    static_cast<int>(DFTI_VAL_COMPLEX_COMPLEX)) == 0) &&
      (plan->in_place ||
       DftiSetValue(descriptor, DFTI_CFG_PLACEMENT, static_cast<int>(DFTI_VAL_NOT_INPLACE)) ==
           0) &&
      fftw2_stride_array(plan->rank, plan->lengths, input_row, layout.istride, input_strides) &&
      fftw2_stride_array(plan->rank, plan->lengths, output_row, output_stride, output_strides) &&
      DftiSetValue(descriptor, DFTI_CFG_INPUT_STRIDES, input_strides) == 0 &&
      DftiSetValue(descriptor, DFTI_CFG_OUTPUT_STRIDES, output_strides) == 0 &&
      DftiSetValue(descriptor, DFTI_CFG_INPUT_DISTANCE, input_distance) == 0 &&
      DftiSetValue(descriptor, DFTI_CFG_OUTPUT_DISTANCE, output_distance) == 0 &&
      DftiSetValue(descriptor, DFTI_CFG_NUMBER_OF_TRANSFORMS, static_cast<long>(layout.howmany)) ==
          0 &&
      DftiSetValue(descriptor, DFTI_CFG_THREAD_LIMIT, static_cast<long>(layout.nthreads)) == 0 &&
      DftiCommitDescriptor(descriptor) == 0;
  if (!built) {
    DftiFreeDescriptor(&descriptor);
    return nullptr;
  }
  return descriptor;
}

}  // namespace

int nxr_memory_layout_match(const nxr_memory_layout& a, const nxr_memory_layout& b,
                            std::int32_t in_place) {
  // In place, the output follows the input: a call's ostride and odist are
  // not used and must not split the cache.
  if (a.istride != b.istride || a.idist != b.idist || a.howmany != b.howmany ||
      a.nthreads != b.nthreads)
    return 0;
  if (!in_place && (a.ostride != b.ostride || a.odist != b.odist)) return 0;
  return 1;
}

dfti_descriptor* nxr_memory_layout_get(fftw2_plan* plan, const nxr_memory_layout& layout) {
  if (nxr_memory_layout_match(own_layout(plan), layout, plan->in_place)) return plan->descriptor;
  for (nxr_memory_layout_slot& slot : plan->slots) {
    dfti_descriptor* cached = load_handle(slot);
    if (cached == nullptr) break;
    if (nxr_memory_layout_match(slot.layout, layout, plan->in_place)) return cached;
  }

  dfti_descriptor* descriptor = build_descriptor(plan, layout);
  if (descriptor == nullptr) return nullptr;

  naive_mutex_lock(&plan->lock);
  for (nxr_memory_layout_slot& slot : plan->slots) {
    dfti_descriptor* cached = load_handle(slot);
    if (cached == nullptr) {
      slot.layout = layout;
      std::atomic_ref<dfti_descriptor*>(slot.descriptor).store(descriptor,
                                                               std::memory_order_release);
      break;
    }
    if (nxr_memory_layout_match(slot.layout, layout, plan->in_place)) {
      // Another thread inserted this layout after our unlocked scan.
      DftiFreeDescriptor(&descriptor);
      descriptor = cached;
      break;
    }
  }
  naive_mutex_unlock(&plan->lock);
  return descriptor;  // outside the cache when all slots were taken
}

void nxr_memory_layout_recycle(fftw2_plan* plan, dfti_descriptor* descriptor) {
  if (descriptor == plan->descriptor) return;
  for (nxr_memory_layout_slot& slot : plan->slots) {
    dfti_descriptor* cached = load_handle(slot);
    if (cached == nullptr) break;
    if (cached == descriptor) return;
  }
  DftiFreeDescriptor(&descriptor);
}

void nxr_memory_layout_init(fftw2_plan* plan) {
  for (nxr_memory_layout_slot& slot : plan->slots) {
    slot.descriptor = nullptr;
    std::memset(&slot.layout, 0, sizeof slot.layout);
  }
  plan->lock = 0;
}

void nxr_memory_layout_free(fftw2_plan* plan) {
  for (nxr_memory_layout_slot& slot : plan->slots) {
    std::memset(&slot.layout, 0, sizeof slot.layout);
    if (slot.descriptor != nullptr) DftiFreeDescriptor(&slot.descriptor);
    slot.descriptor = nullptr;
  }
}

void naive_mutex_lock(std::int32_t* lock) {
  std::atomic_ref<std::int32_t> word(*lock);
  for (;;) {
    std::int32_t expected = 0;
    if (word.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                   std::memory_order_relaxed))
      return;
  }
}

void naive_mutex_unlock(std::int32_t* lock) {
  std::atomic_ref<std::int32_t>(*lock).store(0, std::memory_order_release);
}
