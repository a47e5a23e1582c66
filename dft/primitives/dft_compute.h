// Shared steps of the any-length DFT transforms, either precision: the
// work buffer of one call and the complex route that even real lengths
// also take at half length. Internal to the folder.
#ifndef NXR_DFT_PRIMITIVES_DFT_COMPUTE_H
#define NXR_DFT_PRIMITIVES_DFT_COMPUTE_H

#include <cstdint>

#include "common/build_tag.h"
#include "dft/primitives/dft_spec.h"
#include "dft/primitives/dft_spec_engine.h"

namespace NXR_BUILD_NS {
namespace dft_compute {

// The caller's work buffer from its first 64-byte boundary, or the
// transform spec's work size in this object (up to frame_bytes: small
// transforms, where an allocation and release per call cost more than a
// few percent of the transform) or allocated for the call and released with
// this object; none when the transform spec needs none.
class work_buffer {
 public:
  // The caller's buffer and no buffer at all are taken inline: they are
  // what every call of a descriptor's transform takes, and two calls into
  // the allocator's layer cost a few percent of a short transform.
  explicit work_buffer(int32_t work_bytes, uint8_t* caller) {
    if (work_bytes <= 0) return;
    if (caller != nullptr) {
      pointer_ = nxr::primitives::align_64(caller);
      return;
    }
    take_own(work_bytes);
  }
  ~work_buffer() {
    if (owned_ != nullptr) release();
  }
  work_buffer(const work_buffer&) = delete;
  work_buffer& operator=(const work_buffer&) = delete;
  bool failed() const { return failed_; }
  uint8_t* get() const { return pointer_; }

  static constexpr int32_t frame_bytes = 4096;

 private:
  void take_own(int32_t work_bytes);
  void release();

  alignas(64) uint8_t frame_[frame_bytes];
  uint8_t* pointer_ = nullptr;
  uint8_t* owned_ = nullptr;
  bool failed_ = false;
};

// The record behind a handle: kinds that may live in caller memory are
// found at the handle's next 64-byte boundary. Null when the handle is.
template <class Real>
const nxr::primitives::dft_spec<Real>* find_record(const void* handle, bool round) {
  using record = nxr::primitives::dft_spec<Real>;
  return static_cast<const record*>(round ? nxr::primitives::align_64(handle) : handle);
}

// Unscaled complex DFT of `length` values by the transform spec's non-power-of-two
// route (prime-factor plan, direct kernel or convolution); src may equal
// dst. The convolution's status, else 0. Inline: it is one test between
// every short complex or even real transform and its engine.
template <class Real>
inline int complex_route(const nxr::primitives::dft_spec<Real>* spec, int32_t length, bool forward,
                         const Real* src, Real* dst, uint8_t* work) {
  using engine = dft_engine<Real>;
  if constexpr (engine::bound.prime_factor) {
    // The drivers report nothing a valid transform object can fail on.
    if (spec->prime_factor_mode && spec->out_of_order_large) {
      engine::prime_factor_out_of_order(spec, forward, src, dst, work);
      return nxr::primitives::kvq_ok;
    }
    if (spec->prime_factor_mode) {
      engine::prime_factor_complex(spec, forward, src, dst, work);
      return nxr::primitives::kvq_ok;
    }
  }
  if (length > engine::bound.direct)
    return engine::convolution_complex(spec, src, dst, length, forward ? 1 : -1, work);
  engine::direct_complex(src, dst, length, forward ? 1 : -1, spec->direct_table, work);
  return nxr::primitives::kvq_ok;
}

}  // namespace dft_compute
}  // namespace NXR_BUILD_NS

#endif
