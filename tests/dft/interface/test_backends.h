// Backend records for tests, put into a descriptor's backend list in place
// of the kind's own: each accepts, declines or fails on demand, counts its
// calls and keeps a private block that must be released exactly once.
#ifndef NXR_TESTS_INTERFACE_TEST_BACKENDS_H
#define NXR_TESTS_INTERFACE_TEST_BACKENDS_H

#include <ostream>
#include <vector>

#include "dft/interface/descriptor.h"

// Dimension-list items compare and print by value (found by argument
// lookup, hence in the global namespace with the type).
inline bool operator==(const iotensor_item& a, const iotensor_item& b) {
  return a.n == b.n && a.is == b.is && a.os == b.os;
}
inline void PrintTo(const iotensor_item& item, std::ostream* os) {
  *os << "{" << item.n << ", " << item.is << ", " << item.os << "}";
}

namespace nxr::test::interface {

struct TestBackend {
  bkd_record record;  // first: the walk hands the record back to us
  int answer = 0;     // 0 accept, 100 decline, anything else a failure
  int data_pointer_count = 1;
  int commits = 0;
  int detaches = 0;
  int forward_calls = 0;
  int backward_calls = 0;
  void* last_data[4] = {};

  explicit TestBackend(int answer_ = 0, int pointers = 1);
  TestBackend(const TestBackend&) = delete;
  TestBackend& operator=(const TestBackend&) = delete;
};

// Blocks the test backends hold right now (over all of them).
int live_blocks();

// A NULL-terminated list over the given backends, to replace a
// descriptor's backend_list for as long as it lives.
class BackendList {
 public:
  BackendList(std::initializer_list<TestBackend*> backends);
  const bkd_record* const* get() const { return entries_.data(); }
  void install(dfti_descriptor* descriptor) const { descriptor->backend_list = get(); }

 private:
  std::vector<const bkd_record*> entries_;
};

}  // namespace nxr::test::interface

#endif
