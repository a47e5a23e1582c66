// Real-FFT recombination against the oracle. Forward: the half-length
// spectrum Z of z[m] = x[2m] + i x[2m+1] (from the oracle, rounded to the
// precision) must become the real spectrum X of x at complex positions
// 1 .. M-1, position 0 untouched. Inverse: a real spectrum in Perm layout
// (N values) or CCS layout (N + 2 values), in place or out of place, must
// become 2 Z at positions 1 .. M-1. Orders cover the one-level tables and
// the two-level tables (single from 19, double from 17; the 512-bit builds
// keep one level at every order, and their steps take a direction
// argument); the table builders must return the documented ends. The
// 512-bit builds also: the tables' exact values, the middle position's
// exact value, and the same bits in avx512 and avx512_vor.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "kit/error_measure.h"
#include "tests/dft/fft/core_support.h"

namespace nxr::test::fft {
namespace {

template <class T>
struct RealCase {
  std::vector<LongComplex> half_spectrum;  // Z, M values
  std::vector<LongComplex> real_spectrum;  // X, M + 1 values
};

template <class T>
const RealCase<T>& real_case(int order) {
  static std::map<int, RealCase<T>> cache;
  auto found = cache.find(order);
  if (found != cache.end()) return found->second;
  RealCase<T>& result = cache[order];
  const std::size_t count = std::size_t{1} << order;
  Random random(static_cast<std::uint64_t>(100 + order));
  const std::vector<T> reals = random.reals<T>(count);
  std::vector<std::complex<T>> pairs(count / 2);
  for (std::size_t m = 0; m < count / 2; ++m) pairs[m] = {reals[2 * m], reals[2 * m + 1]};
  result.half_spectrum = fftwl_dft(pairs, {count / 2}, -1);
  result.real_spectrum = fftwl_real_forward(reals.data(), dense_layout({count}));
  return result;
}

template <class T>
std::size_t table_bytes(const Build& build, int order) {
  const std::size_t count = std::size_t{1} << order;
  if (has_512_core(build.tag)) return 2 * sizeof(T) * (count / 4);
  if (order >= (sizeof(T) == 4 ? 19 : 17))
    return sizeof(T) == 4 ? 8 * (1024 + count / 4096) : 16 * (512 + count / 2048);
  return 2 * sizeof(T) * (count / 4);
}

// One build's builders and steps; the 512-bit builds' steps take a
// direction (1 forward, -1 inverse) before the table.
template <class T>
struct Recombination {
  using Builder = void*(int, const T*, int, void*);
  Builder* forward_builder = nullptr;
  Builder* inverse_builder = nullptr;
  std::function<void(T*, int, const T*)> forward;
  std::function<void(const T*, T*, int, const T*)> inverse;

