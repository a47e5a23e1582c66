// The any-length DFT spec of the 512-bit builds, both precisions: the
// method and factor list each length takes (preset plans, the wide rule,
// the direct limits 75 and 100), and complex, split, real and out-of-order
// transforms against the oracle over lengths that reach every radix of the
// prime-factor engine, its preset plans and its rule's edges.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "dft/primitives/primitives.h"
#include "kit/error_measure.h"
#include "kit/fftw_oracle.h"
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"
#include "primitive_calls.h"

namespace nxr::test::primitives {
namespace {

template <class Real>
using record = nxr::primitives::dft_spec<Real>;

template <class Real>
struct names {
  static constexpr bool single = sizeof(Real) == 4;
  static std::string c(const char* stem) { return std::string(stem) + (single ? "_32fc" : "_64fc"); }
  static std::string r(const char* stem) { return std::string(stem) + (single ? "_32f" : "_64f"); }
};

template <class Real>
using transform = int(const Real*, Real*, const void*, uint8_t*);
template <class Real>
using split_transform = int(const Real*, const Real*, Real*, Real*, const void*, uint8_t*);

enum class kind { complex, split, real, out_of_order };

template <class Real>
std::string init_name(kind k) {
  using N = names<Real>;
  switch (k) {
    case kind::complex: return N::c("kvqsDFTInitAlloc_C");
    case kind::split: return N::r("kvqsDFTInitAlloc_C");
    case kind::real: return N::r("kvqsDFTInitAlloc_R");
    case kind::out_of_order: return N::c("kvqsDFTOutOrdInitAlloc_C");
  }
  return {};
}
template <class Real>
std::string free_name(kind k) {
  using N = names<Real>;
  switch (k) {
    case kind::complex: return N::c("kvqsDFTFree_C");
    case kind::split: return N::r("kvqsDFTFree_C");
    case kind::real: return N::r("kvqsDFTFree_R");
    case kind::out_of_order: return N::c("kvqsDFTOutOrdFree_C");
  }
  return {};
}

// A spec of one kind, released at the end of the scope.
template <class Real>
class spec_of {
 public:
  spec_of(kind k, int32_t n, int flag = 8) : kind_(k) {
    status_ = call<dft_init_alloc_fn>(init_name<Real>(k))(&spec_, n, flag, 0);
  }
  ~spec_of() {
    if (spec_ != nullptr) {
      EXPECT_EQ(call<free_fn>(free_name<Real>(kind_))(spec_), 0);
    }
  }
  int status() const { return status_; }
  const void* get() const { return spec_; }
  const record<Real>* operator->() const { return static_cast<const record<Real>*>(spec_); }

