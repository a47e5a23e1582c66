// Status paths of the conjugate-even drivers on fake nodes: naive real
// kernels on the first node (with a failure switch), the fake complex
// kernels of tests/dft/interface/fakenode on the others. The first failing kernel ends
// the call with its status and later transforms are not started; empty
// batches call nothing; work buffers are given back on every way out.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <numbers>

#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"
#include "service/memory.h"

namespace nxr::test::realdrv {
namespace {

constexpr int failure = 77;

typedef int Driver(dfti_descriptor*, const void*, void*, long, void*);
typedef int ViewsDriver(dfti_descriptor*, void*, void*, long, void*);

// The real kernels count their calls; from call fail_from on they answer
// failure.
struct RealKernelState {
  long calls = 0;
  // A negative value switches failure and counting off. With 2, calls 0 and 1 succeed and call 2
  // fails, leaving calls at 3 if nothing more is started.
  long fail_from = -1;
};
// Global because the kernels are plain functions that are handed no test state; both directions
// share it.
RealKernelState real_state;

template <class T>
int real_forward(void* input, void* output, dfti_descriptor* node, void*) {
  if (real_state.fail_from >= 0 && real_state.calls++ >= real_state.fail_from) return failure;
  const long n = long(node->length), half = n / 2 + 1;
  // The input is copied before anything is written, so the kernel also works with the output on
  // top of the input, as in the in-place test.
  std::vector<long double> x(static_cast<const T*>(input), static_cast<const T*>(input) + n);
  T* out = static_cast<T*>(output);
  for (long k = 0; k < half; ++k) {
    long double re = 0, im = 0;
    for (long j = 0; j < n; ++j) {
      // The angle repeats every n steps, so reducing j * k modulo n keeps it within one turn
      // without changing the sum.
      const long double angle = -2 * std::numbers::pi_v<long double> * ((j * k) % n) / n;
      re += x[j] * std::cos(angle);
      im += x[j] * std::sin(angle);
    }
    out[2 * k] = T(re);
    out[2 * k + 1] = T(im);
  }
  return 0;
}

template <class T>
int real_backward(void* input, void* output, dfti_descriptor* node, void*) {
  if (real_state.fail_from >= 0 && real_state.calls++ >= real_state.fail_from) return failure;
  const long n = long(node->length), half = n / 2 + 1;
  const T* in = static_cast<const T*>(input);
  std::vector<std::complex<long double>> spectrum(half);
  for (long k = 0; k < half; ++k) spectrum[k] = {in[2 * k], in[2 * k + 1]};
  T* out = static_cast<T*>(output);
  for (long j = 0; j < n; ++j) {
    long double sum = 0;
    for (long k = 0; k < n; ++k) {
      // Only n / 2 + 1 values are stored; the rest follow from conjugate symmetry. With n = 10
      // there are 6, and k = 7 reads the conjugate of value 3.
      const std::complex<long double> value = k < half ? spectrum[k] : std::conj(spectrum[n - k]);
      const long double angle = 2 * std::numbers::pi_v<long double> * ((j * k) % n) / n;
      // Only the real part of the product is summed, since the imaginary parts of a conjugate-even
      // spectrum cancel. There is no division by n, so forward followed by backward gives n times
      // the data.
      sum += value.real() * std::cos(angle) - value.imag() * std::sin(angle);
    }
    out[j] = T(sum);
  }
  return 0;
}

// A rank-1 double chain with the naive real kernels and the given layout.
struct RealChain {
  FakeChain chain;
  RealChain(long n, long is, long os, long idist, long odist, bool in_place)
      : chain({n}, FakePrecision::double_precision) {
    dfti_descriptor* root = chain.root();
    root->kernel_d_forward = real_forward<double>;
    root->kernel_d_backward = real_backward<double>;
    root->input_stride = is;
    root->output_stride = os;
    root->input_distance = idist;
    root->output_distance = odist;
    root->placement = in_place ? DFTI_VAL_INPLACE : DFTI_VAL_NOT_INPLACE;
    root->conjugate_even_storage = DFTI_VAL_COMPLEX_COMPLEX;
    // Clears the failure switch and the count, so a test must set fail_from after it has built the
    // chain.
    real_state = {};
  }
};

std::int64_t held_bytes() {
  std::int32_t blocks = 0;
  return nxr_serv_mem_stat(&blocks);
}

// The first call is not measured, so memory that is allocated once and kept does not count. After
// that, a buffer lost on each call would show up eight times over.
void expect_no_growth(const std::function<void()>& call) {
  call();
  const std::int64_t before = held_bytes();
  for (int i = 0; i < 8; ++i) call();
  EXPECT_EQ(held_bytes(), before) << "work buffers not given back";
}

TEST(ConjugateEvenStatus, OutOfPlaceStopsAtFirstFailure) {
  struct Branch {
    const char* name;
    long is, os, idist, odist;
    bool forward;
  };
  // Rows through the kernel directly, packed into the output, through a
  // row buffer; backward straight, gathered, and scattered.
  const std::vector<Branch> branches = {
      {"forward unit strides", 1, 1, 12, 8, true},   {"forward packed in output", 3, 1, 40, 8, true},
      {"forward row buffer", 1, 2, 12, 16, true},    {"backward unit strides", 1, 1, 8, 12, false},
      {"backward gathered", 2, 1, 16, 12, false},    {"backward scattered", 1, 3, 8, 40, false},
  };
  for_each_build([&](const Build& build) {
    for (const Branch& b : branches) {
      SCOPED_TRACE(std::string(b.name) + " build " + std::string(build.tag));
      RealChain fake(10, b.is, b.os, b.idist, b.odist, false);
      Driver* driver =
          build_symbol<Driver>("dft", build.tag, b.forward ? "xdzforward_out" : "xzdbackward_out");
      // 400 doubles cover the widest branches: the last real with stride 3 and distance 40 is at 4
      // * 40 + 9 * 3 = 187, and the last complex element with stride 2 and distance 16 is number 4
      // * 16 + 5 * 2 = 74, which ends at double 149.
      std::vector<double> input(400, 0.5), output(400, -1.0);
      real_state.fail_from = 2;
      EXPECT_EQ(driver(fake.chain.root(), input.data(), output.data(), 5, nullptr), failure);
      EXPECT_EQ(real_state.calls, 3) << "transforms after the failing one started";
      real_state = {};
      std::vector<double> output_again(400, -1.0);
      EXPECT_EQ(driver(fake.chain.root(), input.data(), output_again.data(), 0, nullptr), 0);
      EXPECT_EQ(real_state.calls, 0) << "an empty batch called a kernel";
      EXPECT_EQ(driver(fake.chain.root(), input.data(), output_again.data(), -3, nullptr), 0);
      EXPECT_EQ(real_state.calls, 0) << "a negative count called a kernel";
      // Every kernel call now fails, so the repeated runs leave the driver through its failure
      // exit.
      real_state.fail_from = 0;
      expect_no_growth(
          [&] { driver(fake.chain.root(), input.data(), output.data(), 5, nullptr); });
    }
  });
}

TEST(ConjugateEvenStatus, InPlacePathsReturnFirstFailure) {
  struct Branch {
    const char* name;
    long is, os, idist, odist;
    bool forward;
  };
  // Stride 1 with distance 1 makes the five transforms of the staged branches overlap; only
  // status, calls and held memory are checked here, not values. In the standard branches 12 reals
  // match 6 complex elements, the n / 2 + 1 values of length 10.
  const std::vector<Branch> branches = {
      {"forward staged", 1, 1, 1, 1, true},         {"forward per transform", 2, 1, 40, 10, true},
      {"forward standard", 1, 1, 12, 6, true},      {"backward staged", 1, 1, 1, 1, false},
      {"backward per transform", 1, 2, 10, 40, false}, {"backward standard", 1, 1, 6, 12, false},
  };
  for_each_build([&](const Build& build) {
    for (const Branch& b : branches) {
      SCOPED_TRACE(std::string(b.name) + " build " + std::string(build.tag));
      RealChain fake(10, b.is, b.os, b.idist, b.odist, true);
      ViewsDriver* driver =
          build_symbol<ViewsDriver>("dft", build.tag, b.forward ? "xdzforward" : "xzdbackward");
      std::vector<double> data(400, 0.25);
      real_state.fail_from = 2;
      EXPECT_EQ(driver(fake.chain.root(), data.data(), data.data(), 5, nullptr), failure);
      EXPECT_EQ(real_state.calls, 3) << "transforms after the failing one started";
      real_state = {};
      EXPECT_EQ(driver(fake.chain.root(), data.data(), data.data(), 0, nullptr), 0);
      EXPECT_EQ(real_state.calls, 0);
      real_state.fail_from = 0;
      expect_no_growth([&] { driver(fake.chain.root(), data.data(), data.data(), 5, nullptr); });
    }
  });
}

// Three dimensions forward: the column pass along dimension 2 runs the
// complex kernel of node 2; its failure ends the call with its status.
TEST(ConjugateEvenStatus, ColumnPassFailureEndsTheCall) {
  for_each_build([](const Build& build) {
    SCOPED_TRACE(std::string(build.tag));
    FakeChain chain({6, 3, 4}, FakePrecision::double_precision);
    dfti_descriptor* root = chain.root();
    root->kernel_d_forward = real_forward<double>;
    root->kernel_d_backward = real_backward<double>;
    root->conjugate_even_storage = DFTI_VAL_COMPLEX_COMPLEX;
    // Real input dense, complex output dense (H = 4).
    const std::int64_t real_strides[] = {1, 6, 18}, complex_strides[] = {1, 4, 12};
    // Node 0 holds the fastest dimension. Real rows have 6 values and complex rows 6 / 2 + 1 = 4,
    // so the strides are 1, 6, 6 * 3 = 18 and 1, 4, 4 * 3 = 12.
    for (int k = 0; k < 3; ++k) {
      chain.node(k)->input_stride = real_strides[k];
      chain.node(k)->output_stride = complex_strides[k];
      chain.node(k)->placement = DFTI_VAL_NOT_INPLACE;
      chain.node(k)->conjugate_even_storage = DFTI_VAL_COMPLEX_COMPLEX;
    }
    // Whole transforms lie one after another: 6 * 3 * 4 = 72 reals and 4 * 3 * 4 = 48 complex
    // elements, so two outputs take 96 * 2 doubles.
    root->input_distance = 72;
    root->output_distance = 48;
    // No RealChain is built here, so the shared state is reset by hand. The real kernels then
    // succeed, which leaves the failure to node 2.
    real_state = {};
    chain.fail_after(2, 0, failure);
    std::vector<double> input(72 * 2, 0.5), output(96 * 2, 0.0);
    Driver* driver = build_symbol<Driver>("dft", build.tag, "xdzforward_out");
    EXPECT_EQ(driver(root, input.data(), output.data(), 2, nullptr), failure);
    EXPECT_EQ(chain.calls(2), 1) << "columns after the failing call ran";
    expect_no_growth([&] { driver(root, input.data(), output.data(), 2, nullptr); });
  });
}

}  // namespace
}  // namespace nxr::test::realdrv
