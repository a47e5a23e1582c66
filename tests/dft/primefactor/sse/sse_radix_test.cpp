// The radix-7, 11 and 13 kernels of the def, sv and sv3 builds, each
// build's copy called by its tagged name from this one process: the
// interleaved twiddled stages of both precisions, the double radix-13
// first stage and the split outermost stages of radix 11 and 13.
//
// One table of direct cases (radix, precision, direction, m, blocks, data
// 8 bytes off a 16-byte boundary or not, in place or not) against a
// long-double stage reference over twiddle tables the test kit builds with
// NaN in every slot no kernel reads; every buffer sits between guard zones
// and the gaps before misaligned data must stay untouched. Beyond accuracy,
// every result must equal bit for bit the element arithmetic in its fixed
// order (sums chained in order of j, one rounding per operation, the listed
// constants) evaluated here in scalar code, so all variants and all three
// builds agree bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "dft/primefactor/kit/pf_kit.h"
#include "kit/builds.h"
#include "kit/error_measure.h"
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"

namespace nxr::test::pf {
namespace {

// The SSE builds this machine runs (the forced one only, in a forced run).
std::vector<std::string> sse_builds() {
  std::vector<std::string> tags;
  for_each_build([&](const Build& build) {
    for (const char* tag : {"def", "sv", "sv3"})
      if (build.tag == tag) tags.emplace_back(tag);
  });
  return tags;
}

// cos and sin 2 pi r/p as the kernels must hold them: the double values
// listed for the double kernels (several an ulp from the nearest), the
// nearest floats for the single ones.
struct Root {
  int p, r;
  double cosine, sine;
};
const Root kListedRoots[] = {
    {7, 1, 0.6234898018587336, 0.7818314824680298},
    {7, 2, -0.22252093395631434, 0.9749279121818236},
    {7, 3, -0.900968867902419, 0.43388373911755823},
    {11, 1, 0.8412535328311812, 0.5406408174555976},
    {11, 2, 0.41541501300188644, 0.9096319953545183},
    {11, 3, -0.142314838273285, 0.9898214418809328},
    {11, 4, -0.654860733945285, 0.7557495743542583},
    {11, 5, -0.9594929736144974, 0.28173255684142967},
    {13, 1, 0.8854560256532099, 0.4647231720437685},
    {13, 2, 0.5680647467311559, 0.8229838658936564},
    {13, 3, 0.120536680255323, 0.992708874098054},
    {13, 4, -0.35460488704253545, 0.9350162426854148},
    {13, 5, -0.7485107481711012, 0.6631226582407952},
    {13, 6, -0.970941817426052, 0.23931566428755768},
};

template <class Real>
std::pair<Real, Real> root_constant(int p, int r) {
  if constexpr (sizeof(Real) == 4) {
    const long double angle = 2 * std::numbers::pi_v<long double> * r / p;
    return {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
  } else {
    for (const Root& root : kListedRoots)
      if (root.p == p && root.r == r) return {root.cosine, root.sine};
    ADD_FAILURE() << "no listed root " << r << "/" << p;
    return {0, 0};
  }
}

template <class Real>
struct Precision;
template <>
struct Precision<float> {
  static constexpr int width = 4;
  static constexpr const char* name = "32f";
  static constexpr const char* complex_suffix = "_32fc";
};
template <>
struct Precision<double> {
  static constexpr int width = 2;
  static constexpr const char* name = "64f";
  static constexpr const char* complex_suffix = "_64fc";
};

std::string direction(int sign) { return sign < 0 ? "Fwd" : "Inv"; }

// ---- The element arithmetic in its fixed order ----------------------------

template <class Real>
struct Pair {
  Real re, im;
};

// a_j = x_j w_j (conjugate w inverse), one rounding per product and sum.
template <class Real>
Pair<Real> twiddled(Pair<Real> x, Pair<Real> w, int sign) {
  if (sign < 0) return {w.re * x.re - w.im * x.im, w.re * x.im + w.im * x.re};
  return {w.re * x.re + w.im * x.im, w.re * x.im - w.im * x.re};
}

// The p outputs of one element index from its twiddled inputs a.
template <class Real>
std::vector<Pair<Real>> ordered_butterfly(const std::vector<Pair<Real>>& a, int sign) {
  const int p = static_cast<int>(a.size());
  const int h = (p - 1) / 2;
  std::vector<Pair<Real>> s(h + 1), d(h + 1), y(p);
  for (int j = 1; j <= h; ++j) {
    s[j] = {a[j].re + a[p - j].re, a[j].im + a[p - j].im};
    d[j] = {a[j].re - a[p - j].re, a[j].im - a[p - j].im};
  }
  Pair<Real> sum = s[1];
  for (int j = 2; j <= h; ++j) sum = {sum.re + s[j].re, sum.im + s[j].im};
  y[0] = {sum.re + a[0].re, sum.im + a[0].im};
  for (int q = 1; q <= h; ++q) {
    Pair<Real> r_sum{}, q_sum{};
    for (int j = 1; j <= h; ++j) {
      const int n = q * j % p;
      const int r = n <= h ? n : p - n;
      const auto [c, sn] = root_constant<Real>(p, r);
      const Pair<Real> cos_term{c * s[j].re, c * s[j].im};
      const Pair<Real> sin_term{sn * d[j].re, sn * d[j].im};
      if (j == 1) {
        r_sum = cos_term;
        q_sum = sin_term;
        continue;
      }
      r_sum = {r_sum.re + cos_term.re, r_sum.im + cos_term.im};
      q_sum = n <= h ? Pair<Real>{q_sum.re + sin_term.re, q_sum.im + sin_term.im}
                     : Pair<Real>{q_sum.re - sin_term.re, q_sum.im - sin_term.im};
    }
    r_sum = {r_sum.re + a[0].re, r_sum.im + a[0].im};
    // T = -i Q forward, +i Q inverse; y_q = R + T, y_(p-q) = R - T.
    const Pair<Real> plus{r_sum.re + q_sum.im, r_sum.im - q_sum.re};
    const Pair<Real> minus{r_sum.re - q_sum.im, r_sum.im + q_sum.re};
    y[q] = sign < 0 ? plus : minus;
    y[p - q] = sign < 0 ? minus : plus;
  }
  return y;
}

template <class Real>
Pair<Real> table_twiddle(int j, int k, int p, int m) {
  const LongComplex w = stage_twiddle(j, k, p, m);
  return {static_cast<Real>(w.real()), static_cast<Real>(w.imag())};
}

// One block of a twiddled stage, element k of leg j at x[j m + k]; element
// 0 of an odd m is not multiplied.
template <class Real>
std::vector<std::complex<Real>> ordered_stage(const std::vector<std::complex<Real>>& x, int p,
                                              int m, int sign) {
  std::vector<std::complex<Real>> y(x.size());
  for (int k = 0; k < m; ++k) {
    std::vector<Pair<Real>> a(p);
    for (int j = 0; j < p; ++j) {
      const std::complex<Real> v = x[static_cast<std::size_t>(j * m + k)];
      a[j] = {v.real(), v.imag()};
      if (j > 0 && !(m % 2 == 1 && k == 0))
        a[j] = twiddled(a[j], table_twiddle<Real>(j, k, p, m), sign);
    }
    const auto out = ordered_butterfly(a, sign);
    for (int q = 0; q < p; ++q) y[static_cast<std::size_t>(q * m + k)] = {out[q].re, out[q].im};
  }
  return y;
}

template <class Real>
std::vector<LongComplex> widened(const std::vector<std::complex<Real>>& x) {
  return {x.begin(), x.end()};
}

// ---- Buffers ----------------------------------------------------------------

// `count` scalars starting `offset` bytes past a 64-byte boundary, between
// guard zones; the gap before them must stay as it was.
template <class Real>
class Placed {
 public:
  Placed(std::size_t count, int offset)
      : pad_(static_cast<std::size_t>(offset) / sizeof(Real)), buffer_(count + pad_) {}
  Real* data() { return buffer_.data() + pad_; }
  ::testing::AssertionResult intact() const {
    if (auto guards = buffer_.guards_intact(); !guards) return guards;
    for (std::size_t i = 0; i < pad_; ++i)
      if (buffer_.first_unwritten(i, i + 1) != std::optional<std::size_t>(i))
        return ::testing::AssertionFailure() << "the gap before the data was written";
    return ::testing::AssertionSuccess();
  }
  std::optional<std::size_t> first_unwritten() const { return buffer_.first_unwritten(pad_); }

 private:
  std::size_t pad_;
  GuardedBuffer<Real> buffer_;
};

// Scalar positions of element e's parts: block-split groups of W, or
// interleaved.
template <class Real>
std::size_t real_at(std::size_t e, bool blocked) {
  constexpr std::size_t w = Precision<Real>::width;
  return blocked ? 2 * w * (e / w) + e % w : 2 * e;
}
template <class Real>
std::size_t imag_at(std::size_t e, bool blocked) {
  return real_at<Real>(e, blocked) + (blocked ? Precision<Real>::width : 1);
}

template <class Real>
::testing::AssertionResult same_bits(const std::vector<std::complex<Real>>& got,
                                     const std::vector<std::complex<Real>>& want) {
  for (std::size_t i = 0; i < want.size(); ++i)
    if (std::memcmp(&got[i], &want[i], sizeof(got[i])) != 0)
      return ::testing::AssertionFailure()
             << "element " << i << " is (" << got[i].real() << ", " << got[i].imag()
             << "), the ordered arithmetic gives (" << want[i].real() << ", " << want[i].imag()
             << ")";
  return ::testing::AssertionSuccess();
}

// ---- Twiddled stages --------------------------------------------------------

template <class Real>
using StageFn = void(const Real*, Real*, std::int32_t, std::int32_t, const void*);

struct Placement {
  bool in_place;
  int src_offset, dst_offset;
};
const Placement kPlacements[] = {{false, 0, 0}, {false, 8, 0}, {false, 0, 8},
                                 {false, 8, 8}, {true, 0, 0},  {true, 8, 8}};

template <class Real>
void check_stage(const std::string& tag, int p, int sign, int m, int blocks, Placement place) {
  constexpr int width = Precision<Real>::width;
  std::ostringstream where;
  where << "Fact" << p << Precision<Real>::complex_suffix << " " << direction(sign) << " m=" << m
        << " blocks=" << blocks << (place.in_place ? " in place" : " out of place") << " offsets "
        << place.src_offset << "/" << place.dst_offset << " [" << tag << "]";
  SCOPED_TRACE(where.str());
  auto stage = build_symbol<StageFn<Real>>(
      "dft", tag, "ownscDft" + direction(sign) + "_Fact" + std::to_string(p) +
                      Precision<Real>::complex_suffix);
  ASSERT_NE(stage, nullptr);
  const bool blocked_in = m % width == 0;
  const bool blocked_out = blocked_in && blocks != 0;
  const int used = blocks == 0 ? 1 : blocks;
  const std::size_t per_block = static_cast<std::size_t>(p) * m;
  const std::size_t elements = per_block * used;
  Random random(static_cast<std::uint64_t>(p * 1000 + m * 10 + used));
  const auto values = random.complexes<Real>(elements);
  const auto table = stage_twiddles<Real>(p, m);

  Placed<Real> src(2 * elements, place.src_offset);
  Placed<Real> out(2 * elements, place.dst_offset);
  for (std::size_t e = 0; e < elements; ++e) {
    src.data()[real_at<Real>(e, blocked_in)] = values[e].real();
    src.data()[imag_at<Real>(e, blocked_in)] = values[e].imag();
  }
  Real* dst = place.in_place ? src.data() : out.data();
  stage(src.data(), dst, m, blocks, table->data());
  EXPECT_TRUE(src.intact());
  EXPECT_TRUE(out.intact());
  EXPECT_TRUE(table->guards_intact());
  if (!place.in_place) {
    EXPECT_EQ(out.first_unwritten(), std::nullopt);
  }

  std::vector<std::complex<Real>> got(elements);
  for (std::size_t e = 0; e < elements; ++e)
    got[e] = {dst[real_at<Real>(e, blocked_out)], dst[imag_at<Real>(e, blocked_out)]};
  for (int b = 0; b < used; ++b) {
    const auto first = values.begin() + static_cast<std::ptrdiff_t>(b * per_block);
    const std::vector<std::complex<Real>> x(first, first + static_cast<std::ptrdiff_t>(per_block));
    const std::vector<std::complex<Real>> y(
        got.begin() + static_cast<std::ptrdiff_t>(b * per_block),
        got.begin() + static_cast<std::ptrdiff_t>((b + 1) * per_block));
    const auto xl = widened(x);
    EXPECT_TRUE(within_bound<Real>(where.str() + " block " + std::to_string(b), y,
                                   reference_twiddled_stage(xl, p, m, sign), per_block));
    EXPECT_TRUE(same_bits(y, ordered_stage(x, p, m, sign))) << "block " << b;
  }
}

template <class Real>
void check_stage_table() {
  const auto builds = sse_builds();
  for (const std::string& tag : builds)
    for (int p : {7, 11, 13})
      for (int sign : {-1, 1})
        for (int m : {1, 2, 3, 4, 5, 6, 8, 12})
          for (int blocks : {0, 1, 3})
            for (const Placement& place : kPlacements) {
              // Blocks 0 is the final conversion stage of a block-split m.
              if (blocks == 0 && m % Precision<Real>::width != 0) continue;
              check_stage<Real>(tag, p, sign, m, blocks, place);
            }
}

TEST(SseRadixStages, SingleStagesMatchTheReferenceAndTheOrderedArithmetic) {
  check_stage_table<float>();
}

TEST(SseRadixStages, DoubleStagesMatchTheReferenceAndTheOrderedArithmetic) {
  check_stage_table<double>();
}

// ---- Split outermost stages ---------------------------------------------------

template <class Real>
using OuterFn = void(const Real*, Real*, Real*, std::int32_t, const Real*);

template <class Real>
void check_outer(const std::string& tag, int p, int sign, int m, int re_offset, int im_offset) {
  constexpr int width = Precision<Real>::width;
  std::ostringstream where;
  where << "split Fact" << p << "_" << Precision<Real>::name << " " << direction(sign)
        << " m=" << m << " output offsets " << re_offset << "/" << im_offset << " [" << tag << "]";
  SCOPED_TRACE(where.str());
  auto outer = build_symbol<OuterFn<Real>>(
      "dft", tag, "ownscrDft" + direction(sign) + "_Fact" + std::to_string(p) + "_" +
                      Precision<Real>::name);
  ASSERT_NE(outer, nullptr);
  const bool blocked = m % width == 0;
  const std::size_t n = static_cast<std::size_t>(p) * m;
  Random random(static_cast<std::uint64_t>(p * 100 + m));
  const auto values = random.complexes<Real>(n);
  const auto table = stage_twiddles<Real>(p, m);
  Placed<Real> src(2 * n, 0);
  for (std::size_t e = 0; e < n; ++e) {
    src.data()[real_at<Real>(e, blocked)] = values[e].real();
    src.data()[imag_at<Real>(e, blocked)] = values[e].imag();
  }
  std::vector<Real> source_copy(src.data(), src.data() + 2 * n);
  Placed<Real> re(n, re_offset), im(n, im_offset);
  outer(src.data(), re.data(), im.data(), m, table->data());
  EXPECT_TRUE(re.intact());
  EXPECT_TRUE(im.intact());
  EXPECT_TRUE(src.intact());
  EXPECT_EQ(re.first_unwritten(), std::nullopt);
  EXPECT_EQ(im.first_unwritten(), std::nullopt);
  EXPECT_EQ(std::memcmp(source_copy.data(), src.data(), 2 * n * sizeof(Real)), 0)
      << "the stage buffer changed";
  std::vector<std::complex<Real>> got(n);
  for (std::size_t e = 0; e < n; ++e) got[e] = {re.data()[e], im.data()[e]};
  EXPECT_TRUE(within_bound<Real>(where.str(), got,
                                 reference_twiddled_stage(widened(values), p, m, sign), n));
  EXPECT_TRUE(same_bits(got, ordered_stage(values, p, m, sign)));
}

template <class Real>
void check_outer_table() {
  // A misaligned array lies one scalar off: 4 bytes for floats, 8 for doubles.
  const int off = static_cast<int>(sizeof(Real));
  for (const std::string& tag : sse_builds())
    for (int p : {11, 13})
      for (int sign : {-1, 1})
        for (int m : {1, 2, 3, 4, 5, 6, 8, 12})
          for (auto [re_offset, im_offset] : {std::pair{0, 0}, {off, 0}, {0, off}, {off, off}})
            check_outer<Real>(tag, p, sign, m, re_offset, im_offset);
}

TEST(SseRadixStages, SingleSplitOutermostStagesMatchTheReferenceAndTheOrderedArithmetic) {
  check_outer_table<float>();
}

TEST(SseRadixStages, DoubleSplitOutermostStagesMatchTheReferenceAndTheOrderedArithmetic) {
  check_outer_table<double>();
}

// ---- The double radix-13 first stage --------------------------------------------

using FirstFn = void(const double*, std::int32_t, double*, std::int32_t, std::int32_t,
                     const std::int32_t*);

struct FirstCase {
  int count, blocks, stride;
  std::vector<std::int32_t> index;
};
const FirstCase kFirstCases[] = {
    {1, 1, 1, {0}},
    // Sub-transform (b, c) reads elements b + 3c + 6j and writes elements
    // 13 (2b + c) ... 13 (2b + c) + 12.
    {2, 3, 3, {0, 1, 2}},
    // Blocks in any order.
    {3, 2, 1, {40, 0}},
    {5, 1, 2, {0}},
};

TEST(SseRadixStages, DoubleRadix13FirstStageGathersThroughTheIndexTable) {
  for (const std::string& tag : sse_builds())
    for (int sign : {-1, 1})
      for (const FirstCase& c : kFirstCases)
        for (auto [src_offset, dst_offset] : {std::pair{0, 0}, {8, 0}, {0, 8}}) {
          std::ostringstream where;
          where << "Prime13_64fc " << direction(sign) << " count=" << c.count
                << " blocks=" << c.blocks << " stride=" << c.stride << " offsets " << src_offset
                << "/" << dst_offset << " [" << tag << "]";
          SCOPED_TRACE(where.str());
          auto first = build_symbol<FirstFn>("dft", tag, "ownscDft" + direction(sign) + "_Prime13_64fc");
          ASSERT_NE(first, nullptr);
          std::int32_t reach = 0;
          for (std::int32_t start : c.index) reach = std::max(reach, start);
          const std::size_t inputs = static_cast<std::size_t>(reach) + 13 * c.count * c.stride;
          Random random(static_cast<std::uint64_t>(inputs));
          const auto values = random.complexes<double>(inputs);
          Placed<double> src(2 * inputs, src_offset);
          std::memcpy(src.data(), values.data(), inputs * sizeof(values[0]));
          const std::size_t outputs = static_cast<std::size_t>(13) * c.count * c.blocks;
          Placed<double> dst(2 * outputs, dst_offset);
          first(src.data(), c.stride, dst.data(), c.count, c.blocks, c.index.data());
          EXPECT_TRUE(src.intact());
          EXPECT_TRUE(dst.intact());
          EXPECT_EQ(dst.first_unwritten(), std::nullopt);
          for (int b = 0; b < c.blocks; ++b)
            for (int t = 0; t < c.count; ++t) {
              std::vector<Pair<double>> x(13);
              std::vector<LongComplex> xl(13);
              for (int j = 0; j < 13; ++j) {
                const auto v = values[static_cast<std::size_t>(c.index[b] + t * c.stride +
                                                               j * c.stride * c.count)];
                x[j] = {v.real(), v.imag()};
                xl[j] = {v.real(), v.imag()};
              }
              const auto ordered = ordered_butterfly(x, sign);
              const auto want = naive_dft(std::span<const LongComplex>(xl), sign);
              std::vector<std::complex<double>> got(13), bits(13);
              for (int q = 0; q < 13; ++q) {
                const double* at = dst.data() + 2 * (13 * (b * c.count + t) + q);
                got[q] = {at[0], at[1]};
                bits[q] = {ordered[q].re, ordered[q].im};
              }
              EXPECT_TRUE(within_bound<double>(where.str(), got, want, 13));
              EXPECT_TRUE(same_bits(got, bits)) << "block " << b << " transform " << t;
            }
        }
}

// ---- Calls outside the contract ---------------------------------------------------

template <class Real>
bool none_written(const GuardedBuffer<Real>& buffer) {
  for (std::size_t i = 0; i < buffer.size(); ++i)
    if (buffer.first_unwritten(i, i + 1) != std::optional<std::size_t>(i)) return false;
  return buffer.check_guards();
}

// m <= 0, negative blocks, blocks 0 with an m that is not block-split, a
// first stage without transforms: null source and table prove nothing is
// read, the destination's markers that nothing is written.
template <class Real>
void check_outside_contract(const std::string& tag) {
  constexpr int width = Precision<Real>::width;
  for (int p : {7, 11, 13})
    for (int sign : {-1, 1}) {
      auto stage = build_symbol<StageFn<Real>>(
          "dft", tag, "ownscDft" + direction(sign) + "_Fact" + std::to_string(p) +
                          Precision<Real>::complex_suffix);
      ASSERT_NE(stage, nullptr);
      struct Call {
        int m, blocks;
      };
      for (Call call : {Call{0, 1}, Call{-4, 1}, Call{4, -1}, Call{3, -2}, Call{3, 0},
                        Call{width + 2, 0}}) {
        if (call.blocks == 0 && call.m % width == 0) continue;
        GuardedBuffer<Real> dst(2 * 16 * p);
        stage(nullptr, dst.data(), call.m, call.blocks, nullptr);
        EXPECT_TRUE(none_written(dst))
            << "Fact" << p << " " << direction(sign) << " m=" << call.m
            << " blocks=" << call.blocks << " [" << tag << "]";
        EXPECT_TRUE(dst.guards_intact());
      }
    }
  for (int p : {11, 13})
    for (int sign : {-1, 1}) {
      auto outer = build_symbol<OuterFn<Real>>(
          "dft", tag, "ownscrDft" + direction(sign) + "_Fact" + std::to_string(p) + "_" +
                          Precision<Real>::name);
      ASSERT_NE(outer, nullptr);
      for (int m : {0, -3}) {
        GuardedBuffer<Real> re(16), im(16);
        outer(nullptr, re.data(), im.data(), m, nullptr);
        EXPECT_TRUE(none_written(re)) << "split m=" << m;
        EXPECT_TRUE(none_written(im)) << "split m=" << m;
      }
    }
  if constexpr (sizeof(Real) == 8)
    for (int sign : {-1, 1}) {
      auto first = build_symbol<FirstFn>("dft", tag, "ownscDft" + direction(sign) + "_Prime13_64fc");
      ASSERT_NE(first, nullptr);
      const std::int32_t index[] = {0};
      for (auto [count, blocks] : {std::pair{0, 1}, {1, 0}, {-1, 1}, {1, -1}}) {
        GuardedBuffer<double> dst(2 * 13);
        first(nullptr, 1, dst.data(), count, blocks, index);
        EXPECT_TRUE(none_written(dst))
            << "Prime13 count=" << count << " blocks=" << blocks;
      }
    }
}

TEST(SseRadixStages, CallsOutsideTheContractReadAndWriteNothing) {
  for (const std::string& tag : sse_builds()) {
    check_outside_contract<float>(tag);
    check_outside_contract<double>(tag);
  }
}

}  // namespace
}  // namespace nxr::test::pf
