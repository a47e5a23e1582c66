// The real-storage transform-loop drivers of every build on fake-node
// chains, against the long-double naive real DFT in CCS, PACK and PERM:
// even and odd lengths, in and out of place, strides, distances and batches
// (per-transform path and blocked-batch path), both directions, both
// precisions; the statuses and partial results of failing kernels, ranks
// the drivers refuse and empty batches.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"
#include "dft/compute/realstore/fake_real_kernels.h"
#include "dft/compute/realstore/storage_harness.h"

namespace nxr::test {
namespace {

using InPlaceDriver = int(dfti_descriptor*, void*, long, void*);
using OutOfPlaceDriver = int(dfti_descriptor*, const void*, void*, long, void*);

// One row of the test table. In place, output_stride and output_distance are ignored, because
// sides_of then gives the output the input's stride and distance. Strides may be negative; a
// distance of 0 is only a placeholder that sides_of replaces.
struct DriverCase {
  std::int64_t n;
  bool in_place;
  std::int64_t count = 1;
  std::int64_t input_stride = 1;
  std::int64_t output_stride = 1;
  std::int64_t input_distance = 0;  // 0: stride * (n + 2), room for any format
  std::int64_t output_distance = 0;
};

// Builds the exported name from its parts: single, forward and out of place give xsforward_out,
// while double, backward and in place give xdbackward.
std::string driver_name(bool single, bool forward, bool in_place) {
  return std::string(single ? "xs" : "xd") + (forward ? "forward" : "backward") +
         (in_place ? "" : "_out");
}

std::string describe(const DriverCase& c, PackedFormat format, bool forward, bool single,
                     std::string_view tag) {
  return "real storage " + format_name(format) + (single ? " single " : " double ") +
         (c.in_place ? "in place " : "out of place ") + (forward ? "forward" : "backward") +
         " n " + std::to_string(c.n) + " count " + std::to_string(c.count) + " strides " +
         std::to_string(c.input_stride) + "," + std::to_string(c.output_stride) +
         " distances " + std::to_string(c.input_distance) + "," +
         std::to_string(c.output_distance) + " build " + std::string(tag);
}

// Tells which cases need the blocked batch, so that the table can skip them in a build whose batch
// does not work yet. An out-of-place case needs distance 1 on both sides; in place the input
// distance decides alone. One-point transforms never count.
bool uses_batch(const DriverCase& c) {
  return c.input_distance == 1 && (c.in_place || c.output_distance == 1) && c.n != 1;
}

struct Sides {
  Layout input;
  Layout output;
};

// Forward reads n reals and writes the packed reals; backward the reverse.
Sides sides_of(const DriverCase& c, PackedFormat format, bool forward) {
  // For n = 10 and stride 3 the default distance is 3 * 12 = 36. The absolute value keeps it
  // positive for a negative stride: n = 6 with stride -2 gives 16. Two more than n is enough since
  // CCS, the longest of the three formats, holds n + 2 reals for even n.
  const std::size_t n = static_cast<std::size_t>(c.n);
  const std::size_t packed = packed_real_count(format, n);
  const std::int64_t os = c.in_place ? c.input_stride : c.output_stride;
  const std::int64_t in_distance =
      c.input_distance ? c.input_distance : std::abs(c.input_stride) * (c.n + 2);
  const std::int64_t out_distance =
      c.in_place ? in_distance : (c.output_distance ? c.output_distance : std::abs(os) * (c.n + 2));
  const std::size_t count = static_cast<std::size_t>(c.count);
  return {strided_layout(forward ? n : packed, c.input_stride, count, in_distance),
          strided_layout(forward ? packed : n, os, count, out_distance)};
}

// The distances are taken from the layouts and not from the case, where 0 may stand for a default.
// This way the driver walks the same storage that the naive transform reads and the checks gather
// from.
void configure(FakeChain& chain, const DriverCase& c, const Sides& sides) {
  dfti_descriptor* node = chain.root();
  node->input_stride = c.input_stride;
  node->output_stride = c.in_place ? c.input_stride : c.output_stride;
  node->input_distance = sides.input.effective_distance();
  node->output_distance = sides.output.effective_distance();
  node->number_of_transforms = c.count;
}

// Runs one case in one format and direction: fills the input through its layout, computes the
// expected values naively, calls the driver by its symbol, then checks the status, the values and
// that nothing outside the output layout was touched.
template <class T>
void check_case(const DriverCase& c, PackedFormat format, bool forward, std::string_view tag) {
  constexpr bool single = sizeof(T) == 4;
  const std::string name = describe(c, format, forward, single, tag);
  SCOPED_TRACE(name);
  const Sides sides = sides_of(c, format, forward);
  const std::size_t n = static_cast<std::size_t>(c.n);
  FakeChain chain({c.n}, single ? FakePrecision::single_precision : FakePrecision::double_precision);
  make_real_storage_chain(chain, format, c.in_place);
  configure(chain, c, sides);
  // The two scales differ so that a driver using the wrong direction's scale gives wrong values.
  // They must match the 0.5 and 0.25 given to the naive transforms below.
  chain.set_scales(0, 0.5, 0.25);

  Random random;
  SCOPED_TRACE(random.describe());
  // In place one buffer serves both sides, so it takes the larger extent: a forward CCS transform
  // of 16 reals writes 18. The sentinel fills gaps and slack, which lets stray_writes find what
  // was overwritten.
  std::vector<T> input(std::max(sides.input.extent(), c.in_place ? sides.output.extent() : 0) +
                           storage_slack,
                       static_cast<T>(storage_sentinel));
  std::vector<long double> values(n * c.count);
  for (long double& value : values) value = random.uniform();
  if (forward) {
    scatter<T>(values, input.data(), sides.input);
  } else {
    // A spectrum that is conjugate-even by construction.
    const std::vector<T> rounded = narrow<T>(values);
    // Random numbers in the packed slots would not do for CCS, whose imaginary parts of the first
    // and, for even n, the middle term must be zero. Transforming random reals gives those zeros.
    const std::vector<long double> packed =
        naive_real_forward(rounded.data(), dense_layout({n}, c.count), format);
    scatter<T>(packed, input.data(), sides.input);
  }
  // Computed from the stored input, after its rounding to T, so that this rounding is not charged
  // to the driver. It has to come before the call, since an in-place driver overwrites the input.
  const std::vector<long double> want =
      forward ? naive_real_forward(input.data(), sides.input, format, 0.5L)
              : naive_real_backward(input.data(), sides.input, n, format, 0.25L);
  const std::vector<T> original = input;
  std::vector<T> output(c.in_place ? 0 : sides.output.extent() + storage_slack,
                        static_cast<T>(storage_sentinel));

  int status;
  if (c.in_place) {
    auto* driver = build_symbol<InPlaceDriver>("dft", tag, driver_name(single, forward, true));
    ASSERT_NE(driver, nullptr);
    status = driver(chain.root(), input.data() + sides.input.offset, long(c.count), nullptr);
  } else {
    auto* driver = build_symbol<OutOfPlaceDriver>("dft", tag, driver_name(single, forward, false));
    ASSERT_NE(driver, nullptr);
    // The pointers name element 0 of transform 0, not the start of the buffer. With n = 6 and
    // stride -2, the forward input reaches 10 places below its first element, so the offset is
    // needed to stay inside the vector.
    status = driver(chain.root(), input.data() + sides.input.offset,
                    output.data() + sides.output.offset, long(c.count), nullptr);
  }
  // A failed status ends the case here, as the output would then hold nothing worth comparing.
  ASSERT_EQ(status, 0);
  const std::vector<T>& result = c.in_place ? input : output;
  const std::vector<long double> got = gather(result.data(), sides.output);
  expect_within_bound<T>(name, got, want, n);
  if (c.in_place) {
    // Both layouts are allowed because the input's own elements are not sentinels either. A
    // backward CCS transform of n = 16 reads 18 reals and writes 16, and the two left over would
    // otherwise count as stray.
    EXPECT_EQ(stray_writes(result, {sides.input, sides.output}), 0u) << "written outside";
  } else {
    EXPECT_EQ(stray_writes(result, {sides.output}), 0u) << "written outside the output";
    EXPECT_EQ(input, original) << "out-of-place input changed";
  }
}

// Members left out keep their defaults. With n = 12, count 3 and distance 17, a CCS spectrum takes
// 14 reals, which leaves 3 sentinels between neighbours to show a write past the end of a
// transform.
const std::vector<DriverCase>& driver_cases() {
  static const std::vector<DriverCase> cases = {
      // Unit strides, one transform and a batch at a distance other than 1.
      {.n = 16, .in_place = true},
      {.n = 15, .in_place = true},
      {.n = 16, .in_place = false},
      {.n = 9, .in_place = false},
      {.n = 12, .in_place = true, .count = 3, .input_distance = 17},
      {.n = 7, .in_place = false, .count = 3, .input_distance = 10, .output_distance = 11},
      // Strided sequences: through the buffer, and the forward case whose
      // contiguous output takes the gathered input straight.
      {.n = 10, .in_place = true, .count = 2, .input_stride = 3},
      {.n = 11, .in_place = true, .count = 2, .input_stride = 2},
      {.n = 8, .in_place = false, .count = 2, .input_stride = 3, .output_stride = 1},
      {.n = 13, .in_place = false, .count = 2, .input_stride = 2, .output_stride = 1},
      {.n = 8, .in_place = false, .count = 2, .input_stride = 1, .output_stride = 2},
      {.n = 5, .in_place = false, .count = 2, .input_stride = 3, .output_stride = 2},
      {.n = 6, .in_place = false, .count = 3, .input_stride = -2, .output_stride = 3},
      // One-point transforms at unit distances stay on the per-transform path.
      {.n = 1, .in_place = false, .count = 3, .input_distance = 3, .output_distance = 3},
      // Unit distances: the blocked real batch.
      {.n = 8, .in_place = false, .count = 5, .input_stride = 5, .output_stride = 10,
       .input_distance = 1, .output_distance = 1},
      {.n = 7, .in_place = true, .count = 3, .input_stride = 3, .input_distance = 1},
  };
  return cases;
}

template <class T>
void run_driver_table() {
  for_each_build([](const Build& build) {
    // Probed once per build and precision, because a build may have the batch routine in one
    // precision and not in the other.
    const bool batch_ready = real_batch_ready(build.tag, sizeof(T) == 4);
    for (const DriverCase& c : driver_cases()) {
      // Only the batch cases depend on the probe; the others run in every build.
      if (uses_batch(c) && !batch_ready) continue;
      for (const PackedFormat format : {PackedFormat::ccs, PackedFormat::pack, PackedFormat::perm})
        for (const bool forward : {true, false}) check_case<T>(c, format, forward, build.tag);
    }
    // The skipped cases are printed and not failed, so a build without the batch still passes but
    // its missing coverage can be seen.
    if (!batch_ready) std::printf("blocked real batch not in the %s build yet: its cases skipped\n",
                                  std::string(build.tag).c_str());
  });
}

TEST(RealStorageDrivers, DoubleAgainstNaive) { run_driver_table<double>(); }
TEST(RealStorageDrivers, SingleAgainstNaive) { run_driver_table<float>(); }

// ---- Failures, refusals and empty batches -----------------------------------

template <class T>
void check_kernel_failure(bool in_place, bool forward, std::string_view tag) {
  constexpr bool single = sizeof(T) == 4;
  // Strides above 1 on both sides, so that no sequence is contiguous and a failed result can stay
  // in the buffer instead of landing in the caller's storage.
  const DriverCase c{.n = 8, .in_place = in_place, .count = 4, .input_stride = 2,
                     .output_stride = 3};
  const PackedFormat format = PackedFormat::ccs;
  SCOPED_TRACE(describe(c, format, forward, single, tag) + " kernel fails at transform 2");
  const Sides sides = sides_of(c, format, forward);
  FakeChain chain({c.n}, single ? FakePrecision::single_precision : FakePrecision::double_precision);
  make_real_storage_chain(chain, format, in_place);
  configure(chain, c, sides);
  // Calls are numbered from 0: calls 0 and 1 succeed, and call 2 scribbles over its output and
  // answers 77.
  fail_real_after(chain.root(), 2, 77);
  std::vector<T> input(std::max(sides.input.extent(), sides.output.extent()) + storage_slack,
                       static_cast<T>(storage_sentinel));
  std::vector<long double> values(sides.input.count() * c.count);
  // Multiples of 0.125 from 0 to 0.75 are exact in both precisions. For backward they need not
  // form a valid spectrum, because this test does not compare the results with a reference.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = 0.125L * static_cast<long double>(i % 7);
  scatter<T>(values, input.data(), sides.input);
  const std::vector<T> original = input;
  std::vector<T> output(sides.output.extent() + storage_slack, static_cast<T>(storage_sentinel));
  int status;
  if (in_place) {
    auto* driver = build_symbol<InPlaceDriver>("dft", tag, driver_name(single, forward, true));
    status = driver(chain.root(), input.data(), long(c.count), nullptr);
  } else {
    auto* driver = build_symbol<OutOfPlaceDriver>("dft", tag, driver_name(single, forward, false));
    status = driver(chain.root(), input.data(), output.data(), long(c.count), nullptr);
  }
  // The kernel's own status must come back unchanged, not translated into a driver status.
  EXPECT_EQ(status, 77);
  // The failing call is counted too, so calls 0, 1 and 2 make 3; a fourth would mean the loop went
  // on after the failure.
  EXPECT_EQ(real_calls(chain.root()), 3) << "transforms after the failing one were run";
  const std::vector<T>& result = in_place ? input : output;
  // What an unwritten transform must still hold: the input in place, the sentinel out of place.
  // One branch is a temporary, so the conditional yields a temporary in both cases, and the
  // reference keeps it alive to the end of the function.
  const std::vector<T>& untouched = in_place ? original : std::vector<T>(result.size(), static_cast<T>(storage_sentinel));
  // Transforms 0 and 1 are done; the failing one (its result stays in the
  // buffer) and the last are as they were.
  for (std::size_t t = 0; t < 4; ++t)
    for (std::size_t i = 0; i < sides.output.count(); ++i) {
      // Walks the output layout, which in place can be longer than the input. For forward CCS with
      // n = 8, elements 8 and 9 had no input, so they must still be sentinels in the transforms
      // not done.
      const std::size_t at = static_cast<std::size_t>(sides.output.index(t, i));
      if (t >= 2)
        EXPECT_TRUE(same_bits(result[at], untouched[at])) << "transform " << t << " element " << i;
      else
        EXPECT_FALSE(same_bits(result[at], static_cast<T>(fake_scribble_value)));
    }
}

TEST(RealStorageDrivers, KernelFailureStopsAndLeavesTheFailedTransform) {
  for_each_build([](const Build& build) {
    for (const bool in_place : {true, false})
      for (const bool forward : {true, false}) {
        check_kernel_failure<double>(in_place, forward, build.tag);
        check_kernel_failure<float>(in_place, forward, build.tag);
      }
  });
}

// Status 6 has to come before any kernel call or write, from an out-of-place and an in-place
// driver alike.
TEST(RealStorageDrivers, RankThreeIsRefusedBeforeAnything) {
  for_each_build([](const Build& build) {
    FakeChain chain({4, 3, 2}, FakePrecision::double_precision);
    make_real_storage_chain(chain, PackedFormat::pack, false);
    // A transform has 4 * 3 * 2 = 24 reals, so two of them at distance 30 end at 54, within the 64
    // allocated.
    chain.root()->input_distance = chain.root()->output_distance = 30;
    std::vector<double> input(64, 1.0), output(64, storage_sentinel);
    auto* forward = build_symbol<OutOfPlaceDriver>("dft", build.tag, "xdforward_out");
    auto* backward = build_symbol<InPlaceDriver>("dft", build.tag, "xdbackward");
    EXPECT_EQ(forward(chain.root(), input.data(), output.data(), 2, nullptr), 6);
    // The backward driver works on the same output vector, so the single sentinel check below
    // covers both calls.
    EXPECT_EQ(backward(chain.root(), output.data(), 2, nullptr), 6);
    EXPECT_EQ(real_calls(chain.root()), 0);
    // With no layout listed, every changed element counts as a stray write.
    EXPECT_EQ(stray_writes(output, {}), 0u);
  });
}

// A count of 0 is a success, not an error. The test passes it as the driver's argument and leaves
// the node's number_of_transforms alone.
TEST(RealStorageDrivers, EmptyBatchTouchesNothing) {
  for_each_build([](const Build& build) {
    FakeChain chain({8}, FakePrecision::single_precision);
    make_real_storage_chain(chain, PackedFormat::ccs, true);
    chain.root()->input_stride = chain.root()->output_stride = 2;
    chain.root()->input_distance = chain.root()->output_distance = 40;
    std::vector<float> data(64, static_cast<float>(storage_sentinel));
    for (const char* name : {"xsforward", "xsbackward"}) {
      auto* driver = build_symbol<InPlaceDriver>("dft", build.tag, name);
      EXPECT_EQ(driver(chain.root(), data.data(), 0, nullptr), 0) << name;
    }
    auto* out_of_place = build_symbol<OutOfPlaceDriver>("dft", build.tag, "xsforward_out");
    // Both sides lie in the one buffer, input at 0 and output at 32, so the sentinel check below
    // sees a write to either.
    EXPECT_EQ(out_of_place(chain.root(), data.data(), data.data() + 32, 0, nullptr), 0);
    EXPECT_EQ(real_calls(chain.root()), 0);
    EXPECT_EQ(stray_writes(data, {}), 0u);
  });
}

}  // namespace
}  // namespace nxr::test
