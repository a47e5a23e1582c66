// Typed allocation functions of the primitive layer: each turns an element
// count into a byte count and takes an aligned block from the shared
// allocator. The byte count is formed in 64 bits; a request that does not
// fit the allocator's 31-bit size is refused rather than wrapped into a
// short block.
#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/primitives.h"

namespace {

void* allocate_elements(int32_t len, int element_bytes) {
  if (len <= 0) return nullptr;
  const int64_t bytes = static_cast<int64_t>(len) * element_bytes;
  if (bytes > INT32_MAX) return nullptr;
  return nxr_dft_kvqMalloc(static_cast<int32_t>(bytes));
}

}  // namespace

extern "C" {

#define NXR_TYPED_MALLOC(suffix, bytes) \
  void* NXR_DFT(kvqsMalloc_##suffix)(int32_t len) { return allocate_elements(len, bytes); }
NXR_TYPED_MALLOC(8u, 1)
NXR_TYPED_MALLOC(8s, 1)
NXR_TYPED_MALLOC(8sc, 2)
NXR_TYPED_MALLOC(16u, 2)
NXR_TYPED_MALLOC(16s, 2)
NXR_TYPED_MALLOC(16sc, 4)
NXR_TYPED_MALLOC(32u, 4)
NXR_TYPED_MALLOC(32s, 4)
NXR_TYPED_MALLOC(32sc, 8)
NXR_TYPED_MALLOC(32f, 4)
NXR_TYPED_MALLOC(32fc, 8)
NXR_TYPED_MALLOC(64s, 8)
NXR_TYPED_MALLOC(64sc, 16)
NXR_TYPED_MALLOC(64f, 8)
NXR_TYPED_MALLOC(64fc, 16)
#undef NXR_TYPED_MALLOC

void NXR_DFT(kvqsFree)(void* pointer) { nxr_dft_kvqFree(pointer); }

// Every status but success and an allocation failure is, to a descriptor,
// an internal error: the layer's own argument errors cannot come from a
// valid descriptor.
int NXR_DFT(transfer_kvq_nxr_error)(int status) {
  if (status == 0) return 0;
  if (status == nxr::primitives::kvq_no_memory) return 1;
  return 7;
}

}  // extern "C"
