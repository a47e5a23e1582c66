// The Norm forms of the in-cache core (natural-order source and destination)
// against the oracle, interleaved and split, single and double, forward and
// inverse, for every order each build's core takes, and for the placements
// that choose a different working area: an aligned distinct destination
// (which must leave the work buffer alone - none is passed), a misaligned
// destination, in place (also with the array 16 bytes ahead of the work
// buffer in page offset, which the 128-bit double core copies to the work
// buffer first), and a misaligned source. Every array is guarded.
// The split forms agree bit for bit with the interleaved forms (but at one
// order of the 128-bit core, see check_split).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kit/error_measure.h"
#include "tests/dft/fft/core_support.h"

namespace nxr::test::fft {
namespace {

enum class Placement {
  aligned_destination,
  misaligned_destination,
  in_place,
  in_place_ahead,
  misaligned_source
};

struct PlacementCase {
  Placement placement;
  const char* name;
};

constexpr PlacementCase placements[] = {
    {Placement::aligned_destination, "out-of-place, aligned destination, no work buffer"},
    {Placement::misaligned_destination, "out-of-place, destination misaligned by one value"},
    {Placement::in_place, "in place"},
    {Placement::in_place_ahead, "in place, 16 bytes ahead of the work buffer in page offset"},
    {Placement::misaligned_source, "source misaligned by one value"},
};

template <class T>
void check_interleaved(const Build& build, int order, int sign, const PlacementCase& place) {
  using Norm = void(const T*, T*, std::int64_t, const T*, const std::int32_t*, T*);
  const std::string name = std::string("kvqs_cRadix4") + (sign < 0 ? "Fwd" : "Inv") + "Norm_" +
                           suffix<T>() + "c";
  Norm* core = entry<Norm>(build, name);
  if (!core) return;
  const std::size_t count = std::size_t{1} << order;
  const std::string label = std::string(build.tag) + " " + name + " N=2^" + std::to_string(order) +
                            " " + place.name;
  SCOPED_TRACE(label);
  CoreTables<T> tables(build, order);
  const Spectrum<T>& reference = spectrum<T>(order, sign);
  const bool ahead = place.placement == Placement::in_place_ahead;
  const bool misaligned_source = place.placement == Placement::misaligned_source || ahead;
  GuardedBuffer<std::complex<T>> source(count, {Interior::zero, misaligned_source ? Alignment::misaligned : Alignment::aligned});
  GuardedBuffer<std::complex<T>> destination(
      count, {Interior::never_written, place.placement == Placement::misaligned_destination
                                           ? Alignment::misaligned
                                           : Alignment::aligned});
  // Ahead: a page more of work buffer, of which the call takes the part
  // that starts 64-byte aligned and 16 bytes short of the array's page
  // offset (a double array one value past a 64-byte boundary).
  constexpr std::size_t page = 4096;
  GuardedBuffer<std::complex<T>> work(ahead ? count + page / sizeof(std::complex<T>) : count,
                                      {Interior::never_written});
  source.assign(reference.input);
  std::vector<T> twiddles_before(tables.twiddles.begin(), tables.twiddles.end());

  const bool in_place = place.placement == Placement::in_place || ahead;
  std::complex<T>* output = in_place ? source.data() : destination.data();
  T* work_pointer = place.placement == Placement::aligned_destination
                        ? nullptr
                        : reinterpret_cast<T*>(work.data());
  if (ahead) {
    const std::uintptr_t gap = (reinterpret_cast<std::uintptr_t>(source.data()) - 16 -
                                reinterpret_cast<std::uintptr_t>(work.data())) &
                               (page - 1) & ~std::uintptr_t{63};
    work_pointer = reinterpret_cast<T*>(reinterpret_cast<unsigned char*>(work.data()) + gap);
  }
  core(reinterpret_cast<const T*>(source.data()), reinterpret_cast<T*>(output),
       static_cast<std::int64_t>(count), tables.twiddles.data(), tables.bitrev.data(), work_pointer);

  std::span<const std::complex<T>> got(output, count);
  expect_within_bound<T>(label, got, reference.output, count);
  EXPECT_TRUE(source.guards_intact());
  EXPECT_TRUE(destination.guards_intact());
  EXPECT_TRUE(work.guards_intact());
  EXPECT_TRUE(tables.twiddles.guards_intact());
  EXPECT_TRUE(std::equal(twiddles_before.begin(), twiddles_before.end(), tables.twiddles.begin(),
                         [](T a, T b) { return std::memcmp(&a, &b, sizeof a) == 0; }))
      << "twiddle table written";
  if (!in_place) {
    EXPECT_TRUE(std::equal(reference.input.begin(), reference.input.end(), source.begin()))
        << "source written by an out-of-place call";
  }
}

template <class T>
void check_split(const Build& build, int order, int sign, bool in_place, bool misaligned) {
  using Norm = void(const T*, const T*, T*, T*, std::int32_t, const T*, const std::int32_t*, T*);
  const std::string name = std::string("kvqs_crRadix4") + (sign < 0 ? "Fwd" : "Inv") + "Norm_" +
                           suffix<T>();
  Norm* core = entry<Norm>(build, name);
  if (!core) return;
  const std::size_t count = std::size_t{1} << order;
  const std::string label = std::string(build.tag) + " " + name + " N=2^" + std::to_string(order) +
                            (in_place ? " in place" : " out of place") +
                            (misaligned ? ", arrays misaligned" : "");
  SCOPED_TRACE(label);
  CoreTables<T> tables(build, order);
  const Spectrum<T>& reference = spectrum<T>(order, sign);
  const GuardOptions options{Interior::never_written, misaligned ? Alignment::misaligned : Alignment::aligned};
  GuardedBuffer<T> source_re(count, options), source_im(count, options);
  GuardedBuffer<T> destination_re(count, options), destination_im(count, options);
  GuardedBuffer<T> work(2 * count, {Interior::never_written});
  for (std::size_t i = 0; i < count; ++i) {
    source_re[i] = reference.input[i].real();
    source_im[i] = reference.input[i].imag();
  }
  T* out_re = in_place ? source_re.data() : destination_re.data();
  T* out_im = in_place ? source_im.data() : destination_im.data();
  core(source_re.data(), source_im.data(), out_re, out_im, static_cast<std::int32_t>(count),
       tables.twiddles.data(), tables.bitrev.data(), work.data());
  std::vector<std::complex<T>> got(count);
  for (std::size_t i = 0; i < count; ++i) got[i] = {out_re[i], out_im[i]};
  expect_within_bound<T>(label, got, reference.output, count);
  // The split form runs the interleaved form's operations on every value
  // (its whole-order copies included): the two agree bit for bit. Apart:
  // interleaved double 128 points of the 128-bit core run the straight-line
  // backend's kernel, split ones the core, each held to the oracle above.
  if (!(sizeof(T) == 8 && order == 7 && !wide_build(build.tag))) {
    using Interleaved = void(const T*, T*, std::int64_t, const T*, const std::int32_t*, T*);
    Interleaved* interleaved = entry<Interleaved>(
        build, std::string("kvqs_cRadix4") + (sign < 0 ? "Fwd" : "Inv") + "Norm_" + suffix<T>() + "c");
    ASSERT_NE(interleaved, nullptr);
    GuardedBuffer<std::complex<T>> natural(count, {Interior::never_written});
    interleaved(reinterpret_cast<const T*>(reference.input.data()),
                reinterpret_cast<T*>(natural.data()), static_cast<std::int64_t>(count),
                tables.twiddles.data(), tables.bitrev.data(), nullptr);
    EXPECT_EQ(std::memcmp(natural.data(), got.data(), count * sizeof(std::complex<T>)), 0)
        << "split and interleaved results differ";
  }
  for (auto* buffer : {&source_re, &source_im, &destination_re, &destination_im, &work})
    EXPECT_TRUE(buffer->guards_intact());
  EXPECT_TRUE(tables.twiddles.guards_intact());
  if (!in_place) {
    for (std::size_t i = 0; i < count; ++i)
      ASSERT_TRUE(source_re[i] == reference.input[i].real() &&
                  source_im[i] == reference.input[i].imag())
          << "source written at " << i;
  }
}

template <class T>
void interleaved_all(const Build& build) {
  const auto [low, high] = norm_orders<T>(build.tag);
  for (int order = low; order <= high; ++order)
    for (int sign : {-1, +1})
      for (const PlacementCase& place : placements) check_interleaved<T>(build, order, sign, place);
}

template <class T>
void split_all(const Build& build) {
  const auto [low, high] = norm_orders<T>(build.tag);
  for (int order = low; order <= high; ++order)
    for (int sign : {-1, +1})
      for (bool in_place : {false, true})
        for (bool misaligned : {false, true}) check_split<T>(build, order, sign, in_place, misaligned);
}

TEST(CoreNorm, InterleavedSingle) { for_each_build(interleaved_all<float>); }
TEST(CoreNorm, InterleavedDouble) { for_each_build(interleaved_all<double>); }
TEST(CoreNorm, SplitSingle) { for_each_build(split_all<float>); }
TEST(CoreNorm, SplitDouble) { for_each_build(split_all<double>); }

}  // namespace
}  // namespace nxr::test::fft
