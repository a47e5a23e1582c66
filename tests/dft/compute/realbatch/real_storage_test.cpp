// Blocked batches of real transforms in real storage (CCS, PACK, PERM) on
// hand-built nodes with naive real kernels: panels of adjacent transforms
// (both distances 1) and one transform at a time otherwise, every packed
// format, both directions, in and out of place, even and odd lengths,
// counts around the panel width with every rest, guard zones, the row
// lengths read and written, the first failure returned with nothing of the
// failing panel or transform written back, and the panel copies.
#include <gtest/gtest.h>

#include <cmath>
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
                      int64_t, int64_t, int64_t, int32_t, void*, int32_t, void*);

template <class T>
constexpr bool is_double = sizeof(T) == sizeof(double);
template <class T>
constexpr FakePrecision precision_of =
    is_double<T> ? FakePrecision::double_precision : FakePrecision::single_precision;
template <class T>
const char* out_copy_name() {
  return is_double<T> ? "xddft1d_out_copy" : "xsdft1d_out_copy";
}

const PackedFormat storage_formats[] = {PackedFormat::ccs, PackedFormat::pack, PackedFormat::perm};
int32_t format_value(PackedFormat format) {
  switch (format) {
    case PackedFormat::ccs:
      return DFTI_VAL_CCS_FORMAT;
    case PackedFormat::pack:
      return DFTI_VAL_PACK_FORMAT;
    default:
      return DFTI_VAL_PERM_FORMAT;
  }
}

// Reals of one transform on each side: the real row n, the packed row as
// the format holds it (CCS: n/2 + 1 complex values).
int64_t packed_length(PackedFormat format, int64_t n) {
  return static_cast<int64_t>(packed_real_count(format, static_cast<std::size_t>(n)));
}

// Panel widths the loop must use: full panels of `width`, then the rest as
// one panel, or one transform when a single one is left; one at a time when
// a distance is not 1.
std::vector<int64_t> panel_plan(int64_t count, int64_t width, bool panels) {
  std::vector<int64_t> plan;
  if (!panels) return std::vector<int64_t>(static_cast<std::size_t>(count > 0 ? count : 0), 1);
  int64_t done = 0;
  for (; count - done >= width; done += width) plan.push_back(width);
  if (count - done > 0) plan.push_back(count - done);
  return plan;
}

struct StorageCase {
  Layout1d in, out;
};

template <class T>
void storage(const Build& build, Random& random) {
  auto* copy = build_symbol<OutCopyFn>("dft", build.tag, out_copy_name<T>());
  ASSERT_NE(copy, nullptr);
  const std::vector<int> log2_blocks = is_double<T> ? std::vector<int>{2, 3} : std::vector<int>{3, 4};
  const std::vector<int64_t> counts = is_double<T>
                                          ? std::vector<int64_t>{0, 1, 2, 3, 5, 7, 8, 9, 13, 16, 17, 21}
                                          : std::vector<int64_t>{0, 1, 2, 7, 9, 15, 16, 17, 31, 33};
  char scratch_marker = 0;
  for (const int64_t n : {int64_t{7}, int64_t{8}})
    for (const PackedFormat format : storage_formats)
      for (const bool in_place : {false, true})
        for (const bool forward : {true, false}) {
          FakeChain chain({n}, precision_of<T>);
          dfti_descriptor* node = chain.root();
          node->packed_format = format_value(format);
          node->placement = in_place ? DFTI_VAL_INPLACE : DFTI_VAL_NOT_INPLACE;
          chain.set_scales(0, 0.5, 0.25);
          const int64_t packed = packed_length(format, n);
          const int64_t read = in_place ? packed : (forward ? n : packed);
          const int64_t written = in_place ? packed : (forward ? packed : n);
          for (const int log2_block : log2_blocks)
            for (const int64_t count : counts) {
              const int64_t wide = count + 3;
              // Adjacent transforms (panels) with strides of both signs, and
              // distances other than 1 on either side (one at a time).
              std::vector<StorageCase> cases = {{{wide, 1}, {wide + 2, 1}},
                                                {{-wide, 1}, {wide, 1}},
                                                {{1, read + 1}, {2, 2 * written}},
                                                {{wide, 1}, {1, written}},
                                                {{2, -(2 * read + 1)}, {wide, 1}}};
              for (const StorageCase& c : cases) {
                // In place the output is the input array and layout.
                if (in_place && &c == &cases[3]) continue;
                const Layout1d out = in_place ? c.in : c.out;
                const bool panels = c.in.distance == 1 && out.distance == 1;
                std::ostringstream text;
                text << out_copy_name<T>() << " " << format_name(format) << " "
                     << (forward ? "forward" : "backward") << (in_place ? " in place" : " out of place")
                     << " n " << n << " count " << count << " input " << c.in.stride << "/"
                     << c.in.distance << " output " << out.stride << "/" << out.distance
                     << " log2 block " << log2_block << " build " << build.tag;
                SCOPED_TRACE(text.str());
                StridedArray<T> input(read, c.in, count, Interior::zero);
                random.fill(input.buffer().span());
                StridedArray<T> separate(written, out, in_place ? 0 : count, Interior::never_written);
                StridedArray<T>& output = in_place ? input : separate;
                std::vector<std::vector<T>> inputs;
                for (int64_t t = 0; t < count; ++t) inputs.push_back(input.sequence(t));
                const auto input_before = input.bytes();
                std::vector<T> buffer(static_cast<std::size_t>(((int64_t{1} << log2_block) * (n + 2)) + 128));
                reset_kernels();
                ASSERT_EQ(copy(input.base(), c.in.stride, output.base(), out.stride,
                               real_kernel<T>(forward), node, count, c.in.distance, out.distance,
                               forward ? 0 : 1, buffer.data(), log2_block, &scratch_marker),
                          0);
                for (int64_t t = 0; t < count; ++t) {
                  // In place a forward transform reads the first n reals of
                  // its packed row.
                  const std::vector<T> reals(inputs[t].begin(), inputs[t].begin() + n);
                  const auto want = forward ? naive_real_forward(reals, format, 0.5L)
                                            : naive_real_backward(inputs[t], static_cast<std::size_t>(n),
                                                                  format, 0.25L);
                  ASSERT_TRUE((within_bound<T>(text.str() + " transform " + std::to_string(t),
                                               output.sequence(t, forward ? written : n), want,
                                               static_cast<std::size_t>(n))));
                }
                if (!in_place) {
                  EXPECT_EQ(output.buffer().count_unwritten(),
                            output.buffer().size() - static_cast<std::size_t>(count * written));
                  EXPECT_EQ(input.bytes(), input_before);
                }
                EXPECT_TRUE(output.buffer().guards_intact());
                EXPECT_TRUE(input.buffer().guards_intact());
                const int64_t width = int64_t{1} << log2_block;
                EXPECT_EQ(blocks_seen((n + 2) * static_cast<int64_t>(sizeof(T))),
                          panel_plan(count, width, panels));
                for (const KernelCall& call : kernel_record().log) {
                  EXPECT_EQ(call.input, call.output);
                  EXPECT_EQ(call.scratch, &scratch_marker);
                }
              }
            }
        }
}

