// Status paths of the complex drivers: the first failing kernel ends the
// call with its status, transforms after it are left alone, the guard of
// split storage, an empty batch, and work buffers given back on every way
// out (the library's held bytes do not grow over repeated failing calls).
#include <gtest/gtest.h>

#include <complex>
#include <functional>

#include "dft/compute/driver_harness.h"
#include "service/memory.h"

namespace nxr::test {
namespace {

// Differs from 0 and from the 6 that the split-storage guard returns, so a test can tell a
// kernel's status passed through from one the driver chose itself.
constexpr int failure = 77;

// Bytes the memory manager holds; a buffer a call keeps would make them grow
// with every repetition (given-back buffers are reused from the pool).
std::int64_t held_bytes() {
  std::int32_t blocks = 0;
  return nxr_serv_mem_stat(&blocks);
}

// The first call is left out of the measurement, because it may fill the pool with buffers that
// later calls reuse. After it, eight more calls must leave the held total exactly where it was.
void expect_no_growth(const std::function<void()>& call) {
  call();
  const std::int64_t before = held_bytes();
  for (int i = 0; i < 8; ++i) call();
  EXPECT_EQ(held_bytes(), before) << "work buffers not given back";
}

// The last argument of driver_name picks the in-place driver here and the out-of-place one in
// out_driver.
InPlaceDriver* in_place_driver(std::string_view tag, bool single = false) {
  return build_symbol<InPlaceDriver>("dft", tag, driver_name(single, true, true));
}
OutOfPlaceDriver* out_driver(std::string_view tag, bool single = false) {
  return build_symbol<OutOfPlaceDriver>("dft", tag, driver_name(single, true, false));
}

// Five transforms of 8 points at stride 2 and distance 17, so transform t covers elements 17t to
// 17t + 14 and no two overlap. The third one fails, which splits the batch into finished, failed
// and untouched transforms.
TEST(ComplexDriverStatus, StridedInPlaceStopsAtFailingTransform) {
  for_each_build([](const Build& build) {
    const DriverCase c{
        .name = "strided", .lengths = {8}, .count = 5, .input_strides = {2}, .input_distance = 17};
    FakeChain chain(c.lengths, FakePrecision::double_precision);
    configure_chain(chain, c);
    const Layout layout = side_layout(c, false);
    std::vector<std::complex<double>> data(layout.extent());
    // Every element gets its own value, so one moved or overwritten by mistake does not compare
    // equal by chance.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = {double(i), -double(i)};
    const std::vector<std::complex<double>> original = data;
    // The reference has to be computed before the driver runs, since the call overwrites data.
    const std::vector<LongComplex> want = naive_dft(data.data(), layout, forward_sign);
    chain.fail_after(0, 2, failure, 1);
    EXPECT_EQ(in_place_driver(build.tag)(chain.root(), data.data(), 5, nullptr), failure);
    // Two good calls and the failing one; a fourth would mean the driver went on after the
    // failure.
    EXPECT_EQ(chain.calls(0), 3);
    for (std::size_t t = 0; t < 5; ++t) {
      for (std::size_t i = 0; i < 8; ++i) {
        const std::ptrdiff_t e = layout.index(t, i);
        if (t < 2) {
          EXPECT_NEAR(data[e].real(), double(want[t * 8 + i].real()), 1e-9);
        } else if (t == 2) {
          // The vector goes back as the kernel left it.
          EXPECT_EQ(data[e].real(), fake_scribble_value);
        } else {
          EXPECT_EQ(data[e], original[e]) << "transform " << t << " touched";
        }
      }
    }
    // Now the very first kernel call fails. The contents of data no longer matter, as only the
    // held bytes are compared.
    chain.fail_after(0, 0, failure);
    expect_no_growth([&] { in_place_driver(build.tag)(chain.root(), data.data(), 5, nullptr); });
  });
}

// Each entry combines strides, distances, count and storage to reach a different path of the
// out-of-place driver. Each path must return the kernel's status and give its work buffers back.
TEST(ComplexDriverStatus, OutOfPlaceBranchesReturnFirstFailure) {
  struct Branch {
    const char* name;
    DriverCase c;
  };
  const std::vector<Branch> branches = {
      {"unit strides",
       {.lengths = {9}, .count = 6, .input_distance = 9, .output_distance = 9, .in_place = false}},
      {"gather into output",
       {.lengths = {7},
        .count = 6,
        .input_strides = {2},
        .output_strides = {1},
        .input_distance = 14,
        .output_distance = 7,
        .in_place = false}},
      {"transform in input",
       {.lengths = {6},
        .count = 6,
        .input_strides = {1},
        .output_strides = {2},
        .input_distance = 6,
        .output_distance = 12,
        .in_place = false,
        .destroy_input = true}},
      {"row buffer",
       {.lengths = {5},
        .count = 13,
        .input_strides = {2},
        .output_strides = {2},
        .input_distance = 10,
        .output_distance = 10,
        .in_place = false}},
      {"split strided",
       {.lengths = {5},
        .count = 4,
        .input_strides = {2},
        .output_strides = {3},
        .input_distance = 10,
        .output_distance = 15,
        .in_place = false,
        .split = true}},
      {"2d unit distances",
       {.lengths = {4, 3},
        .count = 2,
        .input_strides = {2, 8},
        .output_strides = {2, 8},
        .input_distance = 1,
        .output_distance = 1,
        .in_place = false}},
      {"3d",
       {.lengths = {2, 3, 4},
        .count = 2,
        .input_distance = 24,
        .output_distance = 24,
        .in_place = false}},
  };
  for_each_build([&](const Build& build) {
    for (const Branch& branch : branches) {
      SCOPED_TRACE(std::string(branch.name) + " build " + std::string(build.tag));
      const DriverCase& c = branch.c;
      FakeChain chain(c.lengths, FakePrecision::double_precision,
                      c.split ? FakeStorage::split : FakeStorage::interleaved);
      configure_chain(chain, c);
      const Layout in_layout = side_layout(c, false), out_layout = side_layout(c, true);
      // The first array of each side has room for interleaved pairs, two doubles per element.
      // Split storage uses it for the real parts and the second array for the imaginary parts.
      std::vector<double> in_a(2 * in_layout.extent(), 0.5), in_b(in_layout.extent(), 0.25);
      std::vector<double> out_a(2 * out_layout.extent(), 0.0), out_b(out_layout.extent(), 0.0);
      SplitPair in_pair{in_a.data(), in_b.data()}, out_pair{out_a.data(), out_b.data()};
      // A split call passes a pointer to a pair of array pointers, an interleaved call the array
      // itself.
      void* input = c.split ? static_cast<void*>(&in_pair) : in_a.data();
      void* output = c.split ? static_cast<void*>(&out_pair) : out_a.data();
      // With two dimensions the pass over dimension 0 runs first, so a failure in dimension 1
      // tests the way out of a later pass. The block for two dimensions below covers the first
      // pass.
      const int failing_dimension = c.lengths.size() > 1 ? 1 : 0;
      chain.fail_after(failing_dimension, 1, failure);
      EXPECT_EQ(out_driver(build.tag)(chain.root(), input, output, long(c.count), nullptr),
                failure);
      // An upper bound, not an exact count. It bites on the branch with 13 transforms, where
      // running the whole batch at one call each would go past 8.
      if (c.lengths.size() == 1) {
        // Nothing runs after the failure that ends the call.
        EXPECT_LE(chain.calls(0), 8);
      }
      if (c.lengths.size() == 2) {
        // The first pass stops the call before the second runs.
        chain.reset_calls();
        // Takes the place of the failure set on dimension 1 above, so the status expected next can
        // come only from dimension 0. The counters are cleared first because the earlier run
        // already called dimension 1.
        chain.fail_after(1, -1, 0);
        chain.fail_after(0, 0, failure);
        EXPECT_EQ(out_driver(build.tag)(chain.root(), input, output, long(c.count), nullptr),
                  failure);
        EXPECT_EQ(chain.calls(1), 0);
      }
      expect_no_growth(
          [&] { out_driver(build.tag)(chain.root(), input, output, long(c.count), nullptr); });
    }
  });
}

// Both drivers must answer 6 for split storage with two dimensions, and do so before calling a
// kernel or writing to an array.
TEST(ComplexDriverStatus, SplitStorageOfTwoDimensionsIsRefused) {
  for_each_build([](const Build& build) {
    FakeChain chain({4, 3}, FakePrecision::double_precision, FakeStorage::split);
    std::vector<double> real(12, 1.0), imaginary(12, 2.0);
    SplitPair pair{real.data(), imaginary.data()};
    EXPECT_EQ(in_place_driver(build.tag)(chain.root(), &pair, 1, nullptr), 6);
    std::vector<double> out_real(12, 0.0), out_imaginary(12, 0.0);
    SplitPair out{out_real.data(), out_imaginary.data()};
    EXPECT_EQ(out_driver(build.tag)(chain.root(), &pair, &out, 1, nullptr), 6);
    // Counts cannot be negative, so a zero sum means neither dimension's kernel ran in either
    // call.
    EXPECT_EQ(chain.calls(0) + chain.calls(1), 0);
    EXPECT_EQ(real, std::vector<double>(12, 1.0));
    EXPECT_EQ(out_real, std::vector<double>(12, 0.0));
  });
}

// A count of 0 is a success, not an error: status 0, no kernel call and an unchanged output.
TEST(ComplexDriverStatus, EmptyBatchTouchesNothing) {
  for_each_build([](const Build& build) {
    for (const bool single : {false, true}) {
      FakeChain chain({6},
                      single ? FakePrecision::single_precision : FakePrecision::double_precision);
      chain.root()->input_stride = chain.root()->output_stride = 2;
      // Room for one real transform at these strides: 6 points at stride 2 reach complex element
      // 10, which is 22 of the 24 doubles. The single-precision drivers take the same arrays, as
      // they need less space.
      std::vector<double> data(24, 3.0), out(24, 4.0);
      EXPECT_EQ(in_place_driver(build.tag, single)(chain.root(), data.data(), 0, nullptr), 0);
      EXPECT_EQ(out_driver(build.tag, single)(chain.root(), data.data(), out.data(), 0, nullptr),
                0);
      EXPECT_EQ(chain.calls(0), 0);
      EXPECT_EQ(out, std::vector<double>(24, 4.0));
    }
  });
}

// Fails the last dimension of a 3 x 2 x 4 transform at its first call. By then each of the 4
// slices has run its 3 transforms along dimension 1, which gives the 12 calls expected.
TEST(ComplexDriverStatus, FailingColumnPassOfThreeDimensions) {
  for_each_build([](const Build& build) {
    FakeChain chain({3, 2, 4}, FakePrecision::single_precision);
    std::vector<std::complex<float>> data(24, {1.0f, 0.0f});
    chain.fail_after(2, 0, failure);
    auto* driver = in_place_driver(build.tag, true);
    EXPECT_EQ(driver(chain.root(), data.data(), 1, nullptr), failure);
    // Every slice ran before the column pass failed.
    EXPECT_EQ(chain.calls(1), 4 * 3);
    expect_no_growth([&] { driver(chain.root(), data.data(), 1, nullptr); });
  });
}

}  // namespace
}  // namespace nxr::test
