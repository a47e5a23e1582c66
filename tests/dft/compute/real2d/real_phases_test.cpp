// Row and column phases of single-precision two-dimensional real
// transforms, on hand-built nodes: rows against the one-dimensional
// long-double oracle with the copy lengths the packed format asks for
// (CCS rows scatter n + 2 reals, PACK and PERM rows n), columns against the
// naive DFT of each column, the status written to the caller's cell, a
// count of 0 doing nothing.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "dft/interface/fakenode/fake_node.h"
#include "kit/kit.h"
#include "dft/compute/real2d/plane.h"
#include "dft/compute/real2d/real_fake.h"

namespace nxr::test::real2d {
namespace {

using std::int32_t;
using std::int64_t;

using RowPhaseFn = void(void*, const int64_t*, const int64_t*, const int64_t*, node_kernel_fn,
                        dfti_descriptor*, int32_t*, void*);
using RowOutFn = void(const void*, void*, const int64_t*, const int64_t*, const int64_t*,
                      const int64_t*, const int64_t*, node_kernel_fn, dfti_descriptor*, int32_t*,
                      void*);
using ColumnOutFn = void(const void*, void*, const int64_t*, node_kernel_fn, dfti_descriptor*,
                         int32_t*, void*);

// Differs from success and from the status the failure test injects, so a phase that never writes
// its cell is noticed.
constexpr int32_t unset_status = 77;

// Forward rows in place: n reals in, the CCS row (n + 2 reals) or, for PACK
// and PERM, only n reals written back; a later row is untouched by a row's
// longer spectrum because rows are distance apart.
TEST(RealPhases, ForwardRowsInPlace) {
  Random random;
  for_each_build([&](const Build& build) {
    auto* phase = build_symbol<RowPhaseFn>("dft", build.tag, "sc2_c_dft");
    ASSERT_NE(phase, nullptr);
    const int64_t n = 10, count = 3;
    for (const int format : {DFTI_VAL_CCS_FORMAT, DFTI_VAL_PACK_FORMAT})
      for (const int64_t stride : {int64_t{1}, int64_t{2}}) {
        std::ostringstream text;
        text << "sc2_c_dft format " << format << " stride " << stride << " build " << build.tag;
        SCOPED_TRACE(text.str());
        FakeChain chain({n, 4}, FakePrecision::single_precision);
        make_real_chain(chain, true);
        chain.root()->packed_format = format;
        // Leaves one spare real after the longest row: stride 2 gives 2 * 12 + 1 = 25, so a write
        // running past the row shows up in the untouched check.
        const int64_t distance = stride * (n + 2) + 1;
        GuardedBuffer<float> data(std::size_t(count * distance), {Interior::zero});
        random.fill(data.span());
        const std::vector<float> before(data.begin(), data.end());
        int32_t status = unset_status;
        phase(data.data(), &stride, &distance, &count, fake_real_forward_s, chain.root(), &status,
              nullptr);
        EXPECT_EQ(status, 0);
        // At stride 1 the full n + 2 reals are expected whatever the format is. Only a strided row
        // is cut to n for PACK: 10 reals instead of 12.
        const int64_t written = stride == 1 || format == DFTI_VAL_CCS_FORMAT ? n + 2 : n;
        for (int64_t t = 0; t < count; ++t) {
          std::vector<float> row;
          for (int64_t i = 0; i < n; ++i) row.push_back(before[t * distance + i * stride]);
          // The oracle yields all n + 2 reals in CCS order, and resizing keeps the leading part
          // that the row is expected to hold.
          std::vector<long double> want = naive_real_forward(row, PackedFormat::cce);
          want.resize(std::size_t(written));
          std::vector<float> got;
          for (int64_t i = 0; i < written; ++i) got.push_back(data[t * distance + i * stride]);
          EXPECT_TRUE(within_bound<float>(text.str(), got, want, std::size_t(n)));
          // Covers both the gaps between strided elements and the tail of the row. For PACK at
          // stride 2, written is 10, so reals 20, 22 and 24 must keep their values along with
          // every odd position.
          for (int64_t i = 0; i < distance; ++i)
            if (i % stride != 0 || i / stride >= written) {
              EXPECT_EQ(data[t * distance + i], before[t * distance + i]) << "real " << i;
            }
        }
        EXPECT_TRUE(data.guards_intact());
      }
  });
}

// Backward rows in place from CCS (n + 2 reals read) and, with the n-to-n
// routine, from PERM; out-of-place forward rows into complex rows.
TEST(RealPhases, BackwardAndOutOfPlaceRows) {
  Random random(1);
  for_each_build([&](const Build& build) {
    auto* backward = build_symbol<RowPhaseFn>("dft", build.tag, "cs2_c_dft");
    auto* same_length = build_symbol<RowPhaseFn>("dft", build.tag, "ccs2_c_dft");
    auto* out = build_symbol<RowOutFn>("dft", build.tag, "ssc2_c_out_dft");
    ASSERT_NE(backward, nullptr);
    ASSERT_NE(same_length, nullptr);
    ASSERT_NE(out, nullptr);
    // With n = 9 a CCS row takes 10 reals. At stride 2 its last one lies at 18, well inside the
    // distance of 2 * 11 + 3 = 25, so the rows never overlap.
    const int64_t n = 9, count = 4, stride = 2, distance = 2 * (n + 2) + 3;
    FakeChain chain({n, 5}, FakePrecision::single_precision);
    for (const bool perm : {false, true}) {
      SCOPED_TRACE(std::string(perm ? "ccs2_c_dft PERM" : "cs2_c_dft CCS") + " build " +
                   std::string(build.tag));
      // Placement alone switches the kernel's input order here, because the chain has rank 2 and
      // complex conjugate-even storage. The in-place mark therefore goes with the CCS routine and
      // its absence with the PERM one, although both work on a single buffer.
      make_real_chain(chain, !perm);  // not in place: the fake kernel reads PERM
      chain.root()->packed_format = DFTI_VAL_CCS_FORMAT;
      const PackedFormat format = perm ? PackedFormat::perm : PackedFormat::cce;
      GuardedBuffer<float> data(std::size_t(count * distance), {Interior::zero});
      random.fill(data.span());
      const std::vector<float> before(data.begin(), data.end());
      int32_t status = unset_status;
      (perm ? same_length : backward)(data.data(), &stride, &distance, &count,
                                      fake_real_backward_s, chain.root(), &status, nullptr);
      EXPECT_EQ(status, 0);
      for (int64_t t = 0; t < count; ++t) {
        std::vector<float> packed;
        // Taken from the snapshot, because the row has already been overwritten by its own result.
        for (std::size_t i = 0; i < packed_real_count(format, n); ++i)
          packed.push_back(before[t * distance + int64_t(i) * stride]);
        const auto want = naive_real_backward(packed, n, format);
        std::vector<float> got;
        for (int64_t i = 0; i < n; ++i) got.push_back(data[t * distance + i * stride]);
        EXPECT_TRUE(within_bound<float>("row", got, want, std::size_t(n)));
      }
    }
    // Puts the chain back to not in place with CCE format, whatever the last backward round left
    // in it.
    make_real_chain(chain, false);
    for (const int64_t in_stride : {int64_t{1}, int64_t{3}})
      for (const int64_t out_stride : {int64_t{1}, int64_t{2}}) {
        SCOPED_TRACE("ssc2_c_out_dft is " + std::to_string(in_stride) + " os " +
                     std::to_string(out_stride));
        // Input distances count reals and output distances count complex elements. For n = 9, half
        // is 5: in_stride 3 gives 28 reals between rows, and out_stride 2 gives 12 complex
        // elements, or 24 reals.
        const int64_t half = n / 2 + 1, in_distance = in_stride * n + 1,
                      out_distance = out_stride * half + 2;
        GuardedBuffer<float> input(std::size_t(count * in_distance), {Interior::zero});
        random.fill(input.span());
        // The interior is not zeroed here, since the count of unwritten elements below relies on
        // the buffer telling written reals from untouched ones.
        GuardedBuffer<float> output(std::size_t(2 * count * out_distance));
        int32_t status = unset_status;
        out(input.data(), output.data(), &in_stride, &in_distance, &out_stride, &out_distance,
            &count, fake_real_forward_s, chain.root(), &status, nullptr);
        EXPECT_EQ(status, 0);
        for (int64_t t = 0; t < count; ++t) {
          std::vector<float> row;
          for (int64_t i = 0; i < n; ++i) row.push_back(input[t * in_distance + i * in_stride]);
          const auto want = naive_real_forward(row, PackedFormat::cce);
          std::vector<float> got;
          for (int64_t k = 0; k < half; ++k) {
            // The position is worked out in complex elements and then doubled. Row 1, element 2 at
            // out_stride 2 is 12 + 4 = 16, so its parts are reals 32 and 33.
            got.push_back(output[2 * (t * out_distance + k * out_stride)]);
            got.push_back(output[2 * (t * out_distance + k * out_stride) + 1]);
          }
          EXPECT_TRUE(within_bound<float>("row", got, want, std::size_t(n)));
        }
        // Exactly 2 * 4 * 5 = 40 reals may be written. At out_stride 1 the buffer has 2 * 4 * 7 =
        // 56, so 16 must remain untouched, which catches writes into gaps that the row comparison
        // does not look at.
        EXPECT_EQ(output.count_unwritten(), output.size() - std::size_t(2 * count * half));
      }
  });
}

// Column phases: count complex columns from real 0 (pairs of real columns),
// in place with (stride, distance) or out of place with the nodes' strides.
TEST(RealPhases, Columns) {
  Random random(2);
  for_each_build([&](const Build& build) {
    auto* in_place = build_symbol<RowPhaseFn>("dft", build.tag, "sc2_r_dft");
    auto* in_place_twin = build_symbol<RowPhaseFn>("dft", build.tag, "cs2_r_dft");
    auto* real_out = build_symbol<ColumnOutFn>("dft", build.tag, "cs2_r_out_dft");
    auto* complex_out = build_symbol<ColumnOutFn>("dft", build.tag, "ccs2_r_out_dft");
    ASSERT_NE(in_place, nullptr);
    ASSERT_NE(in_place_twin, nullptr);
    ASSERT_NE(real_out, nullptr);
    ASSERT_NE(complex_out, nullptr);
    const int64_t n = 12, m = 5;
    // Routines 0 and 1 work in place, 2 goes from real storage to a separate buffer, and 3 reads
    // complex elements but still writes pairs of real columns.
    for (int routine = 0; routine < 4; ++routine)
      for (const int64_t stride : {int64_t{1}, int64_t{2}})
        for (const int64_t count : {int64_t{0}, int64_t{3}, int64_t{6}}) {
          std::ostringstream text;
          text << "column phase " << routine << " stride " << stride << " count " << count
               << " build " << build.tag;
          SCOPED_TRACE(text.str());
          FakeChain chain({n, m}, FakePrecision::single_precision);
          // The 0.5 set here for the column node must agree with the 0.5L given to the oracle
          // below.
          chain.set_scales(1, 0.5, 1.0);
          chain.root()->placement = DFTI_VAL_NOT_INPLACE;
          const bool complex_input = routine == 3;
          // One more than the n + 2 strided positions of a row: 15 for stride 1 and 29 for stride
          // 2.
          const int64_t distance = stride * (n + 2) + 1;  // reals (complex elements for 3)
          // The out-of-place phases have no stride arguments, so they can only take the layout
          // from the nodes. Node 0 holds the step between columns and node 1 the step between
          // rows.
          chain.node(0)->input_stride = chain.node(0)->output_stride = stride;
          chain.node(1)->input_stride = chain.node(1)->output_stride = distance;
          // For routine 3 the distance counts complex elements, so the same number of positions
          // needs twice as many reals.
          const int64_t width = complex_input ? 2 : 1;
          GuardedBuffer<float> input(std::size_t(width * m * distance), {Interior::zero});
          random.fill(input.span());
          const std::vector<float> before(input.begin(), input.end());
          GuardedBuffer<float> separate(std::size_t(m * distance), {Interior::zero});
          // For the in-place routines the output is the input buffer itself, which lets one set of
          // checks serve all four.
          float* output = routine < 2 ? input.data() : separate.data();
          int32_t status = unset_status;
          if (routine < 2)
            (routine == 0 ? in_place : in_place_twin)(input.data(), &stride, &distance, &count,
                                                      chain.forward_kernel(), chain.root(),
                                                      &status, nullptr);
          else
            (routine == 2 ? real_out : complex_out)(input.data(), output, &count,
                                                    chain.forward_kernel(), chain.root(), &status,
                                                    nullptr);
          EXPECT_EQ(status, 0);
          // One kernel call for each complex column, and none at all when count is 0.
          EXPECT_EQ(chain.calls(1), count);
          for (int64_t j = 0; j < count; ++j) {
            std::vector<LongComplex> column;
            std::vector<std::complex<float>> got;
            for (int64_t i = 0; i < m; ++i) {
              // The two storages place the same column differently. For stride 2, distance 29, i =
              // 1 and j = 1, real storage has the parts at 29 + 4 = 33 and 35, while complex
              // storage has them at 2 * (29 + 2) = 62 and 63.
              const int64_t re = complex_input ? 2 * (i * distance + j * stride)
                                               : i * distance + 2 * j * stride;
              const int64_t im = complex_input ? re + 1 : re + stride;
              // Must come from the snapshot, as routines 0 and 1 have replaced the input by now.
              column.emplace_back(before[re], before[im]);
              // The output uses the paired real columns for every routine, so its index does not
              // depend on complex_input.
              got.emplace_back(output[i * distance + 2 * j * stride],
                               output[i * distance + (2 * j + 1) * stride]);
            }
            EXPECT_TRUE(within_bound<float>(text.str(), got,
                                            naive_dft(std::span<const LongComplex>(column),
                                                      forward_sign, 0.5L),
                                            std::size_t(m)));
          }
          // The loop over columns checks nothing when count is 0, so the input is compared bit for
          // bit instead.
          if (count == 0) {
            EXPECT_TRUE(same_bits(std::vector<float>(input.begin(), input.end()), before));
          }
          EXPECT_TRUE(input.guards_intact());
          EXPECT_TRUE(separate.guards_intact());
        }
  });
}

// A failing kernel's status lands in the cell; later rows stay as they were.
TEST(RealPhases, FailureStatusInCell) {
  Random random(3);
  for_each_build([&](const Build& build) {
    auto* phase = build_symbol<RowPhaseFn>("dft", build.tag, "sc2_c_dft");
    ASSERT_NE(phase, nullptr);
    for (const int64_t stride : {int64_t{1}, int64_t{2}}) {
      SCOPED_TRACE("sc2_c_dft failing row 1, stride " + std::to_string(stride));
      // Rows are packed without spare reals here, so row t starts right after the n + 2 strided
      // positions of row t - 1.
      const int64_t n = 8, count = 4, distance = stride * (n + 2);
      FakeChain chain({n, 3}, FakePrecision::single_precision);
      make_real_chain(chain, true);
      chain.root()->packed_format = DFTI_VAL_CCS_FORMAT;
      // The count starts at 0, so row 0 succeeds and the call for row 1 answers 17.
      fail_real_after(chain.root(), 1, 17);
      GuardedBuffer<float> data(std::size_t(count * distance), {Interior::zero});
      random.fill(data.span());
      const std::vector<float> before(data.begin(), data.end());
      int32_t status = unset_status;
      phase(data.data(), &stride, &distance, &count, fake_real_forward_s, chain.root(), &status,
            nullptr);
      // Disarms the switch and clears the counts before the next stride. Otherwise the old calls
      // would count towards `after` and row 0 could already fail.
      fail_real_after(nullptr, 0, 0);
      EXPECT_EQ(status, 17);
      // Starts at row 2, because the failing kernel scribbles over its output and row 1 therefore
      // has no defined content to compare.
      for (int64_t i = 2 * distance; i < count * distance; ++i)
        ASSERT_EQ(data[i], before[i]) << "real " << i;
    }
  });
}

}  // namespace
}  // namespace nxr::test::real2d
