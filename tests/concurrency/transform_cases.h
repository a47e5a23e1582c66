// Transforms that many threads run at once, each on its own descriptors:
// a case is created, committed, computed forward out of place and backward
// on that result, and freed, all through the public interface. A case's
// results are bytes, so that runs on different threads can be compared bit
// for bit: the library is deterministic for a given build and
// configuration, so a thread that sees anything else has met another
// thread's state.
#ifndef NXR_TESTS_CONCURRENCY_TRANSFORM_CASES_H
#define NXR_TESTS_CONCURRENCY_TRANSFORM_CASES_H

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "nxr_dfti.h"

namespace nxr::test::concurrency {

struct TransformCase {
  std::string name;  // reproduces the case: kind, precision, lengths, batch
  bool single = false;
  bool real = false;
  std::vector<long> lengths;
  long count = 1;
  // Workspace avoided: long complex 1-D lengths take the four-step path.
  bool avoid_workspace = false;
};

// Complex and real, both precisions, ranks 1 to 3, power-of-two, composite
// and prime lengths, a batch, and one four-step length.
const std::vector<TransformCase>& transform_cases();

struct CaseResult {
  std::string failure;  // empty when every call answered success
  std::vector<unsigned char> forward;   // out-of-place forward result
  std::vector<unsigned char> backward;  // backward transform of `forward`
};

// Input of a case (reals or complex values of the case's precision, as
// bytes), from the replayable random stream `stream`.
std::vector<unsigned char> make_input(const TransformCase& c, std::uint64_t stream);

// One complete run: create, set, commit, compute, free, twice (a forward
// descriptor out of place and a backward one). The input is only read.
CaseResult run_case(const TransformCase& c, const std::vector<unsigned char>& input);

// The results of one run against the long-double FFTW oracle.
::testing::AssertionResult matches_oracle(const TransformCase& c,
                                          const std::vector<unsigned char>& input,
                                          const CaseResult& result);

// One committed out-of-place forward descriptor shared by `user_threads`
// threads (DFTI_NUMBER_OF_USER_THREADS), or nullptr with `failure` set.
dfti_descriptor* committed_forward(const TransformCase& c, long user_threads,
                                          std::string& failure);
// Forward result of `input` through such a descriptor.
std::vector<unsigned char> forward_through(dfti_descriptor* handle, const TransformCase& c,
                                           const std::vector<unsigned char>& input,
                                           std::string& failure);

// Bit-for-bit equality of two runs, naming the first differing byte.
::testing::AssertionResult same_bits(const CaseResult& got, const CaseResult& want);

}  // namespace nxr::test::concurrency

#endif
