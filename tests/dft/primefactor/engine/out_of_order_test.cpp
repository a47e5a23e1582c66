// Out-of-order transforms of both engines against the oracle, every build
// that carries them, in and out of place: the forward
// result in the digit-reversed order the built plan gives, the inverse from
// that order back to natural order. Plans cover L = 0, one group, depth
// first with the leaf blocks at most and above the group limit, fixed and
// generic radices, and run without a work buffer when no radix is generic.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "dft/primefactor/engine/engine_calls.h"
#include "kit/error_measure.h"
#include "kit/fftw_oracle.h"
#include "kit/guarded_buffer.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"

namespace nxr::test::pf {
namespace {

// Out-of-order factor lists: 2 for an odd power of two, the 4s, the odd
// primes ascending, the largest last (the leaf).
const std::vector<std::vector<int>> plans = {
    {4, 13},              // L = 0
    {2, 3, 5, 7},         // one group
    {71, 73},             // L = 0, generic level and leaf
    {4, 4, 4, 89},        // depth-first, leaf blocks of 64
    {17, 19, 19},         // depth-first, generic throughout
    {4, 4, 4, 4, 4, 5},   // leaf blocks of 1024: steps
    {2, 4, 4, 4, 4, 4, 3},
    {3, 5, 7, 11, 13},    // every fixed stage radix, steps
};

// The single engine's lists (odd primes up to 47) around its limit of 2000.
const std::vector<std::vector<int>> single_plans = {
    {4, 13},                  // L = 0
    {2, 3, 5, 7},             // one group
    {43, 47},                 // L = 0 above the limit, generic level and leaf
    {2, 47, 47},              // L = 1 above the limit: breadth-first
    {4, 4, 5, 5, 5},          // 2000: breadth-first
    {4, 3, 5, 5, 7},          // depth-first, top blocks of 300
    {4, 4, 4, 4, 3, 5, 7},    // top blocks of 3840: steps
    {4, 4, 4, 4, 4, 4, 3},    // radix-4 stages throughout
    {17, 19, 19},             // generic throughout
    {3, 5, 7, 11, 13},        // every fixed stage radix
};

// The out-of-order face of one engine in one build.
template <class Real>
struct OutOfOrderCalls {
  std::string tag;
  int (*get_size)(void*, std::int32_t, std::int32_t, std::int32_t*, std::int32_t*) = nullptr;
  int (*init_alloc)(void*, std::int32_t, const Real*, std::int32_t) = nullptr;
  void (*forward)(const void*, const Real*, Real*, std::uint8_t*) = nullptr;
  void (*inverse)(const void*, const Real*, Real*, std::uint8_t*) = nullptr;
  void (*free_block)(void*) = nullptr;
};

template <class Real>
const std::vector<OutOfOrderCalls<Real>>& out_of_order_engines() {
  static const std::vector<OutOfOrderCalls<Real>> list = [] {
    const std::string p = sizeof(Real) == 8 ? "64f" : "32f";
    std::vector<OutOfOrderCalls<Real>> result;
    for_each_build([&](const Build& build) {
      if (build.vector_bits >= 512) return;
      OutOfOrderCalls<Real> e;
      e.tag = std::string(build.tag);
      auto look_up = [&](auto*& target, const std::string& name) {
        target = build_symbol<std::remove_pointer_t<std::remove_reference_t<decltype(target)>>>(
            "dft", e.tag, name);
        if (target == nullptr) ADD_FAILURE() << name << " is missing [" << e.tag << "]";
      };
      look_up(e.get_size, "ownsGetSizeDftPrimeFact_" + p + "_" + p);
      look_up(e.init_alloc, "ownsInitAllocDftPrimeFact_" + p);
      look_up(e.forward, "ownscDftFwd_OutOrd_" + p + "c");
      look_up(e.inverse, "ownscDftInv_OutOrd_" + p + "c");
      look_up(e.free_block, "kvqsFree");
      result.push_back(e);
    });
    return result;
  }();
  return list;
}

template <class Real>
std::unique_ptr<nxr::primitives::dft_spec<Real>> make_out_of_order_spec(
    const std::vector<int>& given) {
  auto spec = std::make_unique<nxr::primitives::dft_spec<Real>>();
  spec->prime_factor_mode = 1;
  spec->out_of_order_large = 1;
  spec->last_factor_index = static_cast<std::int32_t>(given.size()) - 2;
  std::int64_t n = 1;
  for (std::size_t i = 0; i < given.size(); ++i) {
    spec->factors[i].factor = given[i];
    n *= given[i];
  }
  spec->length = static_cast<std::int32_t>(n);
  return spec;
}

template <class Real>
std::vector<Real> roots_of(int base_length) {
  std::vector<Real> base(2 * static_cast<std::size_t>(base_length));
  for (int k = 0; k < base_length; ++k) {
    const long double angle = 2 * std::numbers::pi_v<long double> * k / base_length;
    base[2 * k] = static_cast<Real>(std::cos(angle));
    base[2 * k + 1] = static_cast<Real>(-std::sin(angle));
  }
  return base;
}

// Position n of the forward output holds X[k]: n's digits in the stages'
// mixed radix (m_0 least significant, the leaf digit most), reversed.
template <class Spec>
std::vector<std::int64_t> output_order(const Spec& spec) {
  const int last = spec.last_factor_index;
  const std::int64_t n = std::int64_t{spec.factors[0].factor} * spec.factors[0].rest;
  const int p = spec.factors[last + 1].factor;
  std::vector<std::int64_t> order(static_cast<std::size_t>(n));
  for (std::int64_t position = 0; position < n; ++position) {
    std::int64_t rest = position, t = 0;
    for (int i = 0; i <= last; ++i) {
      t = t * (i == 0 ? 1 : spec.factors[i].factor) + rest % spec.factors[i].factor;
      rest /= spec.factors[i].factor;
    }
    order[static_cast<std::size_t>(position)] = rest + p * t;
  }
  return order;
}

template <class Real>
std::vector<LongComplex> oracle(const std::vector<std::complex<Real>>& input, int sign) {
  if (input.size() < 2000) return naive_dft(input, sign);
  return fftwl_dft(input, {input.size()}, sign);
}

TEST(PrimeFactorOutOfOrder, DocumentedOrderOf5120) {
  auto spec = make_spec({4, 4, 4, 4, 4, 5}, true);
  std::int32_t table_bytes = 0, init_bytes = 0;
  engines().front().get_size(spec.get(), 5120, 5120, &table_bytes, &init_bytes);
  const auto order = output_order(*spec);
  EXPECT_EQ(order[0], 0);
  EXPECT_EQ(order[1], 1280);
  EXPECT_EQ(order[1024], 1);
  EXPECT_EQ(order[5119], 5119);
}

template <class Real>
void check_transforms(const std::vector<std::vector<int>>& lists) {
  for (const auto& given : lists) {
    int n = 1;
    for (int radix : given) n *= radix;
    Random random(static_cast<std::uint64_t>(n));
    SCOPED_TRACE(random.describe());
    const auto input = random.complexes<Real>(static_cast<std::size_t>(n));
    const auto spectrum = random.complexes<Real>(static_cast<std::size_t>(n));
    const auto forward_want = oracle(input, -1);
    const auto inverse_want = oracle(spectrum, 1);
    const auto base = roots_of<Real>(n);
    for (const auto& engine : out_of_order_engines<Real>()) {
      auto spec = make_out_of_order_spec<Real>(given);
      ASSERT_EQ(engine.init_alloc(spec.get(), n, base.data(), n), 0);
      const auto order = output_order(*spec);
      std::vector<LongComplex> want(order.size());
      std::vector<std::complex<Real>> scrambled(order.size());
      for (std::size_t i = 0; i < order.size(); ++i) {
        want[i] = forward_want[static_cast<std::size_t>(order[i])];
        scrambled[i] = spectrum[static_cast<std::size_t>(order[i])];
      }
      std::unique_ptr<GuardedBuffer<std::uint8_t>> work;
      if (spec->work_bytes > 0)
        work = std::make_unique<GuardedBuffer<std::uint8_t>>(static_cast<std::size_t>(spec->work_bytes));
      for (int sign : {-1, 1})
        for (bool in_place : {false, true}) {
          std::ostringstream name;
          name << (sign < 0 ? "forward" : "inverse") << (sizeof(Real) == 8 ? " double" : " single") << " N=" << n << ", "
               << (in_place ? "in place" : "out of place") << " [" << engine.tag << "]";
          const std::string where = name.str();
          const auto& source = sign < 0 ? input : scrambled;
          GuardedBuffer<std::complex<Real>> src(source.size(), {Interior::zero});
          GuardedBuffer<std::complex<Real>> out(source.size());
          src.assign(source);
          auto* target = in_place ? src.data() : out.data();
          auto transform = sign < 0 ? engine.forward : engine.inverse;
          transform(spec.get(), reinterpret_cast<const Real*>(src.data()),
                    reinterpret_cast<Real*>(target), work ? work->data() : nullptr);
          const std::span<const std::complex<Real>> got(target, source.size());
          EXPECT_TRUE(within_bound<Real>(where, got, sign < 0 ? want : inverse_want,
                                           source.size()));
          EXPECT_TRUE(src.guards_intact()) << where;
          EXPECT_TRUE(out.guards_intact()) << where;
          if (work) {
            EXPECT_TRUE(work->guards_intact()) << where;
          }
          if (!in_place) {
            EXPECT_EQ(std::memcmp(src.data(), source.data(), source.size() * sizeof(source[0])), 0)
                << where << ": input changed";
          }
        }
      release_plan(engine, *spec);
    }
  }
}

TEST(PrimeFactorOutOfOrder, TransformsMatchTheOracleInTheirOrder) {
  check_transforms<double>(plans);
}

TEST(PrimeFactorOutOfOrder, SingleTransformsMatchTheOracleInTheirOrder) {
  check_transforms<float>(single_plans);
}

// The single engine's example: factors 4, 3, 5, 5 and leaf 7.
TEST(PrimeFactorOutOfOrder, DocumentedOrderOf2100) {
  const auto& engine = out_of_order_engines<float>().front();
  auto spec = make_out_of_order_spec<float>({4, 3, 5, 5, 7});
  std::int32_t table_bytes = 0, init_bytes = 0;
  engine.get_size(spec.get(), 2100, 2100, &table_bytes, &init_bytes);
  const auto order = output_order(*spec);
  const std::vector<std::pair<int, int>> held = {{1, 525}, {4, 175}, {12, 35}, {60, 7}, {300, 1}};
  for (const auto& [position, bin] : held) EXPECT_EQ(order[position], bin) << position;
  EXPECT_EQ(order[0], 0);
  EXPECT_EQ(order[2099], 2099);
}

}  // namespace
}  // namespace nxr::test::pf
