// Out-of-order transforms of the double-precision engine against the
// oracle, every build that carries it, in and out of place: the forward
// result in the digit-reversed order the built plan gives, the inverse from
// that order back to natural order. Plans cover L = 0, one group, depth
// first with the leaf blocks at most and above the group limit, fixed and
// generic radices, and run without a work buffer when no radix is generic.
#include <gtest/gtest.h>

#include <complex>
#include <cstdint>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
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

// Position n of the forward output holds X[k]: n's digits in the stages'
// mixed radix (m_0 least significant, the leaf digit most), reversed.
std::vector<std::int64_t> output_order(const Spec64& spec) {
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

std::vector<LongComplex> oracle(const std::vector<std::complex<double>>& input, int sign) {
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

TEST(PrimeFactorOutOfOrder, TransformsMatchTheOracleInTheirOrder) {
  for (const auto& given : plans) {
    int n = 1;
    for (int radix : given) n *= radix;
    Random random(static_cast<std::uint64_t>(n));
    SCOPED_TRACE(random.describe());
    const auto input = random.complexes<double>(static_cast<std::size_t>(n));
    const auto spectrum = random.complexes<double>(static_cast<std::size_t>(n));
    const auto forward_want = oracle(input, -1);
    const auto inverse_want = oracle(spectrum, 1);
    const auto base = base_table(n);
    for (const Engine& engine : engines()) {
      auto spec = make_spec(given, true);
      ASSERT_EQ(engine.init_alloc(spec.get(), n, base.data(), n), 0);
      const auto order = output_order(*spec);
      std::vector<LongComplex> want(order.size());
      std::vector<std::complex<double>> scrambled(order.size());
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
          name << (sign < 0 ? "forward" : "inverse") << " N=" << n << ", "
               << (in_place ? "in place" : "out of place") << " [" << engine.tag << "]";
          const std::string where = name.str();
          const auto& source = sign < 0 ? input : scrambled;
          GuardedBuffer<std::complex<double>> src(source.size(), {Interior::zero});
          GuardedBuffer<std::complex<double>> out(source.size());
          src.assign(source);
          auto* target = in_place ? src.data() : out.data();
          auto transform = sign < 0 ? engine.out_of_order_forward : engine.out_of_order_inverse;
          transform(spec.get(), reinterpret_cast<const double*>(src.data()),
                    reinterpret_cast<double*>(target), work ? work->data() : nullptr);
          const std::span<const std::complex<double>> got(target, source.size());
          EXPECT_TRUE(within_bound<double>(where, got, sign < 0 ? want : inverse_want,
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

}  // namespace
}  // namespace nxr::test::pf