TEST(RealStorageBatch, MatchesOracle) {
  Random random;
  for_each_build([&](const Build& build) {
    storage<double>(build, random);
    storage<float>(build, random);
  });
}

// A failing kernel on every path: full panels, the rest panel, the single
// rest transform and one transform at a time. The failing panel or
// transform and everything after it leave the output unwritten.
template <class T>
void failing(const Build& build, Random& random) {
  auto* copy = build_symbol<OutCopyFn>("dft", build.tag, out_copy_name<T>());
  ASSERT_NE(copy, nullptr);
  const int64_t n = 6;
  const int log2_block = is_double<T> ? 3 : 4;
  const int64_t width = int64_t{1} << log2_block;
  FakeChain chain({n}, precision_of<T>);
  chain.root()->packed_format = DFTI_VAL_PACK_FORMAT;
  chain.root()->placement = DFTI_VAL_NOT_INPLACE;
  struct Failure {
    int64_t count, input_distance, call, complete;
  };
  const Failure failures[] = {
      {2 * width + 5, 1, 0, 0},                      // first row of the first panel
      {2 * width + 5, 1, width - 1, 0},              // last row of the first panel
      {2 * width + 5, 1, width + 2, width},          // inside the second panel
      {2 * width + 5, 1, 2 * width, 2 * width},      // first row of the rest panel
      {2 * width + 5, 1, 2 * width + 4, 2 * width},  // last row of the rest panel
      {2 * width + 1, 1, 2 * width, 2 * width},      // the single rest transform
      {9, 2, 3, 3}};                                 // one at a time
  for (const Failure& f : failures) {
    std::ostringstream text;
    text << out_copy_name<T>() << " failing at call " << f.call << " count " << f.count
         << " input distance " << f.input_distance << " build " << build.tag;
    SCOPED_TRACE(text.str());
    const Layout1d in{f.input_distance == 1 ? f.count : 1, f.input_distance == 1 ? 1 : 2 * n};
    // Out of place both distances must be 1 for panels.
    const Layout1d out{f.input_distance == 1 ? f.count : 1, f.input_distance == 1 ? 1 : n};
    StridedArray<T> input(n, in, f.count, Interior::zero);
    random.fill(input.buffer().span());
    StridedArray<T> output(n, out, f.count, Interior::never_written);
    std::vector<T> buffer(static_cast<std::size_t>(width * (n + 2) + 128));
    reset_kernels(f.call, 42);
    EXPECT_EQ(copy(input.base(), in.stride, output.base(), out.stride, real_kernel<T>(true),
                   chain.root(), f.count, in.distance, out.distance, 0, buffer.data(), log2_block,
                   nullptr),
              42);
    for (int64_t t = 0; t < f.count; ++t)
      for (const T value : output.sequence(t)) {
        const bool unwritten = std::isnan(value);
        ASSERT_EQ(unwritten, t >= f.complete) << "transform " << t;
      }
    EXPECT_EQ(kernel_record().calls, f.call + 1) << "the batch goes on after a failure";
    EXPECT_TRUE(output.buffer().guards_intact());
  }
}

TEST(RealStorageBatch, FirstFailureEndsTheBatchWithoutWriteBack) {
  Random random;
  for_each_build([&](const Build& build) {
    failing<double>(build, random);
    failing<float>(build, random);
  });
}

}  // namespace
}  // namespace nxr::test::realbatch
