// The complex passes with a dense output (transform t written from output
// element t, its points a stride apart) and the real panel copies.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"
#include "dft/compute/realbatch/strided_array.h"

namespace nxr::test::realbatch {
namespace {

using std::int64_t;
using DenseCopyFn = int(const void*, void*, int64_t, int64_t, node_kernel_fn, dfti_descriptor*,
                        int64_t, int64_t, int32_t, void*);

// Checks strided one-dimensional batch copies against a long-double DFT, and real panel copies
// against their own source. The complex check runs a fake node chain through the tested loop, then
// compares the results, the elements left unwritten, the input bytes and the block sizes recovered
// from the kernel call log. The log belongs to the chain and accumulates, so it is reset before
// each run that is inspected. The panel check copies rows into a padded panel and back, and needs
// no kernel. Both run for each build and for both precisions.
template <class T>
constexpr bool is_double = sizeof(T) == sizeof(double);

// Recovers block sizes from the order of kernel inputs. A call whose input lies in the same row as
// the first logged one opens a new block, so rows 0, 1, 2, 0, 1 give {3, 2}. The first call has
// offset zero and so opens a block itself, which keeps sizes.back() valid. An empty log gives an
// empty list.
std::vector<int64_t> blocks_of(const std::vector<FakeCall>& log, int64_t row_bytes) {
  std::vector<int64_t> sizes;
  if (log.empty()) return sizes;
  const auto* first = static_cast<const unsigned char*>(log[0].input);
  for (const FakeCall& call : log) {
    if ((static_cast<const unsigned char*>(call.input) - first) / row_bytes == 0) sizes.push_back(0);
    ++sizes.back();
  }
  return sizes;
}

// The sizes blocks_of is expected to find: full blocks first, then one block per set bit of the
// rest. For count 13 and log2_block 3 that is one block of 8, then 4 and 1 from the rest of 5,
// giving {8, 4, 1}.
std::vector<int64_t> plan_of(int64_t count, int log2_block) {
  std::vector<int64_t> sizes;
  int64_t done = 0;
  const int64_t block = int64_t{1} << log2_block;
  for (; count - done >= block; done += block) sizes.push_back(block);
  for (int k = log2_block - 1; k >= 0; --k)
    if (count - done >= (int64_t{1} << k)) {
      sizes.push_back(int64_t{1} << k);
      done += int64_t{1} << k;
    }
  return sizes;
}

template <class T>
void dense_passes(const Build& build, Random& random) {
  const char* name = is_double<T> ? "xzddft1d_copy" : "xcsdft1d_copy";
  auto* copy = build_symbol<DenseCopyFn>("dft", build.tag, name);
  ASSERT_NE(copy, nullptr);
  const int64_t n = 5;
  FakeChain chain({n}, is_double<T> ? FakePrecision::double_precision
                                    : FakePrecision::single_precision);
  // The backward scale 0.5 differs from the forward 1.0, so a pass that used the wrong one misses
  // the oracle, which is called with 0.5.
  chain.set_scales(0, 1.0, 0.5);
  char scratch_marker = 0;
  const int log2_block = is_double<T> ? 3 : 4;
  // The counts lie around the block sizes 8 and 16, with rests such as 7, 13 and 31 that need
  // several smaller blocks. Count 0 must return 0 and write nothing.
  for (const int64_t count : {0, 1, 7, 8, 13, 16, 17, 31})
    for (const Layout1d in : {Layout1d{1, n}, Layout1d{2, 2 * n + 1}, Layout1d{-1, n + 1}})
      for (const int64_t output_stride : {count + 1, -(count + 2)}) {
        std::ostringstream text;
        text << name << " n " << n << " count " << count << " input " << in.stride << "/"
             << in.distance << " output stride " << output_stride << " build " << build.tag;
        SCOPED_TRACE(text.str());
        StridedArray<std::complex<T>> input(n, in, count, Interior::zero);
        random.fill(input.buffer().span());
        // Distance 1 puts transform t at output element t. The stride magnitude exceeds count, so
        // each output row ends in a gap that the pass must leave alone.
        StridedArray<std::complex<T>> output(n, {output_stride, 1}, count, Interior::never_written);
        const auto input_before = input.bytes();
        chain.reset_calls();
        ASSERT_EQ(copy(input.base(), output.base(), in.stride, output_stride,
                       chain.backward_kernel(), chain.root(), count, in.distance, log2_block,
                       &scratch_marker),
                  0);
        for (int64_t t = 0; t < count; ++t)
          ASSERT_TRUE((within_bound<T>(text.str() + " transform " + std::to_string(t),
                                       output.sequence(t),
                                       naive_dft(input.sequence(t), backward_sign, 0.5L),
                                       static_cast<std::size_t>(n))));
        // Exactly count * n elements may change. With count 0 the array still holds one element,
        // which must stay unwritten.
        EXPECT_EQ(output.buffer().count_unwritten(),
                  output.buffer().size() - static_cast<std::size_t>(count * n));
        EXPECT_EQ(input.bytes(), input_before);
        EXPECT_TRUE(output.buffer().guards_intact());
        // The logged inputs are expected to be dense rows of n complex values, so a row is n * 2
        // reals long: 80 bytes for double with n = 5.
        EXPECT_EQ(blocks_of(chain.call_log(0), n * 2 * static_cast<int64_t>(sizeof(T))),
                  plan_of(count, log2_block));
        for (const FakeCall& call : chain.call_log(0)) EXPECT_EQ(call.scratch, &scratch_marker);
      }
  // A failure inside the second block: the first block is written, the
  // rest is not.
  chain.reset_calls();
  const int64_t block = int64_t{1} << log2_block, count = 2 * block + 3;
  // The failing call falls after the first full block and before the second one ends, so a partly
  // computed block is pending when the status comes back.
  chain.fail_after(0, block + 1, 42, 1);
  StridedArray<std::complex<T>> input(n, {1, n}, count, Interior::zero);
  random.fill(input.buffer().span());
  StridedArray<std::complex<T>> output(n, {count, 1}, count, Interior::never_written);
  EXPECT_EQ(copy(input.base(), output.base(), 1, count, chain.forward_kernel(), chain.root(),
                 count, n, log2_block, nullptr),
            42);
  // For double the block is 8 and count is 19, so the output spans 95 elements, of which 40 are
  // written and 55 must remain untouched.
  EXPECT_EQ(output.buffer().count_unwritten(),
            output.buffer().size() - static_cast<std::size_t>(block * n));
  EXPECT_TRUE(output.buffer().all_written(0, static_cast<std::size_t>(block)));
}

TEST(DenseComplexPasses, MatchOracleAndStopAtTheFirstFailure) {
  Random random;
  for_each_build([&](const Build& build) {
    dense_passes<double>(build, random);
    dense_passes<float>(build, random);
  });
}

// Panel copies of every width: the forward copy fills exactly W rows of
// `length` values at the pitch, the back copy writes exactly the W
// adjacent sequences, and back after forward restores them bit for bit.
template <class T>
void panels(const Build& build, Random& random) {
  using Forward = void(const T*, const int64_t*, const int64_t*, int64_t, T*);
  using BackDouble = void(T*, const int64_t*, const int64_t*, int64_t, const T*,
                          const dfti_descriptor*);
  using BackSingle = void(T*, const int64_t*, const int64_t*, int64_t, const T*);
  const int widest = is_double<T> ? 8 : 16;
  const std::string family = is_double<T> ? "dft_row_ddcopy_" : "dft_row_sscopy_";
  for (int width = 2; width <= widest; ++width) {
    auto* forward = build_symbol<Forward>("dft", build.tag, family + std::to_string(width));
    // The back copies take different arguments in the two precisions, so the symbol is kept
    // untyped here and cast where it is called.
    void* back = find_build_symbol("dft", build.tag, family + "back_" + std::to_string(width));
    ASSERT_NE(forward, nullptr);
    ASSERT_NE(back, nullptr);
    for (const int64_t length : {0, 1, 3, 4, 5, 9}) {
      std::ostringstream text;
      text << family << width << " length " << length << " build " << build.tag;
      SCOPED_TRACE(text.str());
      // Both sides get padding: two spare elements after each source row and three after each
      // panel row. At width 4 and length 3 both stride and pitch are 6, so a copy that mixes up
      // its dimensions or writes too far shows up.
      const int64_t stride = width + 2, pitch = length + 3;
      StridedArray<T> source(length, {stride, 1}, width, Interior::zero);
      random.fill(source.buffer().span());
      GuardedBuffer<T> panel(static_cast<std::size_t>(width * pitch));
      forward(source.base(), &stride, &length, pitch, panel.data());
      for (int k = 0; k < width; ++k)
        for (int64_t i = 0; i < pitch; ++i) {
          // Panel row k holds sequence k contiguously, so the copy transposes the source, where
          // neighbouring sequences are adjacent. The padding must still read as NaN, the value the
          // check takes as unwritten.
          const T value = panel[static_cast<std::size_t>(k * pitch + i)];
          if (i < length)
            ASSERT_EQ(value, source.at(k, i)) << "row " << k << " point " << i;
          else
            ASSERT_TRUE(std::isnan(value)) << "row " << k << " point " << i << " written";
        }
      StridedArray<T> destination(length, {stride, 1}, width, Interior::never_written);
      // The double version has a trailing descriptor parameter, passed as null here. The discarded
      // branch keeps each cast with its own signature.
      if constexpr (is_double<T>)
        reinterpret_cast<BackDouble*>(back)(destination.base(), &stride, &length, pitch,
                                            panel.data(), nullptr);
      else
        reinterpret_cast<BackSingle*>(back)(destination.base(), &stride, &length, pitch,
                                            panel.data());
      // Length 0 is covered too: the array then holds one element and it must stay unwritten.
      EXPECT_EQ(destination.buffer().count_unwritten(),
                destination.buffer().size() - static_cast<std::size_t>(width * length));
      // Copies involve no rounding, so the values are compared exactly and not within a bound.
      for (int k = 0; k < width; ++k)
        for (int64_t i = 0; i < length; ++i) ASSERT_EQ(destination.at(k, i), source.at(k, i));
      EXPECT_TRUE(panel.guards_intact());
      EXPECT_TRUE(destination.buffer().guards_intact());
    }
  }
}

TEST(RealPanelCopies, MapEveryWidthAndLength) {
  Random random;
  for_each_build([&](const Build& build) {
    panels<double>(build, random);
    panels<float>(build, random);
  });
}

}  // namespace
}  // namespace nxr::test::realbatch
