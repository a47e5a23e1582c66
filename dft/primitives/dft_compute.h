// Shared steps of the any-length DFT transforms: the work buffer of one
// call and the half-length complex route of even real lengths. Internal to
// the folder.
#ifndef NXR_DFT_PRIMITIVES_DFT_COMPUTE_H
#define NXR_DFT_PRIMITIVES_DFT_COMPUTE_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/dft_spec.h"

namespace NXR_BUILD_NS {
namespace dft_compute {

using spec_record = nxr::primitives::dft_spec<float>;

// The caller's work buffer from its first 64-byte boundary, or a block of
// the transform spec's work size allocated for the call and released with this
// object; none when the transform spec needs none.
class work_buffer {
 public:
  work_buffer(const spec_record* spec, uint8_t* caller);
  ~work_buffer();
  work_buffer(const work_buffer&) = delete;
  work_buffer& operator=(const work_buffer&) = delete;
  bool failed() const { return failed_; }
  uint8_t* get() const { return pointer_; }

 private:
  uint8_t* pointer_ = nullptr;
  uint8_t* owned_ = nullptr;
  bool failed_ = false;
};

// The record behind a handle: kinds that may live in caller memory are
// found at the handle's next 64-byte boundary. Null when the handle is.
const spec_record* find_record(const void* handle, bool round);

// Unscaled complex DFT of `length` values by the transform spec's non-power-of-two
// route (prime-factor plan, direct kernel or convolution); src may equal
// dst. The convolution's status, else 0.
int complex_route(const spec_record* spec, int32_t length, bool forward, const float* src,
                  float* dst, uint8_t* work);

}  // namespace dft_compute
}  // namespace NXR_BUILD_NS

#endif
