// Column passes of two-dimensional real transforms on hand-built nodes:
// every complex column, read where the routine's addressing says, comes out
// transformed (long-double oracle) at its output positions; every other
// output element keeps its bits. Blocked and strided paths, remainder
// blocks, the in-place conjugate-even positions, a misaligned single
// input, short rows, and kernels failing inside and between blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <complex>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"
#include "dft/compute/real2d/plane.h"

namespace nxr::test::real2d {
namespace {

using std::int64_t;

using ColumnPassFn = int(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                         const int64_t*, dfti_descriptor*, node_kernel_fn, void*, void*, int64_t,
                         int64_t, int64_t);

struct ColumnCase {
  int64_t n, m, c, a, b, e, r, f, g;
  bool in_place = false;     // row node's placement 43
  bool misaligned = false;   // input 4 bytes off an 8-byte boundary (single only)
  int64_t fail_after = -1;   // kernel calls that succeed before one fails
};

template <class T>
void run(const Build& build, bool conjugate_even, const ColumnCase& k, Random& random) {
  const bool is_double = sizeof(T) == 8;
  const std::string routine = std::string(is_double ? (conjugate_even ? "zd" : "d")
                                                    : (conjugate_even ? "cs" : "c")) +
                              "_complex_for_real_by_row";
  std::ostringstream text;
  text << routine << " n " << k.n << " m " << k.m << " c " << k.c << " a " << k.a << " b " << k.b
       << " e " << k.e << " r " << k.r << " f " << k.f << " g " << k.g
       << (k.in_place ? " placement 43" : "") << (k.misaligned ? " misaligned" : "")
       << " fail after " << k.fail_after << " build " << build.tag;
  SCOPED_TRACE(text.str());
  auto* pass = build_symbol<ColumnPassFn>("dft", build.tag, routine);
  ASSERT_NE(pass, nullptr);

  // Real positions of the real part of column j, row i, on both sides.
  const auto in_at = [&](int64_t i, int64_t j) {
    return conjugate_even ? 2 * (i * k.r + (k.a + j) * k.e) : i * k.r + (k.a + 2 * j) * k.e;
  };
  const auto in_imaginary = [&](int64_t i, int64_t j) {
    return conjugate_even ? in_at(i, j) + 1 : in_at(i, j) + k.e;
  };
  const bool complex_positions = conjugate_even && k.in_place && !(k.e == 1 && k.f == 1);
  const auto out_at = [&](int64_t i, int64_t j) {
    return complex_positions ? i * k.g + k.b * k.f * (j + 1) : i * k.g + (k.b + 2 * j) * k.f;
  };
  const auto out_imaginary = [&](int64_t i, int64_t j) {
    return complex_positions ? out_at(i, j) + 1 : out_at(i, j) + k.f;
  };
  int64_t in_size = 1, out_size = 1;
  for (int64_t j = 0; j < k.c; ++j) {
    in_size = std::max(in_size, in_imaginary(k.m - 1, j) + 1);
    out_size = std::max(out_size, out_imaginary(k.m - 1, j) + 1);
  }
  GuardedBuffer<T> input(std::size_t(in_size),
                         {Interior::zero, k.misaligned ? Alignment::misaligned : Alignment::aligned});
  GuardedBuffer<T> output(std::size_t(out_size), {Interior::zero});
  random.fill(input.span());
  random.fill(output.span());
  const std::vector<T> input_before(input.begin(), input.end());
  const std::vector<T> output_before(output.begin(), output.end());

  FakeChain chain({k.n, k.m},
                  is_double ? FakePrecision::double_precision : FakePrecision::single_precision);
  chain.set_scales(1, 0.5, 1.0);
  chain.root()->placement = k.in_place ? DFTI_VAL_INPLACE : DFTI_VAL_NOT_INPLACE;
  if (k.fail_after >= 0) chain.fail_after(1, k.fail_after, 21);
  const int64_t block = is_double ? 8 : 16;
  std::vector<std::complex<T>> work(std::size_t((k.e == 1 && k.f == 1 ? block : 1) * k.m));
  int scratch = 0;
  const int status = pass(input.data(), output.data(), &k.e, &k.r, &k.f, &k.g, chain.root(),
                          chain.forward_kernel(), work.data(), &scratch, k.a, k.b, k.c);

  // Columns stored: all of them, or on failure those of the blocks (or
  // single columns) finished before the failing one.
  int64_t stored = k.n < 3 ? 0 : k.c;
  if (k.fail_after >= 0 && k.n >= 3 && k.fail_after < k.c) {
    EXPECT_EQ(status, 21);
    if (k.e == 1 && k.f == 1) {
      // Blocks: full ones, then the remainder in one block (packed real
      // storage) or in halving blocks (conjugate-even).
      stored = 0;
      for (int64_t start = 0; start < k.c;) {
        int64_t width = std::min(block, k.c - start);
        if (conjugate_even)
          while (width & (width - 1)) width &= width - 1;
        if (start + width > k.fail_after) break;
        start += width;
        stored = start;
      }
    } else {
      stored = k.fail_after;
    }
  } else {
    EXPECT_EQ(status, 0);
  }
  EXPECT_TRUE(same_bits(std::vector<T>(input.begin(), input.end()), input_before));
  EXPECT_EQ(chain.calls(1), k.n < 3 ? 0 : (k.fail_after >= 0 ? k.fail_after + 1 : k.c));

  std::vector<bool> column_position(output.size(), false);
  for (int64_t j = 0; j < stored; ++j) {
    std::vector<LongComplex> column;
    for (int64_t i = 0; i < k.m; ++i)
      column.emplace_back(input[std::size_t(in_at(i, j))], input[std::size_t(in_imaginary(i, j))]);
    const std::vector<LongComplex> want = naive_dft(std::span<const LongComplex>(column),
                                                    forward_sign, 0.5L);
    std::vector<std::complex<T>> got;
    for (int64_t i = 0; i < k.m; ++i) {
      got.emplace_back(output[std::size_t(out_at(i, j))], output[std::size_t(out_imaginary(i, j))]);
      column_position[std::size_t(out_at(i, j))] = column_position[std::size_t(out_imaginary(i, j))] =
          true;
    }
    EXPECT_TRUE(within_bound<T>(text.str() + " column " + std::to_string(j), got, want,
                                std::size_t(k.m)));
  }
  for (std::size_t p = 0; p < output.size(); ++p)
    if (!column_position[p]) {
      EXPECT_TRUE(same_bits(std::vector<T>{output[p]}, std::vector<T>{output_before[p]}))
          << "output real " << p << " changed";
    }
  EXPECT_TRUE(input.guards_intact());
  EXPECT_TRUE(output.guards_intact());
  for (const FakeCall& call : chain.call_log(1)) EXPECT_EQ(call.scratch, &scratch);
}

// Packed real storage rows (CCS-like: first column at real 2).
const ColumnCase real_cases[] = {
    {36, 6, 17, 2, 2, 1, 40, 1, 38},       // blocks 8, 8, 1 (double) / 16, 1 (single)
    {64, 5, 31, 2, 2, 1, 64, 1, 66},       // 8,8,8,7 / 16,15
    {8, 4, 3, 2, 2, 1, 10, 1, 10},         // CCS n = 8: pairs (2,3) (4,5) (6,7)
    {7, 4, 3, 2, 1, 1, 8, 1, 7},           // CCS into PERM positions, n = 7
    {36, 6, 17, 2, 2, 2, 80, 1, 38},       // strided input
    {36, 5, 17, 2, 2, 1, 40, 2, 80},       // strided output, odd column length
    {36, 19, 17, 2, 2, 2, 80, 1, 38},      // strided input, rows in groups of 8 and 3
    {20, 16, 9, 2, 2, 3, 70, 2, 40},       // strided both sides, two groups of 8 rows
    {2, 4, 3, 2, 2, 1, 8, 1, 8},           // rows of two reals: nothing happens
    {36, 6, 17, 2, 2, 1, 40, 1, 38, false, false, 2},   // failing inside the first block
    {36, 6, 17, 2, 2, 1, 40, 1, 38, false, false, 8},   // failing on the second block
    {36, 6, 17, 2, 2, 1, 40, 2, 80, false, false, 2},   // strided, third column fails
};

// Conjugate-even rows (complex input, real output).
const ColumnCase conjugate_even_cases[] = {
    {32, 6, 15, 1, 2, 1, 17, 1, 34},                  // 8,4,2,1 / 8,4,2,1
    {68, 5, 33, 1, 2, 1, 35, 1, 70},                  // 8x4,1 / 16,16,1
    {68, 5, 33, 1, 2, 1, 35, 1, 70, true},            // blocked path ignores placement
    {16, 6, 7, 1, 1, 1, 9, 2, 32},                    // strided, placement 44
    {16, 6, 7, 1, 1, 1, 9, 2, 32, true},              // strided, placement 43: complex
    {16, 5, 7, 1, 2, 2, 18, 1, 18, true},             // placement 43, b = 2, f = 1
    {68, 5, 33, 1, 2, 1, 35, 1, 70, false, true},     // misaligned single input
    {2, 5, 3, 1, 2, 1, 4, 1, 8},                      // nothing to do
    {32, 6, 15, 1, 2, 1, 17, 1, 34, false, false, 9}, // failing in the 4-block
    {16, 6, 7, 1, 1, 1, 9, 2, 18, true, false, 2},    // strided, third column fails
};

TEST(RealColumns, PackedRealStorage) {
  Random random;
  for_each_build([&](const Build& build) {
    for (const ColumnCase& k : real_cases) {
      run<double>(build, false, k, random);
      run<float>(build, false, k, random);
    }
  });
}

TEST(RealColumns, ConjugateEven) {
  Random random(1);
  for_each_build([&](const Build& build) {
    for (const ColumnCase& k : conjugate_even_cases) {
      if (!k.misaligned) run<double>(build, true, k, random);
      run<float>(build, true, k, random);
    }
  });
}

}  // namespace
}  // namespace nxr::test::real2d
