// The real-data oracles: packed layouts at literal positions, the naive real
// transforms against FFTW 3's r2c and c2r (one and several dimensions,
// strided and batched), and the backward transforms' disregard of the slots
// a real spectrum holds no information in.
#include <gtest/gtest.h>

#include "kit/error_measure.h"
#include "kit/fftw_oracle.h"
#include "kit/naive_dft.h"
#include "kit/packed_real.h"
#include "kit/random_data.h"

namespace nxr::test {
namespace {

// A stand-in spectrum whose values name their own parts: X[k] = (10k+1) + (10k+2)i.
std::vector<LongComplex> labelled_spectrum(std::size_t n) {
  std::vector<LongComplex> spectrum(n);
  for (std::size_t k = 0; k < n; ++k) spectrum[k] = LongComplex(10.0L * k + 1, 10.0L * k + 2);
  return spectrum;
}

// The labels give nonzero imaginary parts to X0 and, for even n, X(n/2), so the expected zeros
// show that packing writes zeros in those slots rather than copying 2 or 32 from the labelled
// spectrum.
TEST(PackedLayouts, PositionsForEvenAndOddLengths) {
  using V = std::vector<long double>;
  const auto six = labelled_spectrum(6), five = labelled_spectrum(5);
  // n = 6: R0, R1, I1, R2, I2, R3 = 1, 11, 12, 21, 22, 31.
  EXPECT_EQ(pack_spectrum(six, 6, PackedFormat::ccs), (V{1, 0, 11, 12, 21, 22, 31, 0}));
  // In one dimension CCE puts the values where CCS does.
  EXPECT_EQ(pack_spectrum(six, 6, PackedFormat::cce), (V{1, 0, 11, 12, 21, 22, 31, 0}));
  EXPECT_EQ(pack_spectrum(six, 6, PackedFormat::pack), (V{1, 11, 12, 21, 22, 31}));
  // PERM moves the real X(n/2), here 31, up to the second slot; the other pairs follow in order.
  EXPECT_EQ(pack_spectrum(six, 6, PackedFormat::perm), (V{1, 31, 11, 12, 21, 22}));
  // n = 5: PACK and PERM coincide; CCS holds n+1 values.
  EXPECT_EQ(pack_spectrum(five, 5, PackedFormat::ccs), (V{1, 0, 11, 12, 21, 22}));
  EXPECT_EQ(pack_spectrum(five, 5, PackedFormat::pack), (V{1, 11, 12, 21, 22}));
  EXPECT_EQ(pack_spectrum(five, 5, PackedFormat::perm), (V{1, 11, 12, 21, 22}));
  // n = 1 and 2: only real values.
  EXPECT_EQ(pack_spectrum(labelled_spectrum(1), 1, PackedFormat::ccs), (V{1, 0}));
  EXPECT_EQ(pack_spectrum(labelled_spectrum(1), 1, PackedFormat::perm), (V{1}));
  EXPECT_EQ(pack_spectrum(labelled_spectrum(2), 2, PackedFormat::pack), (V{1, 11}));
  // For n = 2 the second value is already X(n/2), so PACK and PERM coincide here as well.
  EXPECT_EQ(pack_spectrum(labelled_spectrum(2), 2, PackedFormat::perm), (V{1, 11}));
  // CCS holds 2 * (n/2 + 1) values with integer division: 10 for n = 8, but 8 for n = 7.
  EXPECT_EQ(packed_real_count(PackedFormat::ccs, 8), 10u);
  EXPECT_EQ(packed_real_count(PackedFormat::ccs, 7), 8u);
  EXPECT_EQ(packed_real_count(PackedFormat::perm, 7), 7u);
}

// The list mixes powers of two, primes such as 127, odd composites such as 2047 = 23 * 89, and the
// smallest lengths, where few or no complex pairs exist.
const std::size_t real_lengths[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15, 16, 17, 31, 32,
                                    45, 64, 100, 127, 128, 243, 256, 1000, 1024, 2047};

TEST(RealOracle, ForwardAgreesWithFftwInEveryFormat) {
  Random random;
  for (std::size_t n : real_lengths) {
    const auto input = random.reals<double>(n);
    // One long-double reference serves every format, because each packed result is unpacked to the
    // same half spectrum before it is compared.
    const auto reference = fftwl_real_forward(input.data(), dense_layout({n}));
    for (PackedFormat format : all_packed_formats) {
      const auto packed = naive_real_forward(input, format);
      // Stops the test on a wrong size before unpack_spectrum reads positions that depend on the
      // format.
      ASSERT_EQ(packed.size(), packed_real_count(format, n));
      expect_within_bound<long double>("r2c " + format_name(format) + " n=" + std::to_string(n),
                                       unpack_spectrum(packed, n, format), reference, n);
    }
  }
}

TEST(RealOracle, ForwardAgreesWithComplexTransformOfRealInput) {
  Random random;
  for (std::size_t n : {6u, 7u, 30u}) {
    const auto input = random.reals<float>(n);
    const std::vector<std::complex<float>> as_complex(input.begin(), input.end());
    const auto full = naive_dft(as_complex, forward_sign);
    // The factor 0.5 is a power of two, so scaling adds no rounding and the values can be compared
    // exactly below. That equality also needs both naive transforms to round their sums alike.
    const auto packed = naive_real_forward(input, PackedFormat::ccs, 0.5L);
    // Bins 0 to n/2 cover the whole CCS result: for n = 7, k runs from 0 to 3 and reads all 8
    // values.
    for (std::size_t k = 0; k <= n / 2; ++k) {
      EXPECT_EQ(packed[2 * k], full[k].real() * 0.5L) << "n=" << n << " k=" << k;
      EXPECT_EQ(packed[2 * k + 1], full[k].imag() * 0.5L) << "n=" << n << " k=" << k;
    }
  }
}

TEST(RealOracle, BackwardAgreesWithFftwInEveryFormat) {
  Random random;
  for (std::size_t n : real_lengths) {
    // A spectrum of real data: the forward transform of random reals.
    const auto spectrum = naive_real_forward(random.reals<double>(n), PackedFormat::cce);
    // Rounded to double because both transforms must start from the very same numbers.
    std::vector<std::complex<double>> half(n / 2 + 1);
    for (std::size_t k = 0; k < half.size(); ++k) half[k] = {static_cast<double>(spectrum[2 * k]),
                                                             static_cast<double>(spectrum[2 * k + 1])};
    // The real length is passed separately since the half length doesn't determine it: n = 4 and n
    // = 5 both have 3 bins.
    const auto reference = fftwl_real_backward(half.data(), dense_layout({n / 2 + 1}), {n});
    for (PackedFormat format : all_packed_formats) {
      // Widened from the rounded `half`, not taken from `spectrum`; otherwise the rounding to
      // double would count as an error against the long-double bound.
      const std::vector<LongComplex> wide(half.begin(), half.end());
      const auto packed = pack_spectrum(wide, n, format);
      expect_within_bound<long double>("c2r " + format_name(format) + " n=" + std::to_string(n),
                                       naive_real_backward(packed, n, format), reference, n);
    }
  }
}

TEST(RealOracle, BackwardIgnoresImaginaryPartsOfRealValues) {
  Random random;
  for (std::size_t n : {8u, 9u}) {
    auto packed = naive_real_forward(random.reals<double>(n), PackedFormat::ccs);
    const auto clean = naive_real_backward(packed, n, PackedFormat::ccs);
    packed[1] = 123;                     // Im X0
    // For n = 8 this is slot 9, the last of ten. For n = 9 the same slot holds Im X4, which is
    // real information, so it must stay untouched.
    if (n % 2 == 0) packed[n + 1] = -77;  // Im X(n/2)
    // Exact equality, not a bound: the altered slots may not contribute even a rounding error.
    EXPECT_EQ(naive_real_backward(packed, n, PackedFormat::ccs), clean) << "n=" << n;
  }
}

TEST(RealOracle, BatchedPackedFormatsFollowTheirLayouts) {
  Random random;
  const std::size_t n = 10;
  // Ten reals two apart span 19 elements, so a distance of 25 leaves gaps both inside and between
  // the three transforms.
  const Layout reals = strided_layout(n, 2, 3, 25);
  const auto input = random.reals<double>(reals.extent());
  for (PackedFormat format : all_packed_formats) {
    const std::size_t length = packed_real_count(format, n);
    // The batched result is dense, with transform b starting at b * length whatever the spacing of
    // the reals.
    const auto batch = naive_real_forward(input.data(), reals, format);
    ASSERT_EQ(batch.size(), 3 * length);
    const auto dense = gather(input.data(), reals);
    for (std::size_t b = 0; b < 3; ++b) {
      const std::vector<long double> one(dense.begin() + static_cast<std::ptrdiff_t>(b * n),
                                         dense.begin() + static_cast<std::ptrdiff_t>((b + 1) * n));
      const auto single = naive_real_forward(one, format);
      EXPECT_TRUE(std::equal(single.begin(), single.end(), batch.begin() + static_cast<std::ptrdiff_t>(b * length)))
          << format_name(format) << " transform " << b;
    }
    // Backward from a strided packed batch returns the inputs times n.
    const Layout packed_layout = strided_layout(length, 3, 3, static_cast<std::ptrdiff_t>(3 * length + 1));
    std::vector<double> packed(packed_layout.extent());
    // Scattering narrows the values to double, which is why the round trip below is held to the
    // double bound.
    scatter<double>(batch, packed.data(), packed_layout);
    // The scale 1/n cancels the factor n of an unscaled forward and backward pair, so `back` is
    // compared with the inputs themselves.
    const auto back = naive_real_backward(packed.data(), packed_layout, n, format, 1.0L / n);
    expect_within_bound<double>("round trip " + format_name(format), back, dense, n);
  }
}

struct RealCase {
  const char* name;
  Layout layout;  // of the reals
};

TEST(RealOracle, MultiDimensionalAgreesWithFftw) {
  Random random;
  // The last lengths are even, odd and 1, since only that dimension is halved; a last length of 1
  // keeps its single bin.
  std::vector<RealCase> cases = {{"2-D 4x6", dense_layout({4, 6})},
                                 {"2-D 5x7", dense_layout({5, 7})},
                                 {"3-D 3x4x5", dense_layout({3, 4, 5})},
                                 {"3-D 2x6x1", dense_layout({2, 6, 1})},
                                 {"1-D 12 batch 3", dense_layout({12}, 3)}};
  Layout padded = dense_layout({6, 8}, 2);
  // Eight reals have 8/2 + 1 = 5 complex bins, which take the room of 10 reals, hence a row stride
  // of 10.
  padded.strides = {10, 1};  // rows padded as in-place real transforms pad them
  // Six rows of 10 take 60 elements, so 70 leaves a gap between the two transforms.
  padded.distance = 70;
  cases.push_back({"2-D 6x8 padded batch 2", padded});
  for (const RealCase& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ": " + c.layout.describe());
    const auto input = random.reals<double>(c.layout.extent());
    const auto half = naive_real_forward_md(input.data(), c.layout);
    expect_within_bound<long double>(std::string(c.name) + " r2c", half,
                                     fftwl_real_forward(input.data(), c.layout), c.layout.count());
    // Backward from the half spectrum laid out with a stride of 2.
    Layout half_layout = dense_layout(half_lengths(c.layout.lengths), c.layout.howmany);
    std::vector<std::ptrdiff_t> strides = half_layout.effective_strides();
    // Doubling every dense stride leaves unused elements between bins, so a transform that ignored
    // the strides would read the wrong values.
    for (std::ptrdiff_t& stride : strides) stride *= 2;
    half_layout.strides = strides;
    std::vector<std::complex<double>> spread(half_layout.extent());
    scatter<double>(half, spread.data(), half_layout);
    // Both transforms read the same double-precision `spread`, so its rounding doesn't enter the
    // difference.
    expect_within_bound<long double>(
        std::string(c.name) + " c2r",
        naive_real_backward_md(spread.data(), half_layout, c.layout.lengths),
        fftwl_real_backward(spread.data(), half_layout, c.layout.lengths), c.layout.count());
  }
}

TEST(RealOracle, SingleFftwAgreesWithNaive) {
  Random random;
  for (std::size_t n : {16u, 45u, 1000u}) {
    const auto input = random.reals<float>(n);
    const auto half = fftwf_real_forward(input.data(), dense_layout({n}));
    // Here FFTW's single-precision result is the one measured, with the naive transform as the
    // reference.
    expect_within_bound<float>("fftwf r2c n=" + std::to_string(n), half,
                               unpack_spectrum(naive_real_forward(input, PackedFormat::cce), n,
                                               PackedFormat::cce), n);
    // Both backward transforms start from the single-precision `half`, so errors of the forward
    // step don't count against this one.
    expect_within_bound<float>("fftwf c2r n=" + std::to_string(n),
                               fftwf_real_backward(half.data(), dense_layout({n / 2 + 1}), {n}),
                               naive_real_backward_md(std::vector<LongComplex>(half.begin(), half.end()), {n}), n);
  }
}

}  // namespace
}  // namespace nxr::test
