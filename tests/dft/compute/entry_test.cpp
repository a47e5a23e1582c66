// Compute entry points of every build on fake-node chains: where the
// scratch comes from, how offsets and split pairs reach the kernel, and
// which path runs (node kernel, two-dimensional routine, driver, forwarder).
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <string>

#include "dft/compute/driver_harness.h"
#include "dft/compute/forwarders.h"
#include "service/memory.h"

namespace nxr::test {
namespace {

using EntryPoint = int(dfti_descriptor*, void*, void*, void*, void*);

// Uses EXPECT because the ASSERT_ macros cannot return from a function that has a result.
EntryPoint* entry(std::string_view tag, const char* name) {
  EntryPoint* function = build_symbol<EntryPoint>("dft", tag, name);
  EXPECT_NE(function, nullptr) << name;
  return function;
}

// The block count is required by the call but not used; tests compare the byte total before and
// after.
std::int64_t held_bytes() {
  std::int32_t blocks = 0;
  return nxr_serv_mem_stat(&blocks);
}

// Takes a pointer within 1 MiB of a local variable as stack memory. The addresses are compared as
// integers because subtracting pointers to unrelated objects is undefined.
bool near_this_frame(const void* pointer) {
  const char here = 0;
  const auto distance =
      reinterpret_cast<std::intptr_t>(pointer) - reinterpret_cast<std::intptr_t>(&here);
  return distance > -(1 << 20) && distance < (1 << 20);
}

// Runs one entry point with three scratch sizes and reads, from the last record in the node's call
// log, which scratch pointer the kernel was given.
TEST(ComputeEntry, ScratchFromFrameOrPool) {
  for_each_build([](const Build& build) {
    FakeChain chain({8}, FakePrecision::double_precision);
    dfti_descriptor* d = chain.root();
    // Selects the node kernel, whose log the checks below depend on.
    d->path_flags = dfti_path_direct;
    std::vector<std::complex<double>> data(8, {1.0, 0.0});
    EntryPoint* forward = entry(build.tag, "compute_fwd_d_c2c_1d_i");

    // With no scratch needed, the kernel must get a null pointer rather than an unused buffer.
    d->scratch_size = 0;
    ASSERT_EQ(forward(d, data.data(), nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(chain.call_log(0).back().scratch, nullptr);

    // Fits the frame area from its first 4096-byte boundary.
    d->scratch_size = 12000;
    ASSERT_EQ(forward(d, data.data(), nullptr, nullptr, nullptr), 0);
    const void* frame = chain.call_log(0).back().scratch;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(frame) % 4096, 0u);
    EXPECT_TRUE(near_this_frame(frame));

    // Too large for the frame: from the pool, and given back also when the
    // kernel fails.
    d->scratch_size = 16384;
    ASSERT_EQ(forward(d, data.data(), nullptr, nullptr, nullptr), 0);
    const void* pooled = chain.call_log(0).back().scratch;
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pooled) % 4096, 0u);
    EXPECT_FALSE(near_this_frame(pooled));
    // The kernel's status has to come back unchanged through the code that releases the scratch.
    chain.fail_after(0, 0, 41);
    EXPECT_EQ(forward(d, data.data(), nullptr, nullptr, nullptr), 41);
    // The baseline is read after earlier pooled calls, so memory the pool already holds is counted
    // in it. Eight further calls must leave the total as it was; a block of 16384 bytes lost per
    // call would add at least 131072.
    const std::int64_t before = held_bytes();
    for (int i = 0; i < 8; ++i) forward(d, data.data(), nullptr, nullptr, nullptr);
    EXPECT_EQ(held_bytes(), before);
  });
}

// Either offset alone must move its view (the direct path tests both at once).
TEST(ComputeEntry, OffsetsMoveTheViews) {
  // Offsets count complex elements, not reals or bytes.
  struct Offsets {
    int64_t input, output;
  };
  for (const Offsets offsets : {Offsets{3, 5}, Offsets{0, 5}, Offsets{3, 0}, Offsets{0, 0}}) {
    for_each_build([&](const Build& build) {
      SCOPED_TRACE(std::string(build.tag) + " offsets " + std::to_string(offsets.input) + ", " +
                   std::to_string(offsets.output));
      FakeChain chain({4}, FakePrecision::single_precision);
      dfti_descriptor* d = chain.root();
      d->path_flags = dfti_path_direct;
      d->input_offset = offsets.input;
      d->output_offset = offsets.output;
      // Large enough for the largest offsets: 3 + 4 = 7 input elements and 5 + 4 = 9 output
      // elements.
      std::vector<std::complex<float>> in(8), out(10);
      ASSERT_EQ(
          entry(build.tag, "compute_fwd_s_c2c_md_o")(d, in.data(), out.data(), nullptr, nullptr),
          0);
      // The log holds the addresses the kernel received, so the offset is checked directly and not
      // through transform results. For complex<float>, offset 3 is 24 bytes.
      EXPECT_EQ(chain.call_log(0).back().input, in.data() + offsets.input);
      EXPECT_EQ(chain.call_log(0).back().output, out.data() + offsets.output);
      // In place, the output offset is not used.
      ASSERT_EQ(
          entry(build.tag, "compute_bwd_s_c2c_1d_i")(d, in.data(), nullptr, nullptr, nullptr), 0);
      EXPECT_EQ(chain.call_log(0).back().input, in.data() + offsets.input);
      EXPECT_EQ(chain.call_log(0).back().output, in.data() + offsets.input);
    });
  }
}

// Split storage passes four arrays: real and imaginary input, then real and imaginary output. A
// half moved by a wrong offset would miss the impulse or write outside elements 1 to 5.
TEST(ComputeEntry, SplitHalvesMoveByTheSameOffset) {
  for_each_build([](const Build& build) {
    FakeChain chain({5}, FakePrecision::double_precision, FakeStorage::split);
    dfti_descriptor* d = chain.root();
    d->path_flags = dfti_path_direct;
    d->input_offset = 2;
    d->output_offset = 1;
    std::vector<double> real(7, 0.0), imaginary(7, 0.0), out_real(6, -1.0), out_imaginary(6, -1.0);
    real[2] = 1.0;  // an impulse at the input view's first element
    ASSERT_EQ(entry(build.tag, "compute_fwd_d_c2c_1d_o")(d, real.data(), imaginary.data(),
                                                         out_real.data(), out_imaginary.data()),
              0);
    // The element before the output view keeps its fill value.
    EXPECT_EQ(out_real[0], -1.0);
    // The transform of an impulse at the first element is 1 + 0i in each of the five outputs.
    for (int i = 1; i < 6; ++i) {
      EXPECT_DOUBLE_EQ(out_real[i], 1.0);
      EXPECT_DOUBLE_EQ(out_imaginary[i], 0.0);
    }
    // More than one thread: split storage still goes to the driver.
    d->path_flags = 0;
    d->thread_count = 4;
    // configure_chain is not used in this test, so the stride is set by hand before the driver
    // path runs.
    d->input_stride = 1;
    ASSERT_EQ(entry(build.tag, "compute_bwd_d_c2c_1d_i")(d, real.data(), imaginary.data(), nullptr,
                                                         nullptr),
              0);
    // The array still held the impulse, because the earlier call was out of place. The backward
    // transform is unscaled and gives 1 as well, now at elements 2 to 6 of the input array itself.
    for (int i = 2; i < 7; ++i) EXPECT_DOUBLE_EQ(real[i], 1.0);
  });
}

// The same strided batch through the driver (one thread) and through the
// forwarder and dispatch stub (several threads), and a two-dimensional
// transform through the routine the commit would store.
TEST(ComputeEntry, PathsAgreeWithNaiveDft) {
  for_each_build([](const Build& build) {
    // Input transforms span elements 0 to 10 at distance 13, output transforms 0 to 15 at distance
    // 19. The strides are positive, so both offsets are 0 and data() can be passed directly.
    const DriverCase c{.name = "entry",
                       .lengths = {6},
                       .count = 3,
                       .input_strides = {2},
                       .output_strides = {3},
                       .input_distance = 13,
                       .output_distance = 19,
                       .in_place = false};
    // Each thread count gets a new chain and arrays, so the second run cannot pass on results left
    // by the first.
    for (const int threads : {1, 2}) {
      FakeChain chain(c.lengths, FakePrecision::double_precision);
      configure_chain(chain, c);
      chain.root()->thread_count = threads;
      const Layout in_layout = side_layout(c, false), out_layout = side_layout(c, true);
      std::vector<std::complex<double>> in(in_layout.extent()), out(out_layout.extent());
      // Gaps are filled as well and the values differ from index to index, so reading a wrong
      // element changes the result.
      for (std::size_t i = 0; i < in.size(); ++i) in[i] = {0.25 * double(i), 1.0 / double(i + 1)};
      ASSERT_EQ(entry(build.tag, "compute_fwd_d_c2c_md_o")(chain.root(), in.data(), out.data(),
                                                           nullptr, nullptr),
                0);
      // The expected result is computed from the input after the call, which also relies on the
      // out-of-place path leaving it unchanged.
      expect_within_bound<double>("threads " + std::to_string(threads),
                                  gather(out.data(), out_layout),
                                  naive_dft(in.data(), in_layout, forward_sign), 6);
    }
    FakeChain plane({4, 6}, FakePrecision::single_precision);
    plane.root()->path_flags = dfti_path_two_dim;
    // No commit runs here, so the routine pointer is filled in from the build under test.
    plane.root()->dft2d_c =
        reinterpret_cast<dfti_routine>(find_build_symbol("dft", build.tag, "xcdft2d"));
    std::vector<std::complex<float>> data(24);
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = {float(i % 5), float(i % 3)};
    // Computed first, since the transform overwrites data. The chain lists dimension 0 first as
    // {4, 6}, and the row-major layout is the reverse, {6, 4}.
    const std::vector<LongComplex> want =
        naive_dft(data.data(), dense_layout({6, 4}), backward_sign);
    // The path flag picks the two-dimensional routine, even though this entry point has 1d in its
    // name.
    ASSERT_EQ(entry(build.tag, "compute_bwd_s_c2c_1d_i")(plane.root(), data.data(), nullptr,
                                                         nullptr, nullptr),
              0);
    expect_within_bound<float>("two-dimensional routine", data, want, 24);
  });
}

// The cases cover a null output, a null input and null in-place data. The forwarders are called by
// plain name with the address of the descriptor pointer, so there is no loop over builds.
TEST(ComputeEntry, ForwardersRefuseNullData) {
  FakeChain chain({4}, FakePrecision::double_precision);
  dfti_descriptor* d = chain.root();
  std::vector<std::complex<double>> data(4);
  EXPECT_EQ(nxr_dft_compute_forward_z_out_par(&d, data.data(), nullptr, nullptr), 3);
  EXPECT_EQ(nxr_dft_compute_backward_c_out_par(&d, nullptr, data.data(), nullptr), 3);
  EXPECT_EQ(nxr_dft_compute_forward_z_par(&d, nullptr, nullptr), 3);
  EXPECT_EQ(nxr_dft_compute_forward_dz_par(&d, nullptr, data.data(), nullptr), 3);
  // The refusal has to come before the kernel is reached.
  EXPECT_EQ(chain.calls(0), 0);
}

}  // namespace
}  // namespace nxr::test
