// The plain forms of the in-cache core, the row transforms of the large FFT:
// bit-reversed input in place, natural-order output, interleaved or left in
// the block-split layout (interleaved core) and split (split core). Checked
// against the oracle for every order each build hands them, with the data
// array aligned (it is the working area) and misaligned (the work buffer
// is), and bit for bit against the Norm form of the same order, which runs
// the same passes on the same twiddles.
#include <gtest/gtest.h>

#include <cstring>

#include "kit/error_measure.h"
#include "tests/dft/fft/core_support.h"

namespace nxr::test::fft {
namespace {

// Group width of the block-split layout of a build.
template <class T>
std::size_t group_width(std::string_view tag) {
  return (wide_build(tag) ? 32 : 16) / sizeof(T);
}

template <class T>
std::vector<std::complex<T>> bit_reversed(const std::vector<std::complex<T>>& input, int order) {
  std::vector<std::complex<T>> result(input.size());
  for (std::size_t k = 0; k < input.size(); ++k)
    result[k] = input[reverse_index(static_cast<std::int64_t>(k), order)];
  return result;
}

// Interleave flags: 1 gives interleaved output; any other value block-split.
constexpr std::int32_t interleave_flags[] = {1, 0, 7};

template <class T>
void check_interleaved(const Build& build, int order, int sign, std::int32_t flag, bool misaligned) {
  using Plain = void(T*, std::int64_t, const T*, T*, std::int32_t);
  using Norm = void(const T*, T*, std::int64_t, const T*, const std::int32_t*, T*);
  const char* direction = sign < 0 ? "Fwd" : "Inv";
  const std::string name = std::string("kvqs_cRadix4") + direction + "_" + suffix<T>() + "c";
  Plain* core = entry<Plain>(build, name);
  Norm* norm = entry<Norm>(build, std::string("kvqs_cRadix4") + direction + "Norm_" + suffix<T>() + "c");
  if (!core || !norm) return;
  const std::size_t count = std::size_t{1} << order;
  const std::string label = std::string(build.tag) + " " + name + " N=2^" + std::to_string(order) +
                            " flag " + std::to_string(flag) + (misaligned ? " misaligned data" : "");
  SCOPED_TRACE(label);
  CoreTables<T> tables(build, order);
  const Spectrum<T>& reference = spectrum<T>(order, sign);
  GuardedBuffer<std::complex<T>> data(count, {Interior::zero, misaligned ? Alignment::misaligned : Alignment::aligned});
  GuardedBuffer<std::complex<T>> work(count, {Interior::never_written});
  data.assign(bit_reversed(reference.input, order));
  core(reinterpret_cast<T*>(data.data()), static_cast<std::int64_t>(count), tables.twiddles.data(),
       reinterpret_cast<T*>(work.data()), flag);
  EXPECT_TRUE(data.guards_intact());
  EXPECT_TRUE(work.guards_intact());
  EXPECT_TRUE(tables.twiddles.guards_intact());

  std::vector<std::complex<T>> got(data.begin(), data.end());
  if (flag != 1) {
    // Group g: the real parts of its values, then their imaginary parts.
    const std::size_t width = group_width<T>(build.tag);
    const T* scalars = reinterpret_cast<const T*>(data.data());
    for (std::size_t k = 0; k < count; ++k) {
      const std::size_t group = k / width, lane = k % width;
      got[k] = {scalars[2 * width * group + lane], scalars[2 * width * group + width + lane]};
    }
  }
  expect_within_bound<T>(label, got, reference.output, count);

  // The Norm form on the natural-order input must agree bit for bit.
  GuardedBuffer<std::complex<T>> natural(count, {Interior::never_written});
  norm(reinterpret_cast<const T*>(reference.input.data()), reinterpret_cast<T*>(natural.data()),
       static_cast<std::int64_t>(count), tables.twiddles.data(), tables.bitrev.data(), nullptr);
  EXPECT_EQ(std::memcmp(natural.data(), got.data(), count * sizeof(std::complex<T>)), 0)
      << "plain and Norm forms differ";
}

template <class T>
void check_split(const Build& build, int order, int sign, bool misaligned) {
  using Plain = void(T*, T*, std::int64_t, const T*, T*);
  const std::string name = std::string("kvqs_crRadix4") + (sign < 0 ? "Fwd" : "Inv") + "_" + suffix<T>();
  Plain* core = entry<Plain>(build, name);
  if (!core) return;
  const std::size_t count = std::size_t{1} << order;
  const std::string label = std::string(build.tag) + " " + name + " N=2^" + std::to_string(order) +
                            (misaligned ? " misaligned arrays" : "");
  SCOPED_TRACE(label);
  CoreTables<T> tables(build, order);
  const Spectrum<T>& reference = spectrum<T>(order, sign);
  const GuardOptions options{Interior::zero, misaligned ? Alignment::misaligned : Alignment::aligned};
  GuardedBuffer<T> re(count, options), im(count, options);
  GuardedBuffer<T> work(2 * count, {Interior::never_written});
  const auto permuted = bit_reversed(reference.input, order);
  for (std::size_t k = 0; k < count; ++k) {
    re[k] = permuted[k].real();
    im[k] = permuted[k].imag();
  }
  core(re.data(), im.data(), static_cast<std::int64_t>(count), tables.twiddles.data(), work.data());
  std::vector<std::complex<T>> got(count);
  for (std::size_t k = 0; k < count; ++k) got[k] = {re[k], im[k]};
  expect_within_bound<T>(label, got, reference.output, count);
  EXPECT_TRUE(re.guards_intact());
  EXPECT_TRUE(im.guards_intact());
  EXPECT_TRUE(work.guards_intact());
}

template <class T>
void interleaved_all(const Build& build) {
  const auto [low, high] = plain_orders<T>(build.tag);
  for (int order = low; order <= high; ++order)
    for (int sign : {-1, +1})
      for (std::int32_t flag : interleave_flags)
        for (bool misaligned : {false, true}) check_interleaved<T>(build, order, sign, flag, misaligned);
}

template <class T>
void split_all(const Build& build) {
  const auto [low, high] = plain_orders<T>(build.tag);
  for (int order = low; order <= high; ++order)
    for (int sign : {-1, +1})
      for (bool misaligned : {false, true}) check_split<T>(build, order, sign, misaligned);
}

TEST(CorePlain, InterleavedSingle) { for_each_build(interleaved_all<float>); }
TEST(CorePlain, InterleavedDouble) { for_each_build(interleaved_all<double>); }
TEST(CorePlain, SplitSingle) { for_each_build(split_all<float>); }
TEST(CorePlain, SplitDouble) { for_each_build(split_all<double>); }

}  // namespace
}  // namespace nxr::test::fft
