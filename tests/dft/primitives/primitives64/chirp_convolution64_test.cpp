// Chirp convolution DFT, double precision, in every build: complex, split
// and real transforms of primes and awkward lengths against the
// long-double oracle, in caller memory of exactly the reported sizes
// (guard zones around spec memory, init buffer and work buffer) and
// allocated; the convolution lengths and byte counts against their rules.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "chirp64_support.h"
#include "kit/error_measure.h"
#include "kit/guarded_buffer.h"

namespace nxr::test::primitives64 {
namespace {

TEST(Chirp64, ConvolutionLengthsAndSizes) {
  for_each_build([](const Build& build) {
    const ChirpCalls calls(build);
    const struct {
      int32_t n, length;
    } cases[] = {{1, 128},       {2, 128},       {53, 128},     {64, 128},   {65, 144},
                 {73, 160},      {101, 256},     {1031, 2304},  {2049, 4608}, {4096, 8192},
                 {4097, 16384},  {100003, 262144}};
    for (const auto& c : cases) {
      nxr::primitives::dft_spec<double> spec{};
      spec.length = c.n;
      int32_t spec_bytes = -1, init_bytes = -1, work_bytes = -1;
      ASSERT_EQ(calls.get_size(&spec, c.n, c.n, &spec_bytes, &init_bytes, &work_bytes), 0);
      const ChirpSizes want = expected_sizes(calls, c.n, c.length, true);
      const std::string name = "N " + std::to_string(c.n) + " build " + std::string(build.tag);
      EXPECT_EQ(spec_bytes, want.spec) << name;
      EXPECT_EQ(init_bytes, want.init) << name;
      EXPECT_EQ(work_bytes, want.work) << name;
      EXPECT_EQ(spec.work_bytes, want.field) << name;
      // A caller's base table of another length is used as it is: no room
      // for a table of its own.
      ASSERT_EQ(calls.get_size(&spec, c.n, 2 * c.n, &spec_bytes, &init_bytes, &work_bytes), 0);
      EXPECT_EQ(init_bytes, expected_sizes(calls, c.n, c.length, false).init) << name;
    }
  });
}

// Lengths without a prime-factor plan or too long for the direct kernel:
// primes, a prime square, products with a large prime, powers of two.
// The primes above 4096 end the vector passes with every remainder of the
// 256-bit builds' lane counts. 4097 and 32771 take the shortest and the
// longest inner transforms that run between two buffers (2^14 and 2^17
// points), 65537 the first that runs in place again. 121 to 4096 take the
// whole-order inner transforms of 2^8 to 2^13 points (211 and 401 those of
// 2^9 and 2^10).
const int32_t lengths[] = {1,    2,    3,    53,   91,    97,    121,   128,   211,  257,
                           401,  1009, 2047, 4096, 4097,  4099,  8191,  10007,
                           16421, 32771, 65537};

TEST(Chirp64, TransformsAgainstOracle) {
  for_each_build([](const Build& build) {
    const ChirpCalls calls(build);
    for (const int32_t n : lengths) {
      for (const bool allocated : {false, true}) {
        ChirpState state(calls, n, allocated);
        ASSERT_EQ(state.status(), 0) << "N " << n;
        EXPECT_TRUE(state.memory_intact()) << "N " << n << " build " << build.tag;
        EXPECT_EQ(state.spec().convolution_length, convolution_length(n));
        check_transforms(calls, state, build.tag);
        // A caller's work buffer may start at any byte: the passes, which
        // read the buffer on vector boundaries, find one within the bytes
        // the size query reported.
        if (!allocated) check_transforms(calls, state, build.tag, Alignment::misaligned);
      }
    }
  });
}

// The in-place convolution state's work field and the allocated one's agree
// with the inner transform's own needs.
TEST(Chirp64, WorkBytesAfterInitialisation) {
  for_each_build([](const Build& build) {
    const ChirpCalls calls(build);
    for (const int32_t n : {53, 4097}) {
      ChirpState in_memory(calls, n, false), allocated(calls, n, true);
      ASSERT_EQ(in_memory.status(), 0);
      ASSERT_EQ(allocated.status(), 0);
      const int64_t length = convolution_length(n);
      const int64_t inner_work = calls.inner_work_bytes(in_memory.spec().child);
      EXPECT_EQ(in_memory.spec().work_bytes, inner_work + 16 * length + 64);
      int32_t inner_buffer = 0;
      ASSERT_EQ(calls.inner_buf_size(allocated.spec().child, &inner_buffer), 0);
      EXPECT_EQ(allocated.spec().work_bytes, inner_buffer + 16 * length + 64);
    }
  });
}

}  // namespace
}  // namespace nxr::test::primitives64
