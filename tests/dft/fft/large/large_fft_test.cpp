// The large FFT, interleaved and split, forward and inverse, scaled or not,
// in place and out of place, against the FFTW 3 long-double oracle. Each
// case runs either the library's exported transform on the build's own
// geometry at its lowest large orders, or the probe on a test geometry that
// reaches another path at a cheap size: other block orders (column plans
// 4-4, 8-8-4, 4-4-4, 8-4-4), two levels, the out-of-place copy, the
// whole-array reversal, small tiles and the out-of-place tile stores that
// bypass the caches (taken only by aligned destinations).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/error_measure.h"
#include "kit/fftw_oracle.h"
#include "kit/naive_dft.h"
#include "kit/random_data.h"
#include "tests/dft/fft/large/large_support.h"

namespace nxr::test {
namespace {

enum class Placement { in_place, out_of_place, misaligned_out_of_place, real_in_place_only };
enum class Scaling { none, by_inverse_length, by_root_length };

struct Shape {
  int order;
  std::optional<lgprobe_geometry> geometry;
};
using ShapeMaker = std::function<Shape(const Build&, bool single)>;

bool narrow_build(const Build& build) { return build.tag == "def" || build.tag == "sv" || build.tag == "sv3"; }

// The smallest row order every build's core takes as a row.
int leaf(bool single) { return single ? 12 : 11; }

struct GeometryCase {
  const char* name;
  ShapeMaker shape;
};

const GeometryCase geometries[] = {
    {"own_lowest", [](const Build& b, bool s) { return Shape{(s ? 19 : 18) - (narrow_build(b) ? 1 : 0), {}}; }},
    {"own_second", [](const Build& b, bool s) { return Shape{(s ? 20 : 19) - (narrow_build(b) ? 1 : 0), {}}; }},
    {"blocks_4",
     [](const Build& b, bool s) {
       const int order = leaf(s) + 4;
       return Shape{order, make_geometry(b, s, leaf(s), {{order, 4, s ? 10 : 9}})};
     }},
    {"blocks_8",
     [](const Build& b, bool s) {
       const int order = leaf(s) + 8;
       return Shape{order, make_geometry(b, s, leaf(s), {{order, 8, s ? 14 : 13}})};
     }},
    {"blocks_6",
     [](const Build& b, bool s) {
       const int order = leaf(s) + 6;
       return Shape{order, make_geometry(b, s, leaf(s), {{order, 6, s ? 12 : 10}})};
     }},
    {"blocks_7_narrow",
     [](const Build& b, bool s) {
       const int order = leaf(s) + 7;
       return Shape{order, make_geometry(b, s, leaf(s), {{order, 7, 11}})};
     }},
    {"two_levels",
     [](const Build& b, bool s) {
       // Rows of the top level (order - 4) are levels of their own.
       const int inner = leaf(s) + 5, order = inner + 4;
       return Shape{order, make_geometry(b, s, leaf(s), {{order, 4, s ? 10 : 9}, {inner, 5, s ? 11 : 10}})};
     }},
    {"copy_first",
     [](const Build& b, bool s) {
       const int order = leaf(s) + 4;
       lgprobe_geometry g = make_geometry(b, s, leaf(s), {{order, 4, s ? 10 : 9}});
       g.copy_threshold = order;
       g.copy_chunk_order = order - 2;
       return Shape{order, g};
     }},
    {"whole_array_reversal",
     [](const Build& b, bool s) {
       const int order = leaf(s) + 4;
       lgprobe_geometry g = make_geometry(b, s, leaf(s), {{order, 4, s ? 10 : 9}});
       g.tiling_threshold = order + 1;
       return Shape{order, g};
     }},
    {"small_tiles",
     [](const Build& b, bool s) {
       const int order = leaf(s) + 4;
       lgprobe_geometry g = make_geometry(b, s, leaf(s), {{order, 4, s ? 10 : 9}});
       g.tile_order = 3;
       return Shape{order, g};
     }},
    {"streamed_tiles",
     [](const Build& b, bool s) {
       const int order = leaf(s) + 4;
       lgprobe_geometry g = make_geometry(b, s, leaf(s), {{order, 4, s ? 10 : 9}});
       g.stream_threshold = 0;
       return Shape{order, g};
     }},
};

// One input and its unscaled spectra in both directions, for the last order
// of each precision: the long-double oracle at these orders costs more than
// the transforms under test, and consecutive cases of one order differ only
// in the path they run. The backward spectrum is the forward one read
// backwards, so one oracle call serves both. Memory stays at two spectra
// per precision.
template <class T>
struct Oracle {
  std::string seed;
  std::vector<std::complex<T>> input;
  std::vector<LongComplex> spectrum[2];  // forward, backward
};

template <class T>
const Oracle<T>& oracle_for(int order) {
  static int cached_order = -1;
  static Oracle<T> cached;
  if (order != cached_order) {
    cached = {};
    cached_order = order;
    const std::size_t count = std::size_t{1} << order;
    Random random;
    cached.seed = random.describe();
    cached.input = random.complexes<T>(count);
    cached.spectrum[0] = fftwl_dft(cached.input, {count}, -1, 1.0L);
    cached.spectrum[1] = other_direction(cached.spectrum[0]);
  }
  return cached;
}

struct Case {
  bool single;
  bool split;
  bool inverse;
  Placement placement;
  Scaling scaling;
};

std::string case_text(const Case& c) {
  static const char* placements[] = {"in_place", "out_of_place", "misaligned", "real_in_place_only"};
  static const char* scalings[] = {"unscaled", "scaled_1_over_n", "scaled_1_over_sqrt_n"};
  return std::string(c.single ? "single" : "double") + "_" + (c.split ? "split" : "interleaved") + "_" +
         (c.inverse ? "inverse" : "forward") + "_" + placements[static_cast<int>(c.placement)] + "_" +
         scalings[static_cast<int>(c.scaling)];
}

const Case cases[] = {
    {true, false, false, Placement::in_place, Scaling::none},
    {true, false, true, Placement::out_of_place, Scaling::by_inverse_length},
    {true, false, false, Placement::misaligned_out_of_place, Scaling::by_root_length},
    {true, false, true, Placement::in_place, Scaling::by_root_length},
    {false, false, false, Placement::in_place, Scaling::by_inverse_length},
    {false, false, true, Placement::out_of_place, Scaling::none},
    {false, false, false, Placement::misaligned_out_of_place, Scaling::none},
    {true, true, false, Placement::out_of_place, Scaling::none},
    {true, true, true, Placement::real_in_place_only, Scaling::by_inverse_length},
    {false, true, false, Placement::in_place, Scaling::by_root_length},
    {false, true, true, Placement::real_in_place_only, Scaling::none},
};

template <class T>
void check_case(const Build& build, const GeometryCase& geometry_case, const Case& c) {
  const Shape shape = geometry_case.shape(build, c.single);
  const int order = shape.order;
  const std::size_t count = std::size_t{1} << order;
  const std::string name = case_text(c) + " order " + std::to_string(order) + " " + geometry_case.name +
                           (shape.geometry ? " (" + geometry_text(*shape.geometry, order) + ")" : "") + " build " +
                           std::string(build.tag);
  SCOPED_TRACE(name);
  const T factor = c.scaling == Scaling::none              ? T(1)
                   : c.scaling == Scaling::by_inverse_length ? T(1.0L / count)
                                                             : T(1.0L / std::sqrt(static_cast<long double>(count)));
  const int flag = c.scaling == Scaling::none ? 0 : 1;
  // Only the direction under test may scale; the other flag is set the other
  // way round to show that each direction reads its own.
  LargeSpec<T> spec = make_spec<T>(build, order, c.inverse ? 1 - flag : flag, c.inverse ? flag : 1 - flag, factor,
                                   shape.geometry);
  const Oracle<T>& oracle = oracle_for<T>(order);
  SCOPED_TRACE(oracle.seed);
  const std::vector<std::complex<T>>& input = oracle.input;
  const std::vector<LongComplex>& spectrum = oracle.spectrum[c.inverse ? 1 : 0];
  const long double scale = flag ? static_cast<long double>(factor) : 1.0L;
  // The oracle's spectrum itself for unscaled cases: a copy per case cost
  // about as much as the transform under test.
  std::vector<LongComplex> scaled_spectrum;
  const std::vector<LongComplex>& want = scaled_view(spectrum, scale, scaled_spectrum);
  std::vector<std::complex<T>> got(count);
  const GuardOptions misaligned{.alignment = Alignment::misaligned};
  if (!c.split) {
    GuardedBuffer<T> source(2 * count);
    std::memcpy(source.data(), input.data(), 2 * count * sizeof(T));
    if (c.placement == Placement::in_place) {
      run_complex<T>(build, spec, source.data(), source.data(), order, c.inverse, shape.geometry);
      std::memcpy(static_cast<void*>(got.data()), source.data(), 2 * count * sizeof(T));
    } else {
      GuardedBuffer<T> destination(2 * count,
                                   c.placement == Placement::misaligned_out_of_place ? misaligned : GuardOptions{});
      run_complex<T>(build, spec, source.data(), destination.data(), order, c.inverse, shape.geometry);
      EXPECT_EQ(std::memcmp(source.data(), input.data(), 2 * count * sizeof(T)), 0) << "source written";
      EXPECT_TRUE(destination.all_written());
      EXPECT_TRUE(destination.guards_intact());
      std::memcpy(static_cast<void*>(got.data()), destination.data(), 2 * count * sizeof(T));
    }
    EXPECT_TRUE(source.guards_intact());
  } else {
    GuardedBuffer<T> source_re(count), source_im(count), destination_re(count), destination_im(count);
    for (std::size_t i = 0; i < count; ++i) {
      source_re[i] = input[i].real();
      source_im[i] = input[i].imag();
    }
    const bool re_in_place = c.placement != Placement::out_of_place;
    const bool im_in_place = c.placement == Placement::in_place;
    T* out_re = re_in_place ? source_re.data() : destination_re.data();
    T* out_im = im_in_place ? source_im.data() : destination_im.data();
    run_split<T>(build, spec, source_re.data(), source_im.data(), out_re, out_im, order, c.inverse, shape.geometry);
    if (!im_in_place) {
      for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(source_im[i], input[i].imag()) << "source written";
    }
    for (std::size_t i = 0; i < count; ++i) got[i] = std::complex<T>(out_re[i], out_im[i]);
    for (auto* buffer : {&source_re, &source_im, &destination_re, &destination_im})
      EXPECT_TRUE(buffer->guards_intact());
  }
  EXPECT_TRUE(within_bound<T>(name, got, want, count));
}

class LargeFft : public ::testing::TestWithParam<std::tuple<GeometryCase, Case>> {};

TEST_P(LargeFft, MatchesTheOracle) {
  const auto& [geometry_case, c] = GetParam();
  for_each_build([&](const Build& build) {
    if (c.single)
      check_case<float>(build, geometry_case, c);
    else
      check_case<double>(build, geometry_case, c);
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, LargeFft, ::testing::Combine(::testing::ValuesIn(geometries), ::testing::ValuesIn(cases)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + case_text(std::get<1>(info.param));
                         });

// Impulses: at index 0 all ones (times the factor), at index 1 the forward
// twiddles e^(-2 pi i k / N); and with both flags clear no multiplication at
// all, so an unscaled impulse gives exact ones.
TEST(LargeFftImpulse, GivesOnesAndTwiddles) {
  for_each_build([](const Build& build) {
    const int order = narrow_build(build) ? 17 : 18;
    const std::size_t count = std::size_t{1} << order;
    SCOPED_TRACE("double interleaved forward order " + std::to_string(order) + " build " + std::string(build.tag));
    LargeSpec<double> unscaled = make_spec<double>(build, order, 0, 0, 0.0, {});
    GuardedBuffer<double> data(2 * count, {.interior = Interior::zero});
    data[0] = 1;
    run_complex<double>(build, unscaled, data.data(), data.data(), order, false, {});
    for (std::size_t k = 0; k < count; ++k)
      ASSERT_TRUE(data[2 * k] == 1.0 && data[2 * k + 1] == 0.0) << "bin " << k;
    std::vector<double> shifted(2 * count, 0.0);
    shifted[2] = 1;
    LargeSpec<double> scaled = make_spec<double>(build, order, 1, 0, 0.5, {});
    run_complex<double>(build, scaled, shifted.data(), data.data(), order, false, {});
    std::vector<std::complex<long double>> want(count);
    for (std::size_t k = 0; k < count; ++k)
      want[k] = 0.5L * std::polar(1.0L, -2 * std::acos(-1.0L) * static_cast<long double>(k) / count);
    const std::span<const std::complex<double>> got(reinterpret_cast<const std::complex<double>*>(data.data()), count);
    EXPECT_TRUE(within_bound<double>("impulse at 1", got, want, count));
  });
}

}  // namespace
}  // namespace nxr::test
