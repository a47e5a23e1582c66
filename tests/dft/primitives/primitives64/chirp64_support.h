// One build's double chirp convolution as the tests drive it: its entry
// points, the byte counts its rules give, a convolution state in guarded
// caller memory or allocated (and released again), and the check of every
// transform against the oracle.
#ifndef NXR_TESTS_PRIMITIVES64_CHIRP64_SUPPORT_H
#define NXR_TESTS_PRIMITIVES64_CHIRP64_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string_view>

#include "dft/primitives/primitives.h"
#include "kit/builds.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::primitives64 {

struct ChirpCalls {
  explicit ChirpCalls(const Build& build);
  int (*get_size)(void*, int32_t, int32_t, int32_t*, int32_t*, int32_t*);
  int (*init)(void*, int32_t, const double*, int32_t, uint8_t*, uint8_t*);
  int (*init_alloc)(void*, int32_t, const double*, int32_t);
  int (*complex)(const void*, const double*, double*, int32_t, int, uint8_t*);
  int (*split)(const void*, const double*, const double*, double*, double*, int, uint8_t*);
  int (*real_forward)(const void*, const double*, double*, uint8_t*);
  int (*real_inverse)(const void*, const double*, double*, uint8_t*);
  // The inner any-length DFT's size query, buffer size and release.
  int (*inner_size)(int32_t, int, int, int32_t*, int32_t*, int32_t*);
  int (*inner_buf_size)(const void*, int32_t*);
  int (*inner_free)(void*);
  void (*release)(void*);
  // Work bytes stored in the inner transform spec.
  static int32_t inner_work_bytes(const void* inner);
};

// The convolution length of N: 128 up to 2N - 1 = 128, then the first
// tbl_len_conv entry that holds 2N - 1 up to 8192, then a power of two.
int32_t convolution_length(int32_t n);

struct ChirpSizes {
  int64_t spec, init, work, field;
};
// The size rule: chirp and filter, the inner spec's sizes, the convolution
// buffer m = 16 L + R(w) + 64 in work and init, and (own_base) the base
// table of 2N complex doubles the initialisation builds.
ChirpSizes expected_sizes(const ChirpCalls& calls, int32_t n, int32_t length, bool own_base);

// A convolution state of length N inside a zeroed DFT spec record; in
// caller memory of exactly the reported sizes, or allocated.
class ChirpState {
 public:
  ChirpState(const ChirpCalls& calls, int32_t n, bool allocated);
  ~ChirpState();
  int status() const { return status_; }
  bool memory_intact() const;
  const nxr::primitives::dft_spec<double>& spec() const { return spec_; }
  bool allocated() const { return allocated_; }

 private:
  const ChirpCalls& calls_;
  bool allocated_;
  int status_ = -1;
  nxr::primitives::dft_spec<double> spec_{};
  std::unique_ptr<GuardedBuffer<uint8_t>> memory_, init_;
};

// Complex (out of place both directions, in place forward), split and real
// transforms of the state against the oracle, in a guarded work buffer of
// the transform object's work bytes, starting on a 64-byte boundary or one
// byte past it.
void check_transforms(const ChirpCalls& calls, const ChirpState& state, std::string_view tag,
                      Alignment work_alignment = Alignment::aligned);

}  // namespace nxr::test::primitives64

#endif
