// Blocked batches of complex one-dimensional transforms on fake nodes:
// counts below, at and above the block and with every remainder, strides
// and distances of both signs, in and out of place, guard zones, the block
// sequence the kernel sees, the first failure returned with the failing
// block and everything after it left alone, and the block size each build
// chooses for the node-layout entries.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "dft/compute/batch/batch_helpers.h"
#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"

namespace nxr::test {
namespace {

using batch_check::StridedBatch;
using std::int64_t;

using CopyFn = int(void*, int64_t, node_kernel_fn, dfti_descriptor*, int64_t, int64_t, int32_t,
                   void*);
using OutCopyFn = int(const void*, int64_t, void*, int64_t, node_kernel_fn, dfti_descriptor*,
                      int64_t, int64_t, int64_t, int32_t, void*);
using MultFn = int(dfti_descriptor*, void*, node_kernel_fn, int64_t, void*);
using OutMultFn = int(dfti_descriptor*, const void*, void*, node_kernel_fn, int64_t, void*);

// Decided by size alone, which is enough because the tests instantiate only float and double.
template <class T>
constexpr bool is_double = sizeof(T) == sizeof(double);
template <class T>
constexpr FakePrecision precision_of =
    is_double<T> ? FakePrecision::double_precision : FakePrecision::single_precision;
template <class T>
const char* prefix() {
  return is_double<T> ? "xz" : "xc";
}

std::string routine(const char* prefix, const char* rest) { return std::string(prefix) + rest; }

struct Layout1d {
  int64_t stride, distance;
};

// Layouts of count transforms of n points: dense, with gaps, transforms
// interleaved point by point, backwards along the points, backwards along
// the batch.
std::vector<Layout1d> layouts(int64_t n, int64_t count) {
  // An empty batch would make the interleaved stride 0, so it falls back to 1. For n 5 the last
  // layout has stride 2 and distance -11: a transform spans 9 elements, which leaves unused
  // elements both between its points and between neighbouring transforms.
  const int64_t interleaved = count > 0 ? count : 1;
  return {{1, n}, {1, n + 2}, {interleaved, 1}, {-1, n}, {2, -(2 * n + 1)}};
}

// Block sizes the kernel saw, from the rows of the work buffer it was
// handed: each block starts again at the first row.
std::vector<int64_t> blocks_seen(const std::vector<FakeCall>& log, int64_t row_bytes) {
  std::vector<int64_t> sizes;
  if (log.empty()) return sizes;
  const auto* first = static_cast<const unsigned char*>(log[0].input);
  for (const FakeCall& call : log) {
    // Rows are measured from the input of the first logged call, so the log must start at the
    // beginning of a batch and the blocks must share one work buffer. Only row 0 matters: padding
    // between rows changes the later quotients but cannot bring them down to 0.
    const int64_t row = (static_cast<const unsigned char*>(call.input) - first) / row_bytes;
    // The first call is row 0 by construction, so sizes is never empty when its last entry is
    // incremented. Thirteen calls at rows 0 to 7, 0 to 3 and 0 yield 8, 4, 1.
    if (row == 0) sizes.push_back(0);
    ++sizes.back();
  }
  return sizes;
}

// Compares transforms from up to but not including to, so an equal pair checks nothing. The inputs
// must be copies taken before the run, because an in-place call has overwritten the originals by
// now.
template <class T>
void check_transformed(StridedBatch<T>& output, const std::vector<std::vector<std::complex<T>>>& inputs,
                       int64_t from, int64_t to, int sign, long double scale,
                       const std::string& name) {
  for (int64_t t = from; t < to; ++t) {
    const auto want = batch_check::reference(inputs[t], sign, scale);
    EXPECT_TRUE((within_bound<T>(name + " transform " + std::to_string(t), output.transform(t),
                                 want, static_cast<std::size_t>(output.n))));
  }
}

// Runs each combination of block size, count, layout and direction on fresh random data, then
// checks the values, the elements outside the batch, and the log of kernel calls. The log shows
// how the work was split, which the values alone cannot.
template <class T>
void blocked_in_place(const Build& build, Random& random) {
  auto* copy = build_symbol<CopyFn>("dft", build.tag, routine(prefix<T>(), "dft1d_copy"));
  // A fatal failure leaves only this function, so the caller still goes on to the other precision.
  ASSERT_NE(copy, nullptr);
  const int64_t n = 5;
  FakeChain chain({n}, precision_of<T>);
  // The two directions get different scales, so a call that reached the wrong kernel or scale
  // would miss the reference by a factor of two even where the sign makes no difference.
  chain.set_scales(0, 0.5, 0.25);
  // Only the address matters: it is passed as the last argument and must reach each kernel call
  // unchanged.
  char scratch_marker = 0;
  for (const int log2_block : {0, 2, 3, 4})
    for (const int64_t count : {0, 1, 3, 7, 8, 9, 13, 16, 17, 31, 33})
      for (const Layout1d& layout : layouts(n, count))
        for (const bool forward : {true, false}) {
          std::ostringstream text;
          text << prefix<T>() << "dft1d_copy in place " << (forward ? "forward" : "backward")
               << " n " << n << " count " << count << " stride " << layout.stride << " distance "
               << layout.distance << " log2 block " << log2_block << " build " << build.tag;
          SCOPED_TRACE(text.str());
          StridedBatch<T> data(n, layout.stride, count, layout.distance, Interior::zero);
          data.randomise(random);
          std::vector<std::vector<std::complex<T>>> inputs;
          for (int64_t t = 0; t < count; ++t) inputs.push_back(data.transform(t));
          // Elements between and around the transforms are snapshotted too. A scatter that wrote
          // whole spans instead of single points would leave the transforms correct and show up
          // only here.
          const auto unused_before = data.unused();
          // The chain is shared by all combinations, so its log has to be emptied before each run
          // for the call count and block sequence to describe this run alone.
          chain.reset_calls();
          const node_kernel_fn kernel = forward ? chain.forward_kernel() : chain.backward_kernel();
          ASSERT_EQ(copy(data.base(), layout.stride, kernel, chain.root(), count, layout.distance,
                         log2_block, &scratch_marker),
                    0);
          check_transformed(data, inputs, 0, count, forward ? forward_sign : backward_sign,
                            forward ? 0.5L : 0.25L, text.str());
          EXPECT_TRUE(batch_check::same_bits(data.unused(), unused_before));
          EXPECT_TRUE(data.buffer().guards_intact());
          // One kernel call per transform, whatever the block size; a count of 0 must make no call
          // at all.
          ASSERT_EQ(chain.calls(0), count);
          for (const FakeCall& call : chain.call_log(0)) {
            // The kernel works in place on the row it is handed, even though the data reaches that
            // row through a gather.
            EXPECT_EQ(call.input, call.output);
            EXPECT_EQ(call.scratch, &scratch_marker);
          }
          // The plan for count 13 is 8, 4, 1 at log2 block 3, but 4, 4, 4, 1 at log2 block 2 and
          // thirteen ones at log2 block 0.
          EXPECT_EQ(blocks_seen(chain.call_log(0), n * 2 * sizeof(T)),
                    batch_check::block_plan(count, log2_block));
        }
}

// Input and output layouts vary independently, so a loop that used one side's stride or distance
// for the other would misplace points. The scales are left unset, and the reference accordingly
// uses 1.
template <class T>
void blocked_out_of_place(const Build& build, Random& random) {
  auto* copy = build_symbol<OutCopyFn>("dft", build.tag, routine(prefix<T>(), "dft1d_out_copy"));
  ASSERT_NE(copy, nullptr);
  const int64_t n = 6;
  FakeChain chain({n}, precision_of<T>);
  for (const int log2_block : {1, 3, 4})
    for (const int64_t count : {0, 1, 7, 8, 13, 16, 31})
      for (const Layout1d& in_layout : layouts(n, count))
        for (const Layout1d& out_layout : {Layout1d{3, 3 * n + 1}, Layout1d{count > 0 ? count : 1, 1},
                                           Layout1d{-1, -n}}) {
          std::ostringstream text;
          text << prefix<T>() << "dft1d_out_copy forward n " << n << " count " << count
               << " input stride " << in_layout.stride << " distance " << in_layout.distance
               << " output stride " << out_layout.stride << " distance " << out_layout.distance
               << " log2 block " << log2_block << " build " << build.tag;
          SCOPED_TRACE(text.str());
          StridedBatch<T> input(n, in_layout.stride, count, in_layout.distance, Interior::zero);
          input.randomise(random);
          // The never_written interior lets the buffer report which elements the call stored. With
          // n 6, stride 3, distance 19 and count 7 the output spans 130 elements, of which 42
          // belong to transforms, so 88 must remain unwritten. For count 0 the single placeholder
          // element must remain so.
          StridedBatch<T> output(n, out_layout.stride, count, out_layout.distance,
                                 Interior::never_written);
          std::vector<std::vector<std::complex<T>>> inputs;
          for (int64_t t = 0; t < count; ++t) inputs.push_back(input.transform(t));
          // The whole buffer is copied, gaps included, so any store into the input is noticed and
          // not only one that hits a transform.
          const std::vector<std::complex<T>> input_before(input.buffer().begin(),
                                                          input.buffer().end());
          chain.reset_calls();
          ASSERT_EQ(copy(input.base(), in_layout.stride, output.base(), out_layout.stride,
                         chain.forward_kernel(), chain.root(), count, in_layout.distance,
                         out_layout.distance, log2_block, nullptr),
                    0);
          check_transformed(output, inputs, 0, count, forward_sign, 1.0L, text.str());
          const std::vector<std::complex<T>> input_after(input.buffer().begin(),
                                                         input.buffer().end());
          EXPECT_TRUE(batch_check::same_bits(input_after, input_before));
          // Nothing but the transforms' own elements is written.
          EXPECT_EQ(output.buffer().count_unwritten(),
                    output.buffer().size() - static_cast<std::size_t>(count * n));
          EXPECT_TRUE(output.buffer().guards_intact());
          EXPECT_TRUE(input.buffer().guards_intact());
        }
}

// Rows of 2 KiB: the work buffer pads each row by one line, so the
// kernel's rows, the gather and the scatter must all use the padded pitch.
template <class T>
void blocked_padded_rows(const Build& build, Random& random) {
  auto* copy = build_symbol<CopyFn>("dft", build.tag, routine(prefix<T>(), "dft1d_copy"));
  auto* out_copy = build_symbol<OutCopyFn>("dft", build.tag, routine(prefix<T>(), "dft1d_out_copy"));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(out_copy, nullptr);
  // Gives 128 points in double and 256 in single precision, both exactly 2048 bytes per row.
  const int64_t n = 2048 / int64_t(2 * sizeof(T));
  FakeChain chain({n}, precision_of<T>);
  // Count 5 with blocks of 4 ends in a single row, and count 13 with blocks of 8 runs through 8, 4
  // and 1, so the padded pitch is exercised in full and partial blocks alike.
  for (const int log2_block : {2, 3})
    for (const int64_t count : {1, 5, 8, 13})
      for (const Layout1d& layout : {Layout1d{count, 1}, Layout1d{1, n + 2}})
        for (const bool in_place : {true, false}) {
          std::ostringstream text;
          text << prefix<T>() << "dft1d_" << (in_place ? "copy" : "out_copy") << " forward n " << n
               << " count " << count << " stride " << layout.stride << " distance "
               << layout.distance << " log2 block " << log2_block << " build " << build.tag;
          SCOPED_TRACE(text.str());
          StridedBatch<T> input(n, layout.stride, count, layout.distance, Interior::zero);
          input.randomise(random);
          // Allocated for both modes but used only out of place. Its zero interior is enough,
          // since the elements outside the transforms are compared with their earlier bits instead
          // of being counted as unwritten.
          StridedBatch<T> output(n, layout.stride, count, layout.distance, Interior::zero);
          std::vector<std::vector<std::complex<T>>> inputs;
          for (int64_t t = 0; t < count; ++t) inputs.push_back(input.transform(t));
          // Binding the result once lets the same checks serve both modes. The unused elements
          // must be read before the call, from whichever buffer the call will write.
          StridedBatch<T>& result = in_place ? input : output;
          const auto unused_before = result.unused();
          const int status =
              in_place ? copy(input.base(), layout.stride, chain.forward_kernel(), chain.root(), count,
                              layout.distance, log2_block, nullptr)
                       : out_copy(input.base(), layout.stride, output.base(), layout.stride,
                                  chain.forward_kernel(), chain.root(), count, layout.distance,
                                  layout.distance, log2_block, nullptr);
          ASSERT_EQ(status, 0);
          check_transformed(result, inputs, 0, count, forward_sign, 1.0L, text.str());
          EXPECT_TRUE(batch_check::same_bits(result.unused(), unused_before));
          EXPECT_TRUE(result.buffer().guards_intact());
        }
}

TEST(BlockedBatch, PaddedWorkRowsMatchOracle) {
  Random random;
  for_each_build([&](const Build& build) {
    blocked_padded_rows<double>(build, random);
    blocked_padded_rows<float>(build, random);
  });
}

TEST(BlockedBatch, InPlaceMatchesOracle) {
  Random random;
  for_each_build([&](const Build& build) {
    blocked_in_place<double>(build, random);
    blocked_in_place<float>(build, random);
  });
}

TEST(BlockedBatch, OutOfPlaceMatchesOracle) {
  Random random;
  for_each_build([&](const Build& build) {
    blocked_out_of_place<double>(build, random);
    blocked_out_of_place<float>(build, random);
  });
}

// A kernel failing at call k: the status comes back, the blocks before the
// failing one are complete, the failing block and every later transform
// keep their input (in place) or leave their output unwritten.
template <class T>
void failing_kernel(const Build& build, Random& random) {
  auto* copy = build_symbol<CopyFn>("dft", build.tag, routine(prefix<T>(), "dft1d_copy"));
  auto* out_copy = build_symbol<OutCopyFn>("dft", build.tag, routine(prefix<T>(), "dft1d_out_copy"));
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(out_copy, nullptr);
  const int64_t n = 4, count = 13;
  // Blocks of 8, 4 and 1: fail on the first row, inside the first block,
  // on the first row of the second block and in the last block.
  struct Failure {
    // call is the zero-based index of the failing kernel call, and complete is the number of
    // transforms written back by then. Call 5 lies inside the first block of 8, so complete is 0
    // although five rows had already been transformed in the work buffer.
    int64_t call, complete;
  };
  for (const Failure failure : {Failure{0, 0}, Failure{5, 0}, Failure{8, 8}, Failure{12, 12}})
    for (const int64_t times : {int64_t{1}, int64_t{-1}}) {
      std::ostringstream text;
      text << prefix<T>() << "dft1d_copy failing at call " << failure.call << " (" << times
           << " failures) count " << count << " log2 block 3 build " << build.tag;
      SCOPED_TRACE(text.str());
      FakeChain chain({n}, precision_of<T>);
      // 42 is an arbitrary status, distinct from the 1 that the routines return when they get no
      // work buffer, so the kernel's own code must be what comes back.
      chain.fail_after(0, failure.call, 42, times);
      // Stride 2 and distance 9 put the points of a transform at 0, 2, 4 and 6, with the next
      // transform starting at 9.
      StridedBatch<T> data(n, 2, count, 2 * n + 1, Interior::zero);
      data.randomise(random);
      std::vector<std::vector<std::complex<T>>> inputs;
      for (int64_t t = 0; t < count; ++t) inputs.push_back(data.transform(t));
      EXPECT_EQ(copy(data.base(), 2, chain.forward_kernel(), chain.root(), count, 2 * n + 1, 3,
                     nullptr),
                42);
      check_transformed(data, inputs, 0, failure.complete, forward_sign, 1.0L, text.str());
      // Bitwise comparison with the saved input shows that the failing block was not written back
      // even in part.
      for (int64_t t = failure.complete; t < count; ++t)
        EXPECT_TRUE(batch_check::same_bits(data.transform(t), inputs[t])) << "transform " << t;
      // With call 8 the count must be 9: the remaining three rows of the second block and the last
      // block are never attempted.
      EXPECT_EQ(chain.calls(0), failure.call + 1) << "the batch goes on after a failure";

      // The count starts over and the failure is set again, so failure.call refers to the first
      // run of the out-of-place routine. data already holds the completed transforms of the
      // in-place run, which does no harm because the checks below look only at which output
      // elements were stored.
      chain.reset_calls();
      chain.fail_after(0, failure.call, 42, times);
      StridedBatch<T> output(n, 1, count, n, Interior::never_written);
      EXPECT_EQ(out_copy(data.base(), 2, output.base(), 1, chain.forward_kernel(), chain.root(),
                         count, 2 * n + 1, n, 3, nullptr),
                42);
      // The output is dense, so transforms occupy consecutive groups of four elements. For
      // complete 8 the first 32 of 52 elements must be written and the other 20 untouched.
      EXPECT_TRUE(output.buffer().all_written(0, static_cast<std::size_t>(failure.complete * n)));
      EXPECT_EQ(output.buffer().count_unwritten(),
                static_cast<std::size_t>((count - failure.complete) * n));
    }
}

TEST(BlockedBatch, FirstFailureEndsTheBatchWithoutWriteBack) {
  Random random;
  for_each_build([&](const Build& build) {
    failing_kernel<double>(build, random);
    failing_kernel<float>(build, random);
  });
}

// A block too large to address or to allocate fails with status 1 before
// any data is touched; an empty batch succeeds without calling the kernel.
TEST(BlockedBatch, NoBufferAndEmptyBatch) {
  for_each_build([&](const Build& build) {
    for (const char* name : {"xzdft1d_copy", "xcdft1d_copy"}) {
      auto* copy = build_symbol<CopyFn>("dft", build.tag, name);
      ASSERT_NE(copy, nullptr);
      const bool z = name[1] == 'z';
      FakeChain chain({8}, z ? FakePrecision::double_precision : FakePrecision::single_precision);
      // Four transforms of 8 double-complex points fill all 64 values; the single-precision call
      // covers half of them.
      std::vector<double> data(64, 3.0);
      // A block of 2^62 rows of 8 points needs 2^69 bytes in double and 2^68 in single precision,
      // beyond any 64-bit size. The call must fail although the batch has just 4 transforms, so
      // the requested block decides and not the count.
      EXPECT_EQ(copy(data.data(), 1, chain.forward_kernel(), chain.root(), 4, 8, 62, nullptr), 1)
          << name << " build " << build.tag;
      EXPECT_EQ(chain.calls(0), 0);
      for (const double value : data) ASSERT_EQ(value, 3.0);
      // A negative count is treated like an empty batch: status 0 and no kernel call.
      for (const int64_t count : {int64_t{0}, int64_t{-5}})
        EXPECT_EQ(copy(data.data(), 1, chain.forward_kernel(), chain.root(), count, 8, 3, nullptr), 0);
      EXPECT_EQ(chain.calls(0), 0);
    }
  });
}

// Any tag not listed here is expected to use the wide block size, so a new build with SSE-sized
// blocks has to be added.
bool sse_class(std::string_view tag) { return tag == "def" || tag == "sv" || tag == "sv3"; }

// The node-layout entries read the node's strides and distances and choose
// the block: the 256- and 512-bit builds always 8 (double) or 16 (single),
// the SSE-class builds from the count and the length.
TEST(BlockedBatch, NodeLayoutEntriesChooseTheBuildsBlock) {
  Random random;
  for_each_build([&](const Build& build) {
    struct Case {
      bool z;
      int64_t n, count, sse_log2, wide_log2;
    };
    // The cases sit on both sides of the SSE-class choice. In double precision with n 2 the block
    // grows from 4 to 8 between counts 16384 and 16385; in single precision with count 64 it grows
    // from 8 to 16 between n 32 and 33. The wide builds keep one block size per precision
    // throughout.
    const Case cases[] = {{true, 5, 13, 2, 3},      {true, 33, 13, 3, 3},
                          {true, 2, 16384, 2, 3},   {true, 2, 16385, 3, 3},
                          {false, 5, 63, 3, 4},     {false, 32, 64, 3, 4},
                          {false, 33, 64, 4, 4},    {false, 4, 32769, 4, 4}};
    for (const Case& c : cases) {
      const std::string p = c.z ? "xz" : "xc";
      std::ostringstream text;
      text << p << "dft_mult n " << c.n << " count " << c.count << " build " << build.tag;
      SCOPED_TRACE(text.str());
      auto* mult = build_symbol<MultFn>("dft", build.tag, p + "dft_mult");
      auto* out_mult = build_symbol<OutMultFn>("dft", build.tag, p + "dft_out_mult");
      ASSERT_NE(mult, nullptr);
      ASSERT_NE(out_mult, nullptr);
      FakeChain chain({c.n}, c.z ? FakePrecision::double_precision : FakePrecision::single_precision);
      dfti_descriptor* node = chain.root();
      // Input and output get different strides and distances, so exchanging the two sides would
      // read or write the wrong elements.
      node->input_stride = 1;
      node->input_distance = c.n + 1;
      node->output_stride = 2;
      node->output_distance = 2 * c.n;
      const int64_t scalar = c.z ? 8 : 4;
      // Sizes are computed in bytes and divided by 8 because the storage is double for both
      // precisions. For n 5 and count 13 in double precision this is 13 * 6 * 16 / 8 + 2 = 158
      // values.
      std::vector<double> input((c.count * (c.n + 1) * 2 * scalar) / 8 + 2);
      std::vector<double> output((c.count * 2 * c.n * 2 * scalar) / 8 + 2);
      // In the single-precision cases these bytes are read as floats of no particular value, which
      // is acceptable because only the call sequence is checked there.
      for (double& value : input) value = random.uniform();
      const int64_t log2 = sse_class(build.tag) ? c.sse_log2 : c.wide_log2;
      // The expected sequence tells the block sizes apart: count 63 gives seven 8s, then 4, 2, 1
      // with blocks of 8, but three 16s, then 8, 4, 2, 1 with blocks of 16.
      const auto plan = batch_check::block_plan(c.count, static_cast<int>(log2));
      ASSERT_EQ(out_mult(node, input.data(), output.data(), chain.forward_kernel(), c.count, nullptr), 0);
      EXPECT_EQ(blocks_seen(chain.call_log(0), c.n * 2 * scalar), plan);
      // Values are checked for the two small double-precision cases only, n 5 and n 33. The input
      // is still intact here because the in-place call comes later.
      if (c.z && c.count == 13) {
        // The layouts come from the node: the out-of-place result of
        // transform t, read at stride 2 and distance 2n, is the transform of
        // input t read at stride 1 and distance n + 1.
        const auto* in = reinterpret_cast<const std::complex<double>*>(input.data());
        const auto* out = reinterpret_cast<const std::complex<double>*>(output.data());
        for (int64_t t = 0; t < c.count; ++t) {
          std::vector<std::complex<double>> x(in + t * (c.n + 1), in + t * (c.n + 1) + c.n), y;
          for (int64_t i = 0; i < c.n; ++i) y.push_back(out[t * 2 * c.n + 2 * i]);
          EXPECT_TRUE((within_bound<double>(text.str(), y, naive_dft(x, forward_sign),
                                            static_cast<std::size_t>(c.n))));
        }
      }
      // The next run may be given a different work buffer, and blocks_seen measures rows from the
      // first logged call, so the old log must not precede the new one.
      chain.reset_calls();
      // Runs last because it overwrites the input. The in-place entry must choose the same blocks
      // as the out-of-place one; its values are not compared.
      ASSERT_EQ(mult(node, input.data(), chain.forward_kernel(), c.count, nullptr), 0);
      EXPECT_EQ(blocks_seen(chain.call_log(0), c.n * 2 * scalar), plan);
    }
  });
}

}  // namespace
}  // namespace nxr::test
