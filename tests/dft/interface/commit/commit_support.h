// Helpers of the fallback commit tests: the build under test, its tagged
// functions, and descriptors whose backend list holds only the fallback,
// so that the tests see the fallback's work whatever specialised backends
// the list gains later.
#ifndef NXR_TESTS_COMMIT_COMMIT_SUPPORT_H
#define NXR_TESTS_COMMIT_COMMIT_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dft/interface/descriptor.h"
#include "kit/kit.h"
#include "nxr_dfti.h"
#include "service/memory.h"

namespace nxr::test::commit {

// The build the dispatcher chose for this run.
const Build& build_under_test();

template <class Function>
Function* tagged(const char* name) {
  Function* function = build_symbol<Function>("dft", build_under_test().tag, name);
  EXPECT_NE(function, nullptr) << "no " << name << " in build " << build_under_test().tag;
  return function;
}

inline int64_t held_bytes() {
  int32_t count = 0;
  return nxr_serv_mem_stat(&count);
}

struct Settings {
  int precision = DFTI_VAL_SINGLE;
  int domain = DFTI_VAL_COMPLEX;
  std::vector<long> lengths;  // slowest first, as callers give them
  int placement = DFTI_VAL_INPLACE;
  int ordering = DFTI_VAL_ORDERED;
  int complex_storage = DFTI_VAL_COMPLEX_COMPLEX;
  int conjugate_even_storage = 0;  // 0: default
  int packed_format = 0;           // 0: default
  long transforms = 1;
  long input_distance = 0;
  long output_distance = 0;
  double forward_scale = 1.0;
  double backward_scale = 1.0;
  std::vector<long> input_strides;   // empty: default
  std::vector<long> output_strides;  // empty: default
};

// Owns a descriptor whose list is the fallback record alone.
class FallbackDescriptor {
 public:
  explicit FallbackDescriptor(const Settings& settings);
  ~FallbackDescriptor();
  FallbackDescriptor(const FallbackDescriptor&) = delete;
  FallbackDescriptor& operator=(const FallbackDescriptor&) = delete;

  long commit() { return DftiCommitDescriptor(descriptor_); }
  dfti_descriptor* get() const { return descriptor_; }
  dfti_descriptor* operator->() const { return descriptor_; }
  // Node i of the chain, nullptr past its end.
  dfti_descriptor* node(int i) const;

 private:
  dfti_descriptor* descriptor_ = nullptr;
  const bkd_record* list_[2] = {};
};

// "sc1d" style name of the fallback record for these settings.
std::string fallback_record_name(const Settings& settings);

}  // namespace nxr::test::commit

#endif
