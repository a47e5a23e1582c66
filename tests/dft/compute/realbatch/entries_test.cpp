// The node-layout entries of the batched real routines (layout from the
// node, in place through the input layout, the block each build chooses),
// the complex passes with a dense output, and the real panel copies.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"
#include "dft/compute/realbatch/real_kernels.h"
#include "dft/compute/realbatch/strided_array.h"

namespace nxr::test::realbatch {
namespace {

using std::int64_t;
using MultFn = int(dfti_descriptor*, const void*, void*, node_kernel_fn, int64_t, void*);
using StorageMultFn = int(dfti_descriptor*, const void*, void*, node_kernel_fn, int32_t, int64_t,
                          void*);
using DenseCopyFn = int(const void*, void*, int64_t, int64_t, node_kernel_fn, dfti_descriptor*,
                        int64_t, int64_t, int32_t, void*);

// Selects which expected width of a BlockCase applies. A tag not listed here is checked against
// the wide column, so a new build with narrow blocks has to be added.
bool sse_class(std::string_view tag) { return tag == "def" || tag == "sv" || tag == "sv3"; }

// One batch with the log2 of the block expected from each class of builds. The cases lie on both
// sides of the limits: n at 32 and 33, single counts at 63 and 64, double counts at 16384 and
// 16385. The very large counts go with n of 2 or 4, which keeps the arrays small.
struct BlockCase {
  bool single;
  int64_t n, count, sse_log2, wide_log2;
};
// Double: blocks of 4 in the SSE-class builds while count <= 16384 and
// n <= 32, else 8; single: 8 below 64 transforms or while count <= 32768
// and n <= 32, else 16; the wider builds always 8 and 16.
const BlockCase block_cases[] = {{false, 5, 13, 2, 3},    {false, 33, 13, 3, 3},
                                 {false, 2, 16384, 2, 3}, {false, 2, 16385, 3, 3},
                                 {true, 5, 63, 3, 4},     {true, 32, 64, 3, 4},
                                 {true, 33, 64, 4, 4},    {true, 4, 32769, 4, 4}};

// Gives the complex results the interleaved form of the CCE oracle, two reals for each value.
template <class T>
std::vector<T> as_reals(const std::vector<std::complex<T>>& values) {
  std::vector<T> reals;
  for (const auto& value : values) {
    reals.push_back(value.real());
    reals.push_back(value.imag());
  }
  return reals;
}

// The conjugate-even entries: out of place with the node's four layout
// numbers, blocks as the build chooses.
TEST(RealBatchEntries, ConjugateEvenEntriesUseTheNodeLayoutAndTheBuildsBlock) {
  Random random;
  for_each_build([&](const Build& build) {
    for (const BlockCase& c : block_cases)
      for (const bool forward : {true, false}) {
        const std::string name = std::string(c.single ? (forward ? "xsc" : "xcs")
                                                      : (forward ? "xdz" : "xzd")) +
                                 "dft_out_mult";
        std::ostringstream text;
        text << name << " n " << c.n << " count " << c.count << " build " << build.tag;
        SCOPED_TRACE(text.str());
        auto* mult = build_symbol<MultFn>("dft", build.tag, name);
        ASSERT_NE(mult, nullptr);
        const int64_t h = c.n / 2 + 1;
        // Lengths in elements of each side: reals on one and complex values on the other, with the
        // roles swapped by the direction.
        const int64_t in_length = forward ? c.n : h, out_length = forward ? h : c.n;
        FakeChain chain({c.n}, c.single ? FakePrecision::single_precision
                                        : FakePrecision::double_precision);
        dfti_descriptor* node = chain.root();
        node->packed_format = DFTI_VAL_CCE_FORMAT;
        node->placement = DFTI_VAL_NOT_INPLACE;
        // The strides differ between the sides and each distance leaves a gap. Forward with n = 5,
        // input element i of transform t is at 11 * t + 2 * i and its last one is at offset 8, so
        // 9 and 10 stay unused.
        node->input_stride = 2;
        node->input_distance = 2 * in_length + 1;
        node->output_stride = 3;
        node->output_distance = 3 * out_length + 2;
        // Elements of each side as reals or complex values, in doubles.
        const int64_t scalar = c.single ? 4 : 8;
        const int64_t in_scalars = (forward ? 1 : 2) * c.count * node->input_distance;
        const int64_t out_scalars = (forward ? 2 : 1) * c.count * node->output_distance;
        // Doubles back both precisions, and the 2 extra elements cover the integer division.
        // Single forward with n = 5 and count 63 needs 693 floats; 693 * 4 / 8 gives 346 doubles,
        // one float too few without them.
        std::vector<double> input(static_cast<std::size_t>(in_scalars * scalar / 8 + 2));
        std::vector<double> output(static_cast<std::size_t>(out_scalars * scalar / 8 + 2));
        // The loop runs over in_scalars and not over the vector, so the floats fill all transforms
        // and their gaps while the spare tail stays zero.
        if (c.single) {
          auto* values = reinterpret_cast<float*>(input.data());
          for (int64_t i = 0; i < in_scalars; ++i) values[i] = static_cast<float>(random.uniform());
        } else {
          for (double& value : input) value = random.uniform();
        }
        reset_kernels();
        const node_kernel_fn kernel =
            c.single ? real_kernel<float>(forward) : real_kernel<double>(forward);
        // The entry has no block argument: it picks the width itself from precision, length and
        // count, and the kernel log is how the choice becomes visible.
        ASSERT_EQ(mult(node, input.data(), output.data(), kernel, c.count, nullptr), 0);
        const int log2 = static_cast<int>(sse_class(build.tag) ? c.sse_log2 : c.wide_log2);
        // The row pitch is again 2 * h reals, for example 2 * 3 * 4 = 24 bytes for n = 5 in single
        // precision.
        EXPECT_EQ(blocks_seen(2 * h * scalar), block_plan(c.count, log2));
        // Only the two double cases with 13 transforms, n = 5 and n = 33, are compared with the
        // oracle; the others check the status and the block sequence.
        if (!c.single && c.count == 13) {
          for (int64_t t = 0; t < c.count; ++t) {
            std::vector<double> x;
            std::vector<std::complex<double>> half;
            std::vector<long double> want;
            // Input and output are addressed here by hand from the node's four numbers, so the
            // check depends on the entry using each number for its own side.
            if (forward) {
              for (int64_t i = 0; i < c.n; ++i)
                x.push_back(input[t * node->input_distance + 2 * i]);
              const auto* out = reinterpret_cast<const std::complex<double>*>(output.data());
              for (int64_t i = 0; i < h; ++i)
                half.push_back(out[t * node->output_distance + 3 * i]);
              want = naive_real_forward(x, PackedFormat::cce);
              // The expected values are already computed from the input reals, so x can be reused
              // for the result and one comparison serves both directions.
              x = as_reals(half);
            } else {
              const auto* in = reinterpret_cast<const std::complex<double>*>(input.data());
              for (int64_t i = 0; i < h; ++i) half.push_back(in[t * node->input_distance + 2 * i]);
              want = naive_real_backward(as_reals(half), static_cast<std::size_t>(c.n),
                                         PackedFormat::cce);
              x.clear();
              for (int64_t i = 0; i < c.n; ++i)
                x.push_back(output[t * node->output_distance + 3 * i]);
            }
            EXPECT_TRUE((within_bound<double>(text.str() + " transform " + std::to_string(t), x,
                                              want, static_cast<std::size_t>(c.n))));
          }
        }
      }
  });
}

// In place the output is the input array, addressed with the input stride
// and distance (counted in the output side's elements); the node's output
// layout is not read.
TEST(RealBatchEntries, ConjugateEvenEntriesInPlaceUseTheInputLayout) {
  Random random;
  for_each_build([&](const Build& build) {
    // With h = 21 a spectrum takes 42 reals, two more than the 40 of an input transform.
    const int64_t n = 40, h = 21, count = 4;
    for (const bool forward : {true, false}) {
      const char* name = forward ? "xdzdft_out_mult" : "xzddft_out_mult";
      SCOPED_TRACE(std::string(name) + " in place build " + std::string(build.tag));
      auto* mult = build_symbol<MultFn>("dft", build.tag, name);
      ASSERT_NE(mult, nullptr);
      FakeChain chain({n}, FakePrecision::double_precision);
      dfti_descriptor* node = chain.root();
      node->packed_format = DFTI_VAL_CCE_FORMAT;
      node->placement = DFTI_VAL_INPLACE;
      // One block holds the whole batch (4 transforms, a power of two below
      // the block of 8 every build takes for n > 32), so every input is
      // read before any output is written.
      node->input_stride = 1;
      // The same number means different offsets on the two sides: forward, real input t starts at
      // real 40 * t, but spectrum t starts at complex value 40 * t, which is real 80 * t.
      node->input_distance = n;
      // Decoy values: using either one would lead far outside the buffer of 362 reals.
      node->output_stride = 1000;
      node->output_distance = 100000;
      // The complex side needs the most room: its last row starts at real 2 * 3 * 40 = 240 and
      // ends before 282, within the 320 + 42 reals allocated.
      GuardedBuffer<double> data(static_cast<std::size_t>(2 * count * n + 2 * h));
      random.fill(data.span());
      // The inputs are copied first because the call overwrites them. Forward, spectrum 0 fills
      // reals 0 to 41 and so covers the start of input 1 at real 40, which is why the whole batch
      // has to be read before the first write.
      std::vector<std::vector<double>> inputs;
      for (int64_t t = 0; t < count; ++t) {
        std::vector<double> x;
        const int64_t length = forward ? n : 2 * h;
        // Offsets are in reals, so the distance is doubled on the complex side; the result loop
        // below uses the opposite factor.
        for (int64_t i = 0; i < length; ++i) x.push_back(data[(forward ? 1 : 2) * t * n + i]);
        inputs.push_back(x);
      }
      reset_kernels();
      // The output pointer is null, so the result can only go through the input array.
      ASSERT_EQ(mult(node, data.data(), nullptr, real_kernel<double>(forward), count, nullptr), 0);
      for (int64_t t = 0; t < count; ++t) {
        std::vector<double> got;
        const int64_t length = forward ? 2 * h : n;
        for (int64_t i = 0; i < length; ++i) got.push_back(data[(forward ? 2 : 1) * t * n + i]);
        const auto want = forward ? naive_real_forward(inputs[t], PackedFormat::cce)
                                  : naive_real_backward(inputs[t], static_cast<std::size_t>(n),
                                                        PackedFormat::cce);
        EXPECT_TRUE((within_bound<double>("transform " + std::to_string(t), got, want,
                                          static_cast<std::size_t>(n))));
      }
      EXPECT_TRUE(data.guards_intact());
    }
  });
}

// The real-storage entries: panels of the build's block over adjacent
// transforms at the node's strides; in place the input layout serves both
// sides.
TEST(RealBatchEntries, RealStorageEntriesUseTheNodeLayoutAndTheBuildsBlock) {
  Random random;
  for_each_build([&](const Build& build) {
    for (const BlockCase& c : block_cases)
      for (const bool in_place : {false, true})
        for (const int32_t direction : {0, 1}) {
          // Batches above 100 transforms run out of place only.
          if (c.count > 100 && in_place) continue;
          const char* name = c.single ? "xsdft_out_mult" : "xddft_out_mult";
          std::ostringstream text;
          text << name << (in_place ? " in place" : " out of place") << " direction " << direction
               << " n " << c.n << " count " << c.count << " build " << build.tag;
          SCOPED_TRACE(text.str());
          auto* mult = build_symbol<StorageMultFn>("dft", build.tag, name);
          ASSERT_NE(mult, nullptr);
          FakeChain chain({c.n}, c.single ? FakePrecision::single_precision
                                          : FakePrecision::double_precision);
          dfti_descriptor* node = chain.root();
          // PERM stores exactly n reals per spectrum, so both sides have the same length in both
          // directions and the array size does not depend on the direction.
          node->packed_format = DFTI_VAL_PERM_FORMAT;
          node->placement = in_place ? DFTI_VAL_INPLACE : DFTI_VAL_NOT_INPLACE;
          // Distance 1 with stride count + 1 puts the transforms side by side and leaves one
          // unused real after each group, so a stride wrongly taken as count shifts the data.
          node->input_stride = c.count + 1;
          node->input_distance = 1;
          // In place, 7 and 3 are decoys: results scattered with them would miss the places read
          // below.
          node->output_stride = in_place ? 7 : c.count + 2;
          node->output_distance = in_place ? 3 : 1;
          const int64_t scalar = c.single ? 4 : 8;
          // Sized for the larger of the two strides, count + 2, so the same size also covers the
          // input and the in-place result.
          const std::size_t reals = static_cast<std::size_t>((c.count + 2) * c.n);
          std::vector<double> input(reals * scalar / 8 + 2), output(reals * scalar / 8 + 2);
          // The single cases are checked only for their block sequence, so zeros do; the double
          // ones need real data for the oracle.
          for (double& value : input) value = c.single ? 0.0 : random.uniform();
          // In place the call overwrites the input, so the oracle has to read from this copy.
          const std::vector<double> before = input;
          reset_kernels();
          const node_kernel_fn kernel = c.single ? real_kernel<float>(direction == 0)
                                                 : real_kernel<double>(direction == 0);
          ASSERT_EQ(mult(node, input.data(), in_place ? nullptr : output.data(), kernel,
                         direction, c.count, nullptr),
                    0);
          // The expected plan differs from that of the conjugate-even entries: the remainder is
          // one panel and is not split further. For 13 transforms a width of 4 gives 4, 4, 4, 1
          // and a width of 8 gives 8, 5.
          const int64_t width = int64_t{1} << (sse_class(build.tag) ? c.sse_log2 : c.wide_log2);
          std::vector<int64_t> plan;
          int64_t done = 0;
          for (; c.count - done >= width; done += width) plan.push_back(width);
          if (c.count > done) plan.push_back(c.count - done);
          // Rows are n + 2 reals apart whatever the parity of n, which is 7 * 8 = 56 bytes for n =
          // 5 in double.
          EXPECT_EQ(blocks_seen((c.n + 2) * scalar), plan);
          if (!c.single && c.count == 13) {
            const std::vector<double>& result = in_place ? input : output;
            // In place the result lies at the input stride of 14 for 13 transforms, out of place
            // at the output stride of 15.
            const int64_t out_stride = in_place ? c.count + 1 : c.count + 2;
            for (int64_t t = 0; t < c.count; ++t) {
              std::vector<double> x, got;
              for (int64_t i = 0; i < c.n; ++i) x.push_back(before[t + i * (c.count + 1)]);
              for (int64_t i = 0; i < c.n; ++i) got.push_back(result[t + i * out_stride]);
              // Direction 0 takes reals to a PERM spectrum and 1 takes it back; in the backward
              // case the random input itself is read as a PERM spectrum of n reals.
              const auto want =
                  direction == 0
                      ? naive_real_forward(x, PackedFormat::perm)
                      : naive_real_backward(x, static_cast<std::size_t>(c.n), PackedFormat::perm);
              EXPECT_TRUE((within_bound<double>(text.str() + " transform " + std::to_string(t),
                                                got, want, static_cast<std::size_t>(c.n))));
            }
          }
        }
  });
}

}  // namespace
}  // namespace nxr::test::realbatch
