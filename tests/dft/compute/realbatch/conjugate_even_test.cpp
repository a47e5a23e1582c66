// Blocked batches between real rows and half spectra (conjugate-even
// complex values) on hand-built nodes with naive real kernels: counts
// below, at and above the block with every remainder, even and odd
// lengths, strides and distances of both signs on both sides, guard zones,
// the block sequence the kernel sees, and untouched inputs.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"
#include "dft/compute/realbatch/real_kernels.h"
#include "dft/compute/realbatch/strided_array.h"

namespace nxr::test::realbatch {
namespace {

using std::int64_t;
using OutCopyFn = int(const void*, int64_t, void*, int64_t, node_kernel_fn, dfti_descriptor*,
                      int64_t, int64_t, int64_t, int32_t, void*);

template <class T>
constexpr bool is_double = sizeof(T) == sizeof(double);
// Keeps the precision of the fake node in step with the element type of the arrays and of the
// naive kernel.
template <class T>
constexpr FakePrecision precision_of =
    is_double<T> ? FakePrecision::double_precision : FakePrecision::single_precision;

// Reals of a half spectrum, from complex values.
template <class T>
std::vector<T> as_reals(const std::vector<std::complex<T>>& values) {
  std::vector<T> reals;
  for (const auto& value : values) {
    reals.push_back(value.real());
    reals.push_back(value.imag());
  }
  return reals;
}
// T does not occur in the parameters, so a call has to name it. The condition i + 1 < size drops
// an unpaired last real and stops at once on an empty vector.
template <class T>
std::vector<LongComplex> as_complex(const std::vector<long double>& reals) {
  std::vector<LongComplex> values;
  for (std::size_t i = 0; i + 1 < reals.size(); i += 2) values.push_back({reals[i], reals[i + 1]});
  return values;
}

// Pairs of {stride, distance} for dense, interleaved, backward-running elements and
// backward-running transforms. They must not overlap: for n = 7, {-2, 17} puts transform 0 at 0
// down to -12 and transform 1 at 17 down to 5, and {3, -22} puts them at 0 to 18 and -22 to -4. A
// count of 0 still gets stride 1.
std::vector<Layout1d> real_layouts(int64_t n, int64_t count) {
  const int64_t interleaved = count > 0 ? count : 1;
  return {{1, n}, {interleaved, 1}, {-2, 2 * n + 3}, {3, -(3 * n + 1)}};
}
// The same four shapes in complex elements. For h = 4, {-1, 6} gives 0 down to -3 and then 6 down
// to 3, and {2, -9} gives 0 to 6 and then -9 to -3, so gaps remain and nothing overlaps.
std::vector<Layout1d> half_layouts(int64_t h, int64_t count) {
  const int64_t interleaved = count > 0 ? count : 1;
  return {{1, h}, {interleaved, 1}, {-1, h + 2}, {2, -(2 * h + 1)}};
}

// Blocks of 1, 4, 8 and 16 transforms. With a block of 1 there is no remainder at all.
const int log2_blocks[] = {0, 2, 3, 4};
// The values sit around the block widths: 7, 8, 9 around 8 and 16, 17 around 16, while 31 is one
// short of a multiple of each wider block and 33 is one past it.
const int64_t counts[] = {0, 1, 3, 7, 8, 9, 13, 16, 17, 31, 33};

// Half spectra in, n reals out.
template <class T>
void to_real(const Build& build, Random& random) {
  const char* name = is_double<T> ? "xzddft1d_out_copy" : "xcsdft1d_out_copy";
  auto* copy = build_symbol<OutCopyFn>("dft", build.tag, name);
  ASSERT_NE(copy, nullptr);
  // Only the address matters: it is handed over as scratch, and the call log must show that same
  // pointer in each kernel call.
  char scratch_marker = 0;
  // Odd and even lengths differ in the half spectrum: 7 reals go with 4 complex values, 8 reals
  // with 5.
  for (const int64_t n : {int64_t{7}, int64_t{8}}) {
    const int64_t h = n / 2 + 1;
    FakeChain chain({n}, precision_of<T>);
    dfti_descriptor* node = chain.root();
    node->packed_format = DFTI_VAL_CCE_FORMAT;
    // The two directions get different scales, 1.0 forward and 0.25 backward. The oracle below is
    // given 0.25, so a result with the forward scale or with none would not match.
    chain.set_scales(0, 1.0, 0.25);
    for (const int log2_block : log2_blocks)
      for (const int64_t count : counts)
        for (const Layout1d in : half_layouts(h, count))
          for (const Layout1d out : real_layouts(n, count)) {
            std::ostringstream text;
            text << name << " n " << n << " count " << count << " input " << in.stride << "/"
                 << in.distance << " output " << out.stride << "/" << out.distance
                 << " log2 block " << log2_block << " build " << build.tag;
            SCOPED_TRACE(text.str());
            StridedArray<std::complex<T>> input(h, in, count, Interior::zero);
            // The fill covers the whole span and not just the addressed elements, so a read at a
            // wrong stride or distance picks up random values instead of harmless zeros.
            random.fill(input.buffer().span());
            StridedArray<T> output(n, out, count, Interior::never_written);
            // The snapshot has to follow the fill, since it is compared with the input after the
            // call.
            const auto input_before = input.bytes();
            // The kernel record is shared by the cases; without the reset, the block and pointer
            // checks below would also see calls of the previous case.
            reset_kernels();
            // Strides and distances count complex values on the input side and reals on the output
            // side.
            ASSERT_EQ(copy(input.base(), in.stride, output.base(), out.stride,
                           real_kernel<T>(false), node, count, in.distance, out.distance,
                           log2_block, &scratch_marker),
                      0);
            for (int64_t t = 0; t < count; ++t) {
              const auto want = naive_real_backward(as_reals(input.sequence(t)),
                                                    static_cast<std::size_t>(n),
                                                    PackedFormat::cce, 0.25L);
              ASSERT_TRUE((within_bound<T>(text.str() + " transform " + std::to_string(t),
                                           output.sequence(t), want,
                                           static_cast<std::size_t>(n))));
            }
            // For count 0 the loop above checks nothing, and this line then demands that the whole
            // output is still unwritten.
            EXPECT_EQ(output.buffer().count_unwritten(),
                      output.buffer().size() - static_cast<std::size_t>(count * n));
            EXPECT_TRUE(output.buffer().guards_intact());
            EXPECT_TRUE(input.buffer().guards_intact());
            EXPECT_EQ(input.bytes(), input_before);
            // The argument is the row pitch in bytes. A row of 2 * h reals holds either side of
            // the transform: for n = 8 in double it is 2 * 5 * 8 = 80 bytes, enough for 5 complex
            // values or 8 reals.
            EXPECT_EQ(blocks_seen(2 * h * static_cast<int64_t>(sizeof(T))),
                      block_plan(count, log2_block));
            for (const KernelCall& call : kernel_record().log) {
              // The kernel transforms each row in place inside the block buffer, so both of its
              // pointers must be the same.
              EXPECT_EQ(call.input, call.output);
              EXPECT_EQ(call.scratch, &scratch_marker);
            }
          }
  }
}

// n reals in, half spectra out.
template <class T>
void to_conjugate_even(const Build& build, Random& random) {
  const char* name = is_double<T> ? "xdzdft1d_out_copy" : "xscdft1d_out_copy";
  auto* copy = build_symbol<OutCopyFn>("dft", build.tag, name);
  ASSERT_NE(copy, nullptr);
  char scratch_marker = 0;
  for (const int64_t n : {int64_t{7}, int64_t{8}}) {
    const int64_t h = n / 2 + 1;
    FakeChain chain({n}, precision_of<T>);
    dfti_descriptor* node = chain.root();
    node->packed_format = DFTI_VAL_CCE_FORMAT;
    // Here the forward scale is the one that differs from 1; the oracle call below uses the
    // matching 0.5.
    chain.set_scales(0, 0.5, 1.0);
    for (const int log2_block : log2_blocks)
      for (const int64_t count : counts)
        for (const Layout1d in : real_layouts(n, count))
          for (const Layout1d out : half_layouts(h, count)) {
            std::ostringstream text;
            text << name << " n " << n << " count " << count << " input " << in.stride << "/"
                 << in.distance << " output " << out.stride << "/" << out.distance
                 << " log2 block " << log2_block << " build " << build.tag;
            SCOPED_TRACE(text.str());
            StridedArray<T> input(n, in, count, Interior::zero);
            random.fill(input.buffer().span());
            // The output array counts complex elements, so its strides, distances and unwritten
            // count are all in complex values.
            StridedArray<std::complex<T>> output(h, out, count, Interior::never_written);
            const auto input_before = input.bytes();
            reset_kernels();
            ASSERT_EQ(copy(input.base(), in.stride, output.base(), out.stride,
                           real_kernel<T>(true), node, count, in.distance, out.distance,
                           log2_block, &scratch_marker),
                      0);
            for (int64_t t = 0; t < count; ++t) {
              // The oracle returns interleaved reals, which are paired up so that they compare
              // element by element with the complex output.
              const auto want = as_complex<T>(
                  naive_real_forward(input.sequence(t), PackedFormat::cce, 0.5L));
              ASSERT_TRUE((within_bound<T>(text.str() + " transform " + std::to_string(t),
                                           output.sequence(t), want,
                                           static_cast<std::size_t>(n))));
            }
            // For n = 8 and count 3 exactly 15 complex values may have changed; the rest must keep
            // the unwritten pattern.
            EXPECT_EQ(output.buffer().count_unwritten(),
                      output.buffer().size() - static_cast<std::size_t>(count * h));
            EXPECT_TRUE(output.buffer().guards_intact());
            EXPECT_TRUE(input.buffer().guards_intact());
            EXPECT_EQ(input.bytes(), input_before);
            // The pitch is 2 * h reals although only n reals are gathered per row, because the
            // spectrum replaces them in the same row: for n = 7 a row takes 7 reals and must then
            // hold 8.
            EXPECT_EQ(blocks_seen(2 * h * static_cast<int64_t>(sizeof(T))),
                      block_plan(count, log2_block));
            for (const KernelCall& call : kernel_record().log) {
              EXPECT_EQ(call.input, call.output);
              EXPECT_EQ(call.scratch, &scratch_marker);
            }
          }
  }
}

TEST(ConjugateEvenBatch, HalfSpectraToRealsMatchOracle) {
  Random random;
  for_each_build([&](const Build& build) {
    to_real<double>(build, random);
    to_real<float>(build, random);
  });
}

TEST(ConjugateEvenBatch, RealsToHalfSpectraMatchOracle) {
  Random random;
  for_each_build([&](const Build& build) {
    to_conjugate_even<double>(build, random);
    to_conjugate_even<float>(build, random);
  });
}

// A kernel failing from call k on: the status comes back, blocks before the
// failing one are complete, the failing block and everything after it
// leave their output unwritten, and no kernel runs after the failure.
template <class T>
void failing(const Build& build, Random& random, bool forward) {
  const std::string name = std::string(is_double<T> ? (forward ? "xdz" : "xzd")
                                                    : (forward ? "xsc" : "xcs")) +
                           "dft1d_out_copy";
  auto* copy = build_symbol<OutCopyFn>("dft", build.tag, name);
  ASSERT_NE(copy, nullptr);
  // With n = 6 the half spectrum has 4 complex values, so one transform writes 8 reals forward and
  // 6 backward.
  const int64_t n = 6, h = 4, count = 13;
  const int64_t in_length = forward ? n : h, out_length = forward ? h : n;
  FakeChain chain({n}, precision_of<T>);
  chain.root()->packed_format = DFTI_VAL_CCE_FORMAT;
  // Blocks of 8, 4 and 1: the first row, inside the first block, the first
  // row of the second block, the last row of the second block, the last
  // block.
  struct Failure {
    // The zero-based number of the kernel call that fails, and how many transforms must be
    // complete in the output by then.
    int64_t call, complete;
  };
  // Calls 0 to 7 belong to the first block, 8 to 11 to the second and 12 to the last. Call 5
  // therefore leaves nothing complete although five rows were already transformed, and call 11
  // leaves only the first 8, because results are written back a whole block at a time.
  for (const Failure failure :
       {Failure{0, 0}, Failure{5, 0}, Failure{8, 8}, Failure{11, 8}, Failure{12, 12}}) {
    std::ostringstream text;
    text << name << " failing at call " << failure.call << " count " << count << " build "
         << build.tag;
    SCOPED_TRACE(text.str());
    // The size 2 * 13 * 6 = 156 reals suits both directions: forward reads 78 reals, backward 13 *
    // 4 complex values, which are 104 reals.
    std::vector<T> input(static_cast<std::size_t>(2 * count * n));
    random.fill(std::span<T>(input));
    GuardedBuffer<T> output(static_cast<std::size_t>(count * 2 * out_length));
    // The chosen call returns 42, and the batch has to hand back that very value, not a status of
    // its own.
    reset_kernels(failure.call, 42);
    // Input and output a transform apart in units of their own sides.
    EXPECT_EQ(copy(input.data(), 1, output.data(), 1, real_kernel<T>(forward), chain.root(),
                   count, in_length, out_length, 3, nullptr),
              42);
    // The buffer is counted in reals in both directions, so a complex output element counts twice.
    const std::size_t reals_out = forward ? 2 * out_length : out_length;
    // With stride 1 and a distance equal to the output length, finished transforms form a prefix.
    // Forward with call 8 failing, the first 8 * 8 = 64 of 104 reals are written and the other 40
    // are not.
    EXPECT_TRUE(output.all_written(0, failure.complete * reals_out));
    EXPECT_EQ(output.count_unwritten(), output.size() - failure.complete * reals_out);
    // Calls are numbered from 0, so a failure at call k means k + 1 calls in total.
    EXPECT_EQ(kernel_record().calls, failure.call + 1) << "the batch goes on after a failure";
    EXPECT_TRUE(output.guards_intact());
  }
}

TEST(ConjugateEvenBatch, FirstFailureEndsTheBatchWithoutWriteBack) {
  Random random;
  for_each_build([&](const Build& build) {
    for (const bool forward : {true, false}) {
      failing<double>(build, random, forward);
      failing<float>(build, random, forward);
    }
  });
}

// A block too large to address or to allocate: status 1 before any data
// is touched. An empty or negative count: 0 without a kernel call.
TEST(ConjugateEvenBatch, NoBufferAndEmptyBatch) {
  for_each_build([&](const Build& build) {
    for (const char* name :
         {"xzddft1d_out_copy", "xcsdft1d_out_copy", "xdzdft1d_out_copy", "xscdft1d_out_copy"}) {
      SCOPED_TRACE(std::string(name) + " build " + std::string(build.tag));
      auto* copy = build_symbol<OutCopyFn>("dft", build.tag, name);
      ASSERT_NE(copy, nullptr);
      // The second letter of the name is the input type and the third the output type: c or s as
      // input means single precision, and a complex output, z or c, means the forward direction.
      const bool single = name[1] == 'c' || name[1] == 's';
      const bool forward = name[2] == 'z' || name[2] == 'c';
      FakeChain chain({8}, single ? FakePrecision::single_precision
                                  : FakePrecision::double_precision);
      chain.root()->packed_format = DFTI_VAL_CCE_FORMAT;
      std::vector<double> input(64, 3.0), output(64, 5.0);
      const node_kernel_fn kernel = single ? real_kernel<float>(forward) : real_kernel<double>(forward);
      reset_kernels();
      // A block of 2^62 rows of 80 or 40 bytes exceeds a 64-bit size, so the product must be
      // refused and not wrapped to a small allocation. The count of 4 is positive, which keeps
      // this apart from the empty batch.
      EXPECT_EQ(copy(input.data(), 1, output.data(), 1, kernel, chain.root(), 4, 8, 8, 62, nullptr), 1);
      // The block of 8 is usable here, so the result 0 comes from the count alone.
      for (const int64_t count : {int64_t{0}, int64_t{-5}})
        EXPECT_EQ(copy(input.data(), 1, output.data(), 1, kernel, chain.root(), count, 8, 8, 3, nullptr), 0);
      // Covers the refused block and both empty batches, since the record is reset only once
      // before them.
      EXPECT_EQ(kernel_record().calls, 0);
      for (const double value : output) ASSERT_EQ(value, 5.0);
    }
  });
}

}  // namespace
}  // namespace nxr::test::realbatch
