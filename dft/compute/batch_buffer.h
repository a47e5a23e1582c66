// The work buffer of one batched or two-dimensional call: taken from the
// calling thread's scratch pool, given back when the holder goes out of
// scope, so that every way out of a routine (failures included) returns it.
#ifndef NXR_DFT_COMPUTE_BATCH_BUFFER_H
#define NXR_DFT_COMPUTE_BATCH_BUFFER_H

#include <cstdint>
#include <limits>

#include "common/build_tag.h"
#include "service/memory.h"
#include "service/service.h"

namespace NXR_BUILD_NS {
namespace batch {

class WorkBuffer {
 public:
  // Room for `elements` values of `element_bytes` bytes each (at least one,
  // so that an empty transform still finds a buffer), aligned to 4096 bytes
  // for processor code 4 and 256 bytes otherwise, the alignment every
  // batched routine of the library uses. A size that does not fit in 64
  // bits, or no memory, leaves the holder empty.
  WorkBuffer(std::int64_t elements, std::int64_t element_bytes) {
    if (elements < 1) elements = 1;
    if (elements > std::numeric_limits<std::int64_t>::max() / element_bytes) return;
    const std::int32_t alignment = nxr_serv_cpu_detect() == 4 ? 4096 : 256;
    pointer_ = nxr_serv_allocate(static_cast<std::uint64_t>(elements * element_bytes), alignment);
  }
  ~WorkBuffer() {
    if (pointer_) nxr_serv_deallocate(pointer_);
  }
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;

  explicit operator bool() const { return pointer_ != nullptr; }
  template <class S>
  S* as() const {
    return static_cast<S*>(pointer_);
  }

 private:
  void* pointer_ = nullptr;
};

}  // namespace batch
}  // namespace NXR_BUILD_NS

#endif
