// The statuses each descriptor function may answer, as a caller is
// promised them: the exact answer where the rules leave no choice (argument
// checks of creation, the accepted values of every parameter, NULL and
// non-descriptors), the documented set where the answer depends on what the
// engine supports (commit, compute).
#ifndef NXR_TESTS_FUZZ_STATUS_RULES_H
#define NXR_TESTS_FUZZ_STATUS_RULES_H

#include <initializer_list>
#include <string>
#include <vector>

#include "fuzz/layout_reach.h"

namespace nxr::fuzz {

class Expected {
 public:
  Expected(std::initializer_list<long> statuses) : statuses_(statuses) {}
  explicit Expected(std::vector<long> statuses) : statuses_(std::move(statuses)) {}
  bool allows(long status) const;
  std::string describe() const;

 private:
  std::vector<long> statuses_;
};

// One creation call as the driver makes it. form: 0-4 DftiCreateDescriptor,
// 5 the one-dimensional creators, 6 the multi-dimensional ones, 7
// DftiCreateDescriptor with a NULL handle pointer.
struct CreateCall {
  int form;
  int precision;
  int domain;
  long rank;
  const long* lengths;  // min(max(rank, 1), 7) of them
  bool null_lengths;
};
Expected expected_create(const CreateCall& call);
std::string describe_create(const CreateCall& call);

// The variable argument of one DftiSetValue call, of the type the
// parameter reads.
struct SetArgument {
  enum Kind { as_int, as_long, as_double, as_pointer } kind = as_long;
  int int_value = 0;
  long long_value = 0;
  double double_value = 0;
  const void* pointer = nullptr;
  long pointer_longs = 0;  // stride arrays: entries given
  std::string describe() const;
};
Expected expected_set(int parameter, const SetArgument& argument, int domain);

// Bytes DftiGetValue writes for a parameter (8 for parameters that write
// nothing, so that a stray write is caught).
std::size_t result_bytes(int parameter, long rank, int precision);
Expected expected_get(int parameter, bool has_descriptor, bool null_result);
// Empty when a successful query answered what the descriptor was created
// with; otherwise what is wrong.
std::string check_get_result(int parameter, const unsigned char* result, int domain, int precision,
                             long rank, const long* lengths);

Expected expected_commit();
Expected expected_compute(bool has_pointer, bool bogus, bool null_first, bool committed);

std::string describe_layout(const QueriedLayout& layout);

}  // namespace nxr::fuzz

#endif