 private:
  kind kind_;
  void* spec_ = nullptr;
  int status_ = -1;
};

template <class Real>
std::string label(const char* what, int32_t n, bool in_place = false) {
  return std::string(what) + (sizeof(Real) == 4 ? " 32f" : " 64f") + " N=" + std::to_string(n) +
         (in_place ? " in place" : "") + " build " + std::string(build_tag());
}

template <class Real>
std::vector<int32_t> plan_of(const record<Real>* spec) {
  std::vector<int32_t> factors;
  if (spec->prime_factor_mode == 0) return factors;
  for (int i = 0; i <= spec->last_factor_index + 1; ++i) factors.push_back(spec->factors[i].factor);
  return factors;
}

enum class route { prime_factor, direct, convolution };

struct PlanCase {
  kind k;
  int32_t n;
  route taken;
  std::vector<int32_t> single = {};  // factor list, leaf last
  std::vector<int32_t> twin = {};    // the double list where it differs
  int large = 0;
};

template <class Real>
void check_plans() {
  const std::vector<PlanCase> cases = {
      {kind::complex, 24, route::prime_factor, {3, 8}},
      {kind::split, 24, route::prime_factor, {2, 4, 3}},
      {kind::complex, 144, route::prime_factor, {6, 3, 8}, {9, 16}},
      {kind::complex, 250, route::prime_factor, {5, 10, 5}, {10, 5, 5}},
      {kind::complex, 288, route::prime_factor, {6, 3, 16}, {3, 6, 16}},
      {kind::complex, 320, route::prime_factor, {5, 4, 16}, {4, 5, 16}},
      {kind::complex, 480, route::prime_factor, {6, 10, 8}, {6, 5, 16}},
      {kind::complex, 656, route::prime_factor, {16, 41}},
      {kind::complex, 146, route::prime_factor, {2, 73}},
      {kind::complex, 158, route::convolution, {}},
      {kind::complex, 73, route::direct, {}},
      {kind::complex, 75, route::prime_factor, {3, 5, 5}},
      {kind::complex, 79, route::convolution, {}},
      {kind::complex, 18, route::prime_factor, {2, 3, 3}},
      {kind::complex, 81, route::prime_factor, {3, 3, 3, 3}},
      {kind::complex, 150, route::prime_factor, {2, 3, 5, 5}},
      {kind::complex, 1536, route::prime_factor, {2, 4, 4, 4, 4, 3}},
      {kind::complex, 2000, route::prime_factor, {4, 4, 5, 5, 5}},
      {kind::complex, 2002, route::prime_factor, {2, 7, 11, 13}},
      {kind::complex, 2916, route::prime_factor, {6, 6, 9, 9}},
      {kind::split, 2916, route::prime_factor, {4, 3, 3, 3, 3, 3, 3}},
      {kind::real, 79, route::direct, {}},
      {kind::real, 101, route::convolution, {}},
      {kind::real, 99, route::prime_factor, {3, 3, 11}},
      {kind::real, 48, route::prime_factor, {3, 8}},
      {kind::real, 54, route::prime_factor, {3, 3, 3}},
      {kind::real, 158, route::convolution, {}},
      {kind::out_of_order, 24, route::prime_factor, {3, 8}},
      {kind::out_of_order, 4116, route::prime_factor, {4, 3, 7, 7, 7}, {7, 7, 12, 7}, 1},
  };
  for (const PlanCase& c : cases) {
    const std::string what = init_name<Real>(c.k) + " N=" + std::to_string(c.n);
    spec_of<Real> spec(c.k, c.n);
    ASSERT_EQ(spec.status(), 0) << what;
    const bool twin = sizeof(Real) == 8 && !c.twin.empty();
    const int large = c.large && (sizeof(Real) == 4 || c.n >= 5000) ? 1 : 0;
    EXPECT_EQ(plan_of(spec.operator->()), twin ? c.twin : c.single) << what;
    EXPECT_EQ(spec->out_of_order_large, large) << what;
    EXPECT_EQ(spec->real_prime_factor, c.k == kind::real && c.n % 2 == 1 && !c.single.empty() ? 1 : 0)
        << what;
    EXPECT_EQ(spec->direct_table != nullptr, c.taken == route::direct) << what;
    EXPECT_EQ(spec->child != nullptr, c.taken == route::convolution) << what;
  }
  // Single out of order from 2000 on: the rule alone.
  if (sizeof(Real) == 4) {
    spec_of<Real> spec(kind::out_of_order, 2916);
    ASSERT_EQ(spec.status(), 0);
    EXPECT_EQ(plan_of(spec.operator->()), (std::vector<int32_t>{4, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(spec->out_of_order_large, 1);
  }
  // Real N = 30: the half length 15 runs through the small kernels.
  spec_of<Real> spec(kind::real, 30);
  ASSERT_EQ(spec.status(), 0);
  int32_t work = -1;
  ASSERT_EQ(call<buf_size_fn>(names<Real>::r("kvqsDFTGetBufSize_R"))(spec.get(), &work), 0);
  EXPECT_EQ(work, 0);
}

// The convolution length: the shortest of tbl_len_conv not below 2n - 1,
// a power of two above 8192; the inner spec takes its own plan.
template <class Real>
void check_convolution_lengths() {
  const struct {
    int32_t n, length;
  } cases[] = {{79, 160}, {158, 320}, {101, 256}, {4093, 8192}, {4099, 16384}};
  for (const auto& c : cases) {
    spec_of<Real> spec(kind::complex, c.n);
    ASSERT_EQ(spec.status(), 0) << c.n;
    EXPECT_EQ(spec->convolution_length, c.length) << label<Real>("convolution", c.n);
  }
  spec_of<Real> real(kind::real, 200);  // half length 100 of a real spec: 4, 5, 5
  ASSERT_EQ(real.status(), 0);
  EXPECT_EQ(plan_of(real.operator->()), (std::vector<int32_t>{4, 5, 5}));
}

TEST(WideDftPlan, PresetsRuleAndLimitsSingle) {
  NXR_SKIP_UNLESS_RUNNABLE();
  check_plans<float>();
}
TEST(WideDftPlan, PresetsRuleAndLimitsDouble) {
  NXR_SKIP_UNLESS_RUNNABLE();
  check_plans<double>();
}
TEST(WideDftPlan, ConvolutionLengths) {
  NXR_SKIP_UNLESS_RUNNABLE();
  check_convolution_lengths<float>();
  check_convolution_lengths<double>();
}

// ---- Transforms against the oracle ---------------------------------------

std::vector<LongComplex> oracle(const std::vector<LongComplex>& input, int sign) {
  if (input.size() <= 2000) return naive_dft(std::span<const LongComplex>(input), sign);
  std::vector<std::complex<long double>> copy(input.begin(), input.end());
  return fftwl_dft(copy, {input.size()}, sign);
}

template <class Real>
std::vector<LongComplex> widen(const std::vector<std::complex<Real>>& values) {
  return {values.begin(), values.end()};
}

constexpr long double bound_factor = 8.0L;

template <class Real>
void check_complex(int32_t n) {
  spec_of<Real> spec(kind::complex, n);
  ASSERT_EQ(spec.status(), 0) << n;
  Random random(static_cast<uint64_t>(n));
  SCOPED_TRACE(random.describe());
  const auto input = random.complexes<Real>(static_cast<std::size_t>(n));
  int32_t work_bytes = 0;
  ASSERT_EQ(call<buf_size_fn>(names<Real>::c("kvqsDFTGetBufSize_C"))(spec.get(), &work_bytes), 0);
  GuardedBuffer<uint8_t> work(std::max(work_bytes, 1));
  for (int sign : {-1, 1}) {
    const auto want = oracle(widen(input), sign);
    auto run = call<transform<Real>>(names<Real>::c(sign < 0 ? "kvqsDFTFwd_CToC" : "kvqsDFTInv_CToC"));
    for (bool in_place : {false, true}) {
      GuardedBuffer<std::complex<Real>> got(static_cast<std::size_t>(n));
      if (in_place) std::copy(input.begin(), input.end(), got.data());
      const auto* source = reinterpret_cast<const Real*>(in_place ? got.data() : input.data());
      ASSERT_EQ(run(source, reinterpret_cast<Real*>(got.data()), spec.get(), work.data()), 0);
      EXPECT_TRUE(got.guards_intact()) << n;
      expect_within_bound<Real>(label<Real>(sign < 0 ? "forward" : "inverse", n, in_place),
                                got.span(), want, static_cast<std::size_t>(n), bound_factor);
    }
  }
  EXPECT_TRUE(work.guards_intact()) << n;
}

template <class Real>
void check_split(int32_t n) {
  spec_of<Real> spec(kind::split, n);
  ASSERT_EQ(spec.status(), 0) << n;
  Random random(static_cast<uint64_t>(n) + 1);
  SCOPED_TRACE(random.describe());
  const auto input = random.complexes<Real>(static_cast<std::size_t>(n));
  for (int sign : {-1, 1}) {
    const auto want = oracle(widen(input), sign);
    GuardedBuffer<Real> re(static_cast<std::size_t>(n)), im(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) re.data()[i] = input[i].real(), im.data()[i] = input[i].imag();
    auto run = call<split_transform<Real>>(names<Real>::r(sign < 0 ? "kvqsDFTFwd_CToC" : "kvqsDFTInv_CToC"));
    ASSERT_EQ(run(re.data(), im.data(), re.data(), im.data(), spec.get(), nullptr), 0);
    std::vector<std::complex<Real>> got(static_cast<std::size_t>(n));
    for (int32_t i = 0; i < n; ++i) got[i] = {re.data()[i], im.data()[i]};
    EXPECT_TRUE(re.guards_intact() && im.guards_intact()) << n;
    expect_within_bound<Real>(label<Real>(sign < 0 ? "split forward" : "split inverse", n, true), got,
                              want, static_cast<std::size_t>(n), bound_factor);
  }
}

// Perm order of a real spectrum: X0, X(N/2) when N is even, then re and im
// of X1 .. X((N-1)/2).
std::vector<long double> to_perm(const std::vector<LongComplex>& spectrum) {
  const std::size_t n = spectrum.size();
  std::vector<long double> perm;
  perm.push_back(spectrum[0].real());
  if (n % 2 == 0) perm.push_back(spectrum[n / 2].real());
  for (std::size_t k = 1; k < (n + 1) / 2; ++k) {
    perm.push_back(spectrum[k].real());
    perm.push_back(spectrum[k].imag());
  }
  return perm;
}

template <class Real>
void check_real(int32_t n) {
  spec_of<Real> spec(kind::real, n);
  ASSERT_EQ(spec.status(), 0) << n;
  Random random(static_cast<uint64_t>(n) + 2);
  SCOPED_TRACE(random.describe());
  const auto input = random.reals<Real>(static_cast<std::size_t>(n));
  std::vector<LongComplex> wide_input(input.begin(), input.end());
  const auto spectrum = oracle(wide_input, -1);
  const auto want = to_perm(spectrum);
  GuardedBuffer<Real> got(static_cast<std::size_t>(n));
  ASSERT_EQ(call<transform<Real>>(names<Real>::r("kvqsDFTFwd_RToPerm"))(input.data(), got.data(),
                                                                        spec.get(), nullptr),
            0);
  EXPECT_TRUE(got.guards_intact()) << n;
  expect_within_bound<Real>(label<Real>("real forward", n), got.span(), want,
                            static_cast<std::size_t>(n), bound_factor);
  // Inverse of a random Perm spectrum: the real signal of its Hermitian
  // extension.
  std::vector<Real> perm(static_cast<std::size_t>(n));
  random.fill(std::span<Real>(perm));
  std::vector<LongComplex> full(static_cast<std::size_t>(n));
  std::size_t at = 0;
  full[0] = perm[at++];
  if (n % 2 == 0) full[n / 2] = perm[at++];
  for (int32_t k = 1; k < (n + 1) / 2; ++k) {
    full[k] = {perm[at], perm[at + 1]};
    full[n - k] = std::conj(full[k]);
    at += 2;
  }
  const auto signal = oracle(full, 1);
  std::vector<long double> want_back(static_cast<std::size_t>(n));
  for (int32_t i = 0; i < n; ++i) want_back[i] = signal[i].real();
  GuardedBuffer<Real> back(static_cast<std::size_t>(n));
  std::copy(perm.begin(), perm.end(), back.data());
  ASSERT_EQ(call<transform<Real>>(names<Real>::r("kvqsDFTInv_PermToR"))(back.data(), back.data(),
                                                                        spec.get(), nullptr),
            0);
  expect_within_bound<Real>(label<Real>("real inverse", n, true), back.span(), want_back,
                            static_cast<std::size_t>(n), bound_factor);
}

// Out of order: the forward output is the spectrum in an order of the
// plan's own, read off the transform of an impulse at 1 (output p holds
// w^(pi(p))); the forward result must be the oracle in that order and the
// inverse must take it back.
template <class Real>
void check_out_of_order(int32_t n) {
  spec_of<Real> spec(kind::out_of_order, n);
  ASSERT_EQ(spec.status(), 0) << n;
  auto forward = call<transform<Real>>(names<Real>::c("kvqsDFTOutOrdFwd_CToC"));
  auto inverse = call<transform<Real>>(names<Real>::c("kvqsDFTOutOrdInv_CToC"));
  std::vector<std::complex<Real>> impulse(static_cast<std::size_t>(n)), order(impulse.size());
  impulse[1] = 1;
  ASSERT_EQ(forward(reinterpret_cast<const Real*>(impulse.data()), reinterpret_cast<Real*>(order.data()),
                    spec.get(), nullptr),
            0);
  std::vector<int64_t> position(static_cast<std::size_t>(n));
  for (int32_t p = 0; p < n; ++p) {
    const long double turns = -std::atan2(static_cast<long double>(order[p].imag()),
                                          static_cast<long double>(order[p].real())) /
                              (2 * std::numbers::pi_v<long double>);
    position[p] = (static_cast<int64_t>(std::llround(turns * n)) % n + n) % n;
  }
  Random random(static_cast<uint64_t>(n) + 3);
  SCOPED_TRACE(random.describe());
  const auto input = random.complexes<Real>(static_cast<std::size_t>(n));
  const auto spectrum = oracle(widen(input), -1);
  std::vector<LongComplex> want(spectrum.size());
  for (int32_t p = 0; p < n; ++p) want[p] = spectrum[position[p]];
  std::vector<std::complex<Real>> got(input);
  ASSERT_EQ(forward(reinterpret_cast<const Real*>(got.data()), reinterpret_cast<Real*>(got.data()),
                    spec.get(), nullptr),
            0);
  expect_within_bound<Real>(label<Real>("out-of-order forward", n, true), got, want,
                            static_cast<std::size_t>(n), bound_factor);
  // The inverse of the reordered oracle spectrum is n times the input.
  std::vector<std::complex<Real>> back(want.size());
  for (int32_t p = 0; p < n; ++p)
    back[p] = {static_cast<Real>(want[p].real()), static_cast<Real>(want[p].imag())};
  ASSERT_EQ(inverse(reinterpret_cast<const Real*>(back.data()), reinterpret_cast<Real*>(back.data()),
                    spec.get(), nullptr),
            0);
  std::vector<LongComplex> scaled(input.size());
  for (int32_t i = 0; i < n; ++i) scaled[i] = LongComplex(input[i]) * static_cast<long double>(n);
  expect_within_bound<Real>(label<Real>("out-of-order inverse", n, true), back, scaled,
                            static_cast<std::size_t>(n), bound_factor);
}

// Every preset length, the rule's edges (leaf 73, generic leaves and
// levels, L = 0 above the group limit, depth-first plans) and the lengths
// of the list.
const std::vector<int32_t> complex_lengths = {
    24,   27,   28,   30,   36,   40,   42,   48,   50,   54,   56,   60,   63,   66,   70,
    72,   80,   84,   88,   90,   96,   98,   100,  105,  108,  112,  120,  126,  138,  140,
    144,  160,  162,  168,  174,  176,  180,  192,  208,  210,  216,  224,  240,  250,  252,
    255,  288,  320,  336,  360,  384,  400,  432,  440,  448,  456,  480,  500,  504,  640,
    656,  720,  864,  960,  1000, 1248, 1280, 1458, 1728, 1920, 1960, 2916, 4116, 18,   146,
    150,  272,  1536, 2000, 2002, 2601, 5329, 6000, 6137, 10000, 100000,
    // Depth-first leaves of 3 and 5 whose level above runs in the same
    // pass: radices 4 over 3, 4 over 5, 3 over 3 and 3 over 5.
    3072, 5120, 13824, 7680,
    // The leaf and the level above it in one pass with lanes along the
    // leaf's entries: depth-first plans whose groups fill no whole vector,
    // two groups (also in double precision), three with a last lane group
    // in part; breadth-first with more blocks than the block-lane pass
    // takes, 27 of them.
    2400, 3375, 675,
    // The top two levels in one pass: radices 4 over 4 of a breadth-first
    // plan (single precision), and a depth-first pair whose upper twiddles
    // straddle lane groups (level 1's rest odd, double precision).
    768, 50000,
    // Short rule plans of two levels whole in registers (the top level's
    // blocks one lane group), and generic leaves two butterflies a pass
    // with one left over (295 = 5 59).
    45,   75,   78,   99,   117,  125,  132,  147,  156,  175,  196,  295,
    // Convolution lengths: tbl_len_conv and powers of two above it.
    79,   158,  4093, 4099};

class WideDftLengths : public ::testing::TestWithParam<int32_t> {};

TEST_P(WideDftLengths, Complex) {
  NXR_SKIP_UNLESS_RUNNABLE();
  check_complex<float>(GetParam());
  check_complex<double>(GetParam());
}
TEST_P(WideDftLengths, Split) {
  NXR_SKIP_UNLESS_RUNNABLE();
  check_split<float>(GetParam());
  check_split<double>(GetParam());
}
TEST_P(WideDftLengths, EvenRealOfTwiceTheLength) {
  NXR_SKIP_UNLESS_RUNNABLE();
  if (GetParam() > 10000) GTEST_SKIP() << "covered by the shorter lengths";
  check_real<float>(2 * GetParam());
  check_real<double>(2 * GetParam());
}
INSTANTIATE_TEST_SUITE_P(Lengths, WideDftLengths, ::testing::ValuesIn(complex_lengths));

class WideDftRealLengths : public ::testing::TestWithParam<int32_t> {};
TEST_P(WideDftRealLengths, Real) {
  NXR_SKIP_UNLESS_RUNNABLE();
  check_real<float>(GetParam());
  check_real<double>(GetParam());
}
// Odd lengths through the real plan (every odd fixed radix, generic 17 and
// 73, depth-first), the direct kernel up to 100 and the convolution above.
INSTANTIATE_TEST_SUITE_P(Lengths, WideDftRealLengths,
                         ::testing::Values(15, 21, 35, 77, 79, 99, 101, 143, 169, 225, 289, 1001,
                                           3375, 5329, 6137, 15015));

class WideDftOutOfOrder : public ::testing::TestWithParam<int32_t> {};
TEST_P(WideDftOutOfOrder, MatchesTheOracleInItsOrder) {
  NXR_SKIP_UNLESS_RUNNABLE();
  check_out_of_order<float>(GetParam());
  check_out_of_order<double>(GetParam());
}
// Below and above both precisions' large-mode lengths.
INSTANTIATE_TEST_SUITE_P(Lengths, WideDftOutOfOrder,
                         ::testing::Values(24, 144, 1998, 2002, 2916, 4116, 5183, 6144, 6137, 10010));

}  // namespace
}  // namespace nxr::test::primitives
