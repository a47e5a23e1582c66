// The largest orders of the large FFT (label slow): on the avx2 build the
// two-level orders 27 and 28 (single) and 26 and 27 (double); on the
// avx512 builds, whose own large FFT ends there, single 27 (1024 rows of
// 2^17) and double 26 (two levels). An
// oracle that stores the whole spectrum would need gigabytes of long
// doubles, so the input is a sum of a few complex exponentials whose
// spectrum is known exactly: N times each amplitude at its frequency, zero
// elsewhere. Input rounding spreads a relative error of order eps over all
// bins, which the usual bound c eps log2 N covers.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <vector>

#include "kit/error_measure.h"
#include "kit/random_data.h"
#include "tests/dft/fft/large/large_support.h"

namespace nxr::test {
namespace {

using LongComplex = std::complex<long double>;

struct Tone {
  std::size_t frequency;
  LongComplex amplitude;
};

// x[j] = sum of a e^(sign 2 pi i f j / N): the transform of direction
// `inverse` then has N a at bin f. e^(2 pi i f j / N) is formed from two
// tables over the high and low halves of j.
template <class T>
void write_tones(T* re, T* im, std::ptrdiff_t step, std::size_t count, int order, const std::vector<Tone>& tones,
                 bool inverse) {
  const int low_bits = order / 2;
  const std::size_t low_count = std::size_t{1} << low_bits, high_count = count >> low_bits;
  const long double sign = inverse ? -1 : 1;
  const long double two_pi = 2 * std::numbers::pi_v<long double>;
  std::vector<std::vector<LongComplex>> low(tones.size()), high(tones.size());
  for (std::size_t r = 0; r < tones.size(); ++r) {
    for (std::size_t l = 0; l < low_count; ++l)
      low[r].push_back(std::polar(1.0L, sign * two_pi * static_cast<long double>(tones[r].frequency * l % count) / count));
    for (std::size_t h = 0; h < high_count; ++h)
      high[r].push_back(std::polar(
          1.0L, sign * two_pi * static_cast<long double>((tones[r].frequency * (h << low_bits)) % count) / count));
  }
  for (std::size_t h = 0; h < high_count; ++h)
    for (std::size_t l = 0; l < low_count; ++l) {
      LongComplex value = 0;
      for (std::size_t r = 0; r < tones.size(); ++r) value += tones[r].amplitude * high[r][h] * low[r][l];
      const std::size_t j = (h << low_bits) + l;
      re[j * step] = static_cast<T>(value.real());
      im[j * step] = static_cast<T>(value.imag());
    }
}

template <class T>
::testing::AssertionResult check_tones(const T* re, const T* im, std::ptrdiff_t step, std::size_t count,
                                       const std::vector<Tone>& tones, long double scale, const std::string& name) {
  long double difference = 0, reference = 0;
  std::vector<LongComplex> expected_at(tones.size());
  for (std::size_t k = 0; k < count; ++k) {
    LongComplex want = 0;
    for (const Tone& tone : tones)
      if (tone.frequency == k) want += tone.amplitude * static_cast<long double>(count) * scale;
    const LongComplex got(re[k * step], im[k * step]);
    difference += std::norm(got - want);
    reference += std::norm(want);
  }
  const long double error = std::sqrt(difference / reference);
  const long double bound = error_bound<T>(count);
  if (error <= bound) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << name << ": relative L2 error " << static_cast<double>(error) << " > bound "
                                       << static_cast<double>(bound);
}

std::vector<Tone> random_tones(Random& random, std::size_t count) {
  std::vector<Tone> tones;
  for (int r = 0; r < 3; ++r)
    tones.push_back({static_cast<std::size_t>(random.below(count)), LongComplex(random.uniform(), random.uniform())});
  tones.push_back({count - 1, LongComplex(0.25, -0.5)});
  return tones;
}

struct LargestCase {
  const char* build;
  bool single;
  int order;
  bool split;
  bool inverse;
  bool out_of_place;
};

const LargestCase largest_cases[] = {
    {"avx2", true, 28, false, false, false},      {"avx2", true, 27, true, true, false},
    {"avx2", false, 27, false, true, false},      {"avx2", false, 26, false, false, true},
    {"avx2", false, 26, true, false, true},       {"avx512", true, 27, false, false, false},
    {"avx512", true, 27, true, true, true},       {"avx512", false, 26, false, true, true},
    {"avx512_vor", false, 26, true, false, false},
};

template <class T>
void run_largest(const Build& build, const LargestCase& c) {
  const std::size_t count = std::size_t{1} << c.order;
  const std::string name = std::string(c.single ? "single" : "double") + (c.split ? " split" : " interleaved") +
                           (c.inverse ? " inverse" : " forward") + (c.out_of_place ? " out of place" : " in place") +
                           " order " + std::to_string(c.order) + " build " + std::string(build.tag);
  SCOPED_TRACE(name);
  Random random;
  SCOPED_TRACE(random.describe());
  const std::vector<Tone> tones = random_tones(random, count);
  const T factor = static_cast<T>(1.0L / count);
  LargeSpec<T> spec = make_spec<T>(build, c.order, c.inverse ? 0 : 1, c.inverse ? 1 : 0, factor, {});
  if (!c.split) {
    GuardedBuffer<T> data(2 * count);
    write_tones(data.data(), data.data() + 1, 2, count, c.order, tones, c.inverse);
    if (c.out_of_place) {
      GuardedBuffer<T> out(2 * count);
      run_complex<T>(build, spec, data.data(), out.data(), c.order, c.inverse, {});
      EXPECT_TRUE(check_tones(out.data(), out.data() + 1, 2, count, tones, 1.0L / count, name));
      EXPECT_TRUE(out.guards_intact());
    } else {
      run_complex<T>(build, spec, data.data(), data.data(), c.order, c.inverse, {});
      EXPECT_TRUE(check_tones(data.data(), data.data() + 1, 2, count, tones, 1.0L / count, name));
    }
    EXPECT_TRUE(data.guards_intact());
  } else {
    GuardedBuffer<T> re(count), im(count);
    write_tones(re.data(), im.data(), 1, count, c.order, tones, c.inverse);
    if (c.out_of_place) {
      GuardedBuffer<T> out_re(count), out_im(count);
      run_split<T>(build, spec, re.data(), im.data(), out_re.data(), out_im.data(), c.order, c.inverse, {});
      EXPECT_TRUE(check_tones(out_re.data(), out_im.data(), 1, count, tones, 1.0L / count, name));
      EXPECT_TRUE(out_re.guards_intact() && out_im.guards_intact());
    } else {
      run_split<T>(build, spec, re.data(), im.data(), re.data(), im.data(), c.order, c.inverse, {});
      EXPECT_TRUE(check_tones(re.data(), im.data(), 1, count, tones, 1.0L / count, name));
    }
    EXPECT_TRUE(re.guards_intact() && im.guards_intact());
  }
}

class LargestOrders : public ::testing::TestWithParam<LargestCase> {};

TEST_P(LargestOrders, TonesLandOnTheirBins) {
  const std::optional<Build> build = find_build(GetParam().build);
  if (!can_run(*build)) GTEST_SKIP() << cannot_run_reason(*build);
  if (GetParam().single)
    run_largest<float>(*build, GetParam());
  else
    run_largest<double>(*build, GetParam());
}

INSTANTIATE_TEST_SUITE_P(Orders, LargestOrders, ::testing::ValuesIn(largest_cases), [](const auto& info) {
  const LargestCase& c = info.param;
  return std::string(c.build) + "_" + (c.single ? "single" : "double") + std::to_string(c.order) + (c.split ? "_split" : "") +
         (c.inverse ? "_inverse" : "_forward") + (c.out_of_place ? "_out_of_place" : "_in_place");
});

}  // namespace
}  // namespace nxr::test
