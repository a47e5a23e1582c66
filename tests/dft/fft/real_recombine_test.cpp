// Real-FFT recombination against the oracle. Forward: the half-length
// spectrum Z of z[m] = x[2m] + i x[2m+1] (from the oracle, rounded to the
// precision) must become the real spectrum X of x at complex positions
// 1 .. M-1, position 0 untouched. Inverse: a real spectrum in Perm layout
// (N values) or CCS layout (N + 2 values), in place or out of place, must
// become 2 Z at positions 1 .. M-1. Orders cover the one-level tables and
// the two-level tables (single from 19, double from 17); the table builders
// must return the documented ends.
#include <gtest/gtest.h>

#include <cstring>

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
std::size_t table_bytes(int order) {
  const std::size_t count = std::size_t{1} << order;
  if (order >= (sizeof(T) == 4 ? 19 : 17))
    return sizeof(T) == 4 ? 8 * (1024 + count / 4096) : 16 * (512 + count / 2048);
  return 2 * sizeof(T) * (count / 4);
}

template <class T>
void check_order(const Build& build, int order) {
  const std::string label = std::string(build.tag) + " real recombination " + precision_name<T>() +
                            " N=2^" + std::to_string(order);
  SCOPED_TRACE(label);
  using Builder = void*(int, const T*, int, void*);
  using Forward = void(T*, int, const T*);
  using Inverse = void(const T*, T*, int, const T*);
  auto* forward_builder = entry<Builder>(build, std::string("kvqs_initTabTwdRealRec_") + suffix<T>());
  auto* inverse_builder = entry<Builder>(build, std::string("kvqs_initTabTwdCcsRec_") + suffix<T>());
  auto* forward = entry<Forward>(build, std::string("kvqs_cRealRecombine_") + suffix<T>());
  auto* inverse = entry<Inverse>(build, std::string("kvqs_cCcsRecombine_") + suffix<T>());
  if (!forward_builder || !inverse_builder || !forward || !inverse) return;

  // Base table of order n above 10, the fixed one below.
  const CoreTables<T> base(build, order > 10 ? order : 6, order > 10 ? order : 10);
  const std::size_t bytes = table_bytes<T>(order);
  GuardedBuffer<T> forward_table(bytes / sizeof(T), {Interior::zero});
  GuardedBuffer<T> inverse_table(bytes / sizeof(T), {Interior::zero});
  auto* end = static_cast<unsigned char*>(forward_builder(order, base.base_table, base.base_order, forward_table.data()));
  EXPECT_EQ(static_cast<std::size_t>(end - reinterpret_cast<unsigned char*>(forward_table.data())), (bytes + 63) / 64 * 64);
  inverse_builder(order, base.base_table, base.base_order, inverse_table.data());
  EXPECT_TRUE(forward_table.guards_intact());
  EXPECT_TRUE(inverse_table.guards_intact());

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

template <class T>
void all_orders(const Build& build) {
  for (int order = 5; order <= (sizeof(T) == 4 ? 20 : 18); ++order) check_order<T>(build, order);
}

TEST(RealRecombine, Single) { for_each_build(all_orders<float>); }
TEST(RealRecombine, Double) { for_each_build(all_orders<double>); }

}  // namespace
}  // namespace nxr::test::fft
