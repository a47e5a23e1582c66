// Failure paths of the two-dimensional conjugate-even real transforms: the
// first failing kernel's status comes back unchanged, nothing after it is
// written, a gathered row or column that failed is not written back, the
// input of an out-of-place call is never written, and every work buffer is
// given back (repeated failing calls hold no more memory than one).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"
#include "dft/compute/real2d/plane.h"
#include "dft/compute/real2d/real_fake.h"
#include "service/memory.h"

namespace nxr::test::real2d {
namespace {

using std::int64_t;

using ForwardFn = int(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                      const int64_t*, dfti_descriptor*, void*);
using TemporaryFn = int(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                        const int64_t*, void*, dfti_descriptor*, void*);

template <class T>
constexpr FakePrecision precision_of = sizeof(T) == 8 ? FakePrecision::double_precision
                                                      : FakePrecision::single_precision;
template <class T>
std::string name(const char* rest) {
  return std::string(sizeof(T) == 8 ? "double " : "single ") + rest;
}
template <class T>
const char* forward_name() { return sizeof(T) == 8 ? "xdzzdft2d" : "xsccdft2d"; }
template <class T>
const char* temporary_name() { return sizeof(T) == 8 ? "xdzzdft2d_tmp" : "xsccdft2d_tmp"; }
template <class T>
const char* backward_name() { return sizeof(T) == 8 ? "xzzddft2d" : "xccsdft2d"; }

int64_t held_bytes() {
  int32_t count = 0;
  return nxr_serv_mem_stat(&count);
}

struct Case {
  int64_t os0;       // output element stride (complex forward, real backward)
  int failing_node;  // 0 rows, 1 columns
  int64_t after;     // successful calls before the failure
  bool real_kernel;  // the failing kernel is a real one
};

// Forward, 6 x 5 (N0 x N1): a row kernel failing on row 2, or a column
// kernel failing on column 2 (dense: the third column of the first block;
// strided: the third column).
template <class T>
void forward_failures(const Build& build, Random& random) {
  auto* forward = build_symbol<ForwardFn>("dft", build.tag, forward_name<T>());
  ASSERT_NE(forward, nullptr);
  const int64_t n0 = 6, n1 = 5, half = 4;
  for (const Case c : {Case{1, 0, 2, true}, Case{2, 0, 2, true}, Case{1, 1, 2, false},
                       Case{2, 1, 2, false}}) {
    const std::string text = name<T>("forward") + " os0 " + std::to_string(c.os0) + " node " +
                             std::to_string(c.failing_node) + " build " + std::string(build.tag);
    SCOPED_TRACE(text);
    FakeChain chain({n0, n1}, precision_of<T>);
    make_real_chain(chain, false);
    if (c.real_kernel)
      fail_real_after(chain.node(c.failing_node), c.after, 9);
    else
      chain.fail_after(c.failing_node, c.after, 9);
    const int64_t is0 = 1, is1 = n0, os0 = c.os0, os1 = c.os0 * half;
    Plane<T> input(n1, n0, is0, is1, 1, Interior::zero);
    for (T& x : input.buffer().span()) x = T(random.uniform());
    Plane<T> output(n1, half, os0, os1, 2, Interior::never_written);
    const std::vector<T> before = input.snapshot();
    int64_t held = 0;
    for (int repeat = 0; repeat < 8; ++repeat) {
      if (repeat > 0) {
        output.buffer().mark_unwritten();
        chain.reset_calls();
        fail_real_after(nullptr, 0, 0);
        if (c.real_kernel) fail_real_after(chain.node(c.failing_node), c.after, 9);
      }
      ASSERT_EQ(forward(input.base(), output.base(), &is0, &is1, &os0, &os1, chain.root(),
                        nullptr),
                9);
      if (repeat == 0) held = held_bytes();
      if (repeat == 0) {
        EXPECT_TRUE(same_bits(input.snapshot(), before));
        if (c.failing_node == 0) {
          // Rows 0 and 1 are written; row 2 only when the kernel ran on the
          // output row itself; nothing after.
          for (int64_t i1 = 0; i1 < n1; ++i1) {
            const bool written = i1 < 2 || (i1 == 2 && c.os0 == 1);
            const std::size_t first = std::size_t(output.offset(i1, 0));
            EXPECT_EQ(!output.buffer().first_unwritten(first, first + 2), written)
                << "row " << i1;
          }
          EXPECT_EQ(chain.calls(1), 0);
        } else {
          EXPECT_EQ(chain.calls(1), 3);  // the third column call failed, none after
        }
        EXPECT_TRUE(output.buffer().guards_intact());
      }
    }
    EXPECT_EQ(held_bytes(), held) << "work buffers kept across failing calls";
    fail_real_after(nullptr, 0, 0);
  }
}

// The temporary form: a row failure leaves the output untouched.
template <class T>
void temporary_failure(const Build& build, Random& random) {
  auto* forward = build_symbol<TemporaryFn>("dft", build.tag, temporary_name<T>());
  ASSERT_NE(forward, nullptr);
  SCOPED_TRACE(name<T>("_tmp row failure build ") + std::string(build.tag));
  const int64_t n0 = 7, n1 = 4, half = 4;
  FakeChain chain({n0, n1}, precision_of<T>);
  make_real_chain(chain, false);
  chain.node(0)->output_stride = 1;
  chain.node(1)->output_stride = half;
  fail_real_after(chain.root(), 1, 5);
  const int64_t is0 = 1, is1 = n0, os0 = 1, os1 = half;
  Plane<T> input(n1, n0, is0, is1, 1, Interior::zero);
  for (T& x : input.buffer().span()) x = T(random.uniform());
  Plane<T> output(n1, half, os0, os1, 2, Interior::never_written);
  std::vector<std::complex<T>> rows(std::size_t(n1 * half));
  EXPECT_EQ(forward(input.base(), output.base(), &is0, &is1, &os0, &os1, rows.data(),
                    chain.root(), nullptr),
            5);
  EXPECT_EQ(output.buffer().count_unwritten(), output.buffer().size());
  EXPECT_EQ(chain.calls(1), 0);
  fail_real_after(nullptr, 0, 0);
}

// Backward, 8 x 6 out of place: an interior column, the DC column, the
// Nyquist column or a row failing; the input stays as it was.
template <class T>
void backward_failures(const Build& build, Random& random) {
  auto* backward = build_symbol<ForwardFn>("dft", build.tag, backward_name<T>());
  ASSERT_NE(backward, nullptr);
  const int64_t n0 = 8, n1 = 6, half = 5;
  for (const Case c : {Case{1, 1, 1, false}, Case{2, 1, 0, false}, Case{1, 1, 0, true},
                       Case{2, 1, 1, true}, Case{1, 0, 3, true}, Case{2, 0, 3, true}}) {
    for (const bool in_place : {false, true}) {
      const std::string text = name<T>("backward") + " os0 " + std::to_string(c.os0) +
                               " node " + std::to_string(c.failing_node) +
                               (c.real_kernel ? " real" : " complex") + " after " +
                               std::to_string(c.after) + (in_place ? " in place" : "") +
                               " build " + std::string(build.tag);
      SCOPED_TRACE(text);
      FakeChain chain({n0, n1}, precision_of<T>);
      make_real_chain(chain, in_place);
      if (c.real_kernel)
        fail_real_after(chain.node(c.failing_node), c.after, 13);
      else
        chain.fail_after(c.failing_node, c.after, 13);
      const int64_t is0 = 1, is1 = in_place ? n0 : half;
      const int64_t os0 = c.os0, os1 = c.os0 * n0;
      Plane<T> input(n1, half, is0, is1, 2, Interior::zero, 2 * n0);
      for (T& x : input.buffer().span()) x = T(random.uniform());
      Plane<T> separate(n1, n0, os0, os1, 1, Interior::never_written);
      T* output = in_place ? input.base() : separate.base();
      const std::vector<T> before = input.snapshot();
      int64_t held = 0;
      for (int repeat = 0; repeat < 8; ++repeat) {
        if (repeat > 0) {
          chain.reset_calls();
          fail_real_after(nullptr, 0, 0);
          if (c.real_kernel) fail_real_after(chain.node(c.failing_node), c.after, 13);
        }
        ASSERT_EQ(backward(input.base(), output, &is0, &is1, &os0, &os1, chain.root(), nullptr),
                  13);
        if (repeat == 0) held = held_bytes();
        if (!in_place) {
          EXPECT_TRUE(same_bits(input.snapshot(), before));
        }
        if (c.failing_node == 1) {
          EXPECT_EQ(real_calls(chain.root()), 0) << "no row after a column";
        }
      }
      EXPECT_TRUE(input.buffer().guards_intact());
      EXPECT_TRUE(separate.buffer().guards_intact());
      EXPECT_EQ(held_bytes(), held) << "work buffers kept across failing calls";
      fail_real_after(nullptr, 0, 0);
    }
  }
}

TEST(RealTwoDimFailures, ForwardReturnsFirstStatus) {
  Random random;
  for_each_build([&](const Build& build) {
    forward_failures<double>(build, random);
    forward_failures<float>(build, random);
    temporary_failure<double>(build, random);
    temporary_failure<float>(build, random);
  });
}

TEST(RealTwoDimFailures, BackwardReturnsFirstStatus) {
  Random random(1);
  for_each_build([&](const Build& build) {
    backward_failures<double>(build, random);
    backward_failures<float>(build, random);
  });
}

}  // namespace
}  // namespace nxr::test::real2d