  explicit Recombination(const Build& build) {
    forward_builder = entry<Builder>(build, std::string("kvqs_initTabTwdRealRec_") + suffix<T>());
    inverse_builder = entry<Builder>(build, std::string("kvqs_initTabTwdCcsRec_") + suffix<T>());
    const std::string forward_name = std::string("kvqs_cRealRecombine_") + suffix<T>();
    const std::string inverse_name = std::string("kvqs_cCcsRecombine_") + suffix<T>();
    if (has_512_core(build.tag)) {
      auto* f = entry<void(T*, int, int, const T*)>(build, forward_name);
      auto* i = entry<void(const T*, T*, int, int, const T*)>(build, inverse_name);
      if (f) forward = [f](T* data, int half, const T* table) { f(data, half, 1, table); };
      if (i) inverse = [i](const T* src, T* dst, int half, const T* table) { i(src, dst, half, -1, table); };
    } else {
      forward = entry<void(T*, int, const T*)>(build, forward_name);
      inverse = entry<void(const T*, T*, int, const T*)>(build, inverse_name);
    }
  }
  bool complete() const { return forward_builder && inverse_builder && forward && inverse; }
};

// The tables of one order, built into guarded buffers.
template <class T>
struct RecombinationTables {
  GuardedBuffer<T> forward, inverse;
  RecombinationTables(const Build& build, const Recombination<T>& steps, int order)
      : forward(table_bytes<T>(build, order) / sizeof(T), {Interior::zero}),
        inverse(table_bytes<T>(build, order) / sizeof(T), {Interior::zero}) {
    // Base table of order n above 10, the fixed one below.
    const CoreTables<T> base(build, order > 10 ? order : 6, order > 10 ? order : 10);
    const std::size_t bytes = table_bytes<T>(build, order);
    auto* end = static_cast<unsigned char*>(steps.forward_builder(order, base.base_table, base.base_order, forward.data()));
    EXPECT_EQ(static_cast<std::size_t>(end - reinterpret_cast<unsigned char*>(forward.data())), (bytes + 63) / 64 * 64);
    end = static_cast<unsigned char*>(steps.inverse_builder(order, base.base_table, base.base_order, inverse.data()));
    EXPECT_EQ(static_cast<std::size_t>(end - reinterpret_cast<unsigned char*>(inverse.data())), (bytes + 63) / 64 * 64);
    EXPECT_TRUE(forward.guards_intact());
    EXPECT_TRUE(inverse.guards_intact());
  }
};

template <class T>
void check_order(const Build& build, int order) {
  const std::string label = std::string(build.tag) + " real recombination " + precision_name<T>() +
                            " N=2^" + std::to_string(order);
  SCOPED_TRACE(label);
  const Recombination<T> steps(build);
  if (!steps.complete()) return;
  const RecombinationTables<T> tables(build, steps, order);
  const auto& forward = steps.forward;
  const auto& inverse = steps.inverse;
  const GuardedBuffer<T>& forward_table = tables.forward;
  const GuardedBuffer<T>& inverse_table = tables.inverse;

  const RealCase<T>& reference = real_case<T>(order);
  const std::size_t half = reference.half_spectrum.size();
  const std::vector<LongComplex> want_forward(reference.real_spectrum.begin() + 1,
                                              reference.real_spectrum.begin() + static_cast<std::ptrdiff_t>(half));
  std::vector<LongComplex> want_inverse(half - 1);
  for (std::size_t k = 1; k < half; ++k) want_inverse[k - 1] = 2.0L * reference.half_spectrum[k];

  {  // Forward, in place.
    GuardedBuffer<std::complex<T>> data(half, {Interior::zero});
    for (std::size_t k = 0; k < half; ++k)
      data[k] = {static_cast<T>(reference.half_spectrum[k].real()), static_cast<T>(reference.half_spectrum[k].imag())};
    const std::complex<T> first = data[0];
    forward(reinterpret_cast<T*>(data.data()), static_cast<int>(half), forward_table.data());
    expect_within_bound<T>(label + " forward", std::span<const std::complex<T>>(data.data() + 1, half - 1),
                           want_forward, std::size_t{1} << order);
    EXPECT_EQ(std::memcmp(&first, data.data(), sizeof first), 0) << "position 0 touched";
    EXPECT_TRUE(data.guards_intact());
  }

  // Inverse from Perm (N values) and CCS (N + 2 values), out of place and
  // in place.
  for (bool ccs : {false, true})
    for (bool in_place : {false, true}) {
      SCOPED_TRACE(std::string(ccs ? "CCS" : "Perm") + (in_place ? " in place" : " out of place"));
      const std::size_t values = ccs ? half + 1 : half;
      GuardedBuffer<std::complex<T>> source(values, {Interior::zero});
      GuardedBuffer<std::complex<T>> destination(half, {Interior::never_written});
      for (std::size_t k = 1; k < half; ++k)
        source[k] = {static_cast<T>(reference.real_spectrum[k].real()),
                     static_cast<T>(reference.real_spectrum[k].imag())};
      const T nyquist = static_cast<T>(reference.real_spectrum[half].real());
      source[0] = {static_cast<T>(reference.real_spectrum[0].real()), ccs ? T(0) : nyquist};
      if (ccs) source[half] = {nyquist, T(0)};
      std::complex<T>* output = in_place ? source.data() : destination.data();
      const std::complex<T> first = output[0];
      inverse(reinterpret_cast<const T*>(source.data()), reinterpret_cast<T*>(output), static_cast<int>(half),
              inverse_table.data());
      expect_within_bound<T>(label + " inverse", std::span<const std::complex<T>>(output + 1, half - 1),
                             want_inverse, std::size_t{1} << order);
      EXPECT_EQ(std::memcmp(&first, output, sizeof first), 0) << "position 0 touched";
      EXPECT_TRUE(source.guards_intact());
      EXPECT_TRUE(destination.guards_intact());
    }
}

// The 512-bit builds recombine from a half length of 32 (single) or 16
// (double); the separate short path is the lowest order.
template <class T>
void all_orders(const Build& build) {
  const int lowest = has_512_core(build.tag) && sizeof(T) == 4 ? 6 : 5;
  for (int order = lowest; order <= (sizeof(T) == 4 ? 20 : 18); ++order) check_order<T>(build, order);
}

TEST(RealRecombine, Single) { for_each_build(all_orders<float>); }
TEST(RealRecombine, Double) { for_each_build(all_orders<double>); }

// 512-bit tables hold exact copies of base entries: forward (0.5 cos,
// 0.5 - 0.5 sin rounded once), inverse (cos, -sin), ending in (0, 0) and
// (0, -1); the middle position becomes exactly conj Z[M/2] forward and
// 2 conj X[M/2] inverse.
template <class T>
void exact_values(const Build& build) {
  if (!has_512_core(build.tag)) return;
  for (int order : {sizeof(T) == 4 ? 6 : 5, 7, 12}) {
    const std::string label = std::string(build.tag) + " " + precision_name<T>() + " N=2^" + std::to_string(order);
    SCOPED_TRACE(label);
    const Recombination<T> steps(build);
    if (!steps.complete()) return;
    const RecombinationTables<T> tables(build, steps, order);
    const CoreTables<T> base(build, order > 10 ? order : 6, order > 10 ? order : 10);
    const std::int64_t pairs = (std::int64_t{1} << order) / 4;
    const std::int64_t stride = std::int64_t{1} << (base.base_order - order);
    for (std::int64_t k = 1; k <= pairs; ++k) {
      const T cosine = base.base_table[(pairs - k) * stride], sine = base.base_table[k * stride];
      const T forward_pair[2] = {static_cast<T>(cosine * static_cast<T>(0.5)),
                                 static_cast<T>(std::fma(-0.5, static_cast<double>(sine), 0.5))};
      const T inverse_pair[2] = {cosine, -sine};
      ASSERT_EQ(std::memcmp(forward_pair, &tables.forward[2 * (k - 1)], sizeof forward_pair), 0) << "forward pair " << k - 1;
      ASSERT_EQ(std::memcmp(inverse_pair, &tables.inverse[2 * (k - 1)], sizeof inverse_pair), 0) << "inverse pair " << k - 1;
    }
    EXPECT_EQ(tables.forward[2 * pairs - 2], T(0));
    EXPECT_EQ(tables.forward[2 * pairs - 1], T(0));
    EXPECT_EQ(tables.inverse[2 * pairs - 2], T(0));
    EXPECT_EQ(tables.inverse[2 * pairs - 1], T(-1));

    const std::size_t half = std::size_t{1} << (order - 1);
    Random random(static_cast<std::uint64_t>(order));
    const std::vector<std::complex<T>> values = random.complexes<T>(half);
    std::vector<std::complex<T>> data = values;
    steps.forward(reinterpret_cast<T*>(data.data()), static_cast<int>(half), tables.forward.data());
    const std::complex<T> forward_middle = std::conj(values[half / 2]);
    EXPECT_EQ(std::memcmp(&data[half / 2], &forward_middle, sizeof forward_middle), 0) << "forward middle";
    data = values;
    steps.inverse(reinterpret_cast<const T*>(values.data()), reinterpret_cast<T*>(data.data()), static_cast<int>(half),
                  tables.inverse.data());
    const std::complex<T> inverse_middle = T(2) * std::conj(values[half / 2]);
    EXPECT_EQ(std::memcmp(&data[half / 2], &inverse_middle, sizeof inverse_middle), 0) << "inverse middle";
  }
}

TEST(RealRecombineWide, SingleExactValues) { for_each_build(exact_values<float>); }
TEST(RealRecombineWide, DoubleExactValues) { for_each_build(exact_values<double>); }

// The two 512-bit builds compile the same sources from foundation
// instructions only: the same tables and the same results, in place and
// out of place.
template <class T>
void builds_agree() {
  const auto avx512 = find_build("avx512"), vor = find_build("avx512_vor");
  if (!avx512 || !vor || !can_run(*avx512) || !can_run(*vor)) GTEST_SKIP() << "needs both avx512 builds";
  if (const auto forced = forced_build(); forced && !has_512_core(forced->tag))
    GTEST_SKIP() << "run with the 512-bit builds";
  for (int order : {sizeof(T) == 4 ? 6 : 5, 7, 8, 13}) {
    SCOPED_TRACE(std::string(precision_name<T>()) + " N=2^" + std::to_string(order));
    const Recombination<T> steps_a(*avx512), steps_v(*vor);
    ASSERT_TRUE(steps_a.complete() && steps_v.complete());
    const RecombinationTables<T> tables_a(*avx512, steps_a, order), tables_v(*vor, steps_v, order);
    const std::size_t scalars = table_bytes<T>(*avx512, order) / sizeof(T);
    ASSERT_EQ(std::memcmp(tables_a.forward.data(), tables_v.forward.data(), scalars * sizeof(T)), 0);
    ASSERT_EQ(std::memcmp(tables_a.inverse.data(), tables_v.inverse.data(), scalars * sizeof(T)), 0);
    const std::size_t half = std::size_t{1} << (order - 1);
    Random random(static_cast<std::uint64_t>(1000 + order));
    const std::vector<std::complex<T>> values = random.complexes<T>(half);
    std::vector<std::complex<T>> a = values, v = values;
    steps_a.forward(reinterpret_cast<T*>(a.data()), static_cast<int>(half), tables_a.forward.data());
    steps_v.forward(reinterpret_cast<T*>(v.data()), static_cast<int>(half), tables_v.forward.data());
    EXPECT_EQ(std::memcmp(a.data(), v.data(), half * sizeof a[0]), 0) << "forward";
    std::vector<std::complex<T>> in_place = values;
    steps_a.inverse(reinterpret_cast<const T*>(values.data()), reinterpret_cast<T*>(a.data()), static_cast<int>(half),
                    tables_a.inverse.data());
    steps_v.inverse(reinterpret_cast<const T*>(values.data()), reinterpret_cast<T*>(v.data()), static_cast<int>(half),
                    tables_v.inverse.data());
    steps_v.inverse(reinterpret_cast<const T*>(in_place.data()), reinterpret_cast<T*>(in_place.data()),
                    static_cast<int>(half), tables_v.inverse.data());
    EXPECT_EQ(std::memcmp(a.data() + 1, v.data() + 1, (half - 1) * sizeof a[0]), 0) << "inverse";
    EXPECT_EQ(std::memcmp(in_place.data() + 1, v.data() + 1, (half - 1) * sizeof a[0]), 0) << "inverse in place";
  }
}

TEST(RealRecombineWideBuilds, SingleAgree) { builds_agree<float>(); }
TEST(RealRecombineWideBuilds, DoubleAgree) { builds_agree<double>(); }

}  // namespace
}  // namespace nxr::test::fft
